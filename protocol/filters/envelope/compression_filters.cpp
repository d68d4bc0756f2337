/*
 * Packs one whole message into a compressed envelope and unpacks it again. On the way out,
 * prepare_header starts a fresh stream, write gathers bytes in a buffer that feeds the deflater,
 * and end_msg closes the stream and leaves the envelope for take_compressed_msg. On the way in,
 * decompress_msg inflates everything before a byte can be read, then points unread_ at the result
 * for the base class to hand out. Both filters reuse their zlib object, so it is reset for each
 * message.
 */
#include "protocol/filters/envelope/compression_filters.h"

#include <algorithm>

#include "protocol/filters/envelope/filter_utility.h"
#include "runtime/core/scope_exit.h"

namespace _kiv::proto::msg::filter {
namespace {

using zelt::_rt::throw_internal_error;
using zelt::_rt::translate_bad_alloc;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;
using zelt::util::zip::ZeltDeflater;
using zelt::util::zip::ZeltInflater;

constexpr char kCompressionSource[] = "_kiv::proto::msg::filter::KivpMessageCompressionFilter";
constexpr char kDecompressionSource[] = "_kiv::proto::msg::filter::KivpMessageDecompressionFilter";

constexpr std::size_t kInputSize = 16'384;
// This is also the point at which check_length parses the inner header, so a chunk must be long
// enough to hold a whole one.
constexpr std::size_t kChunkSize = 8'192;

}  // namespace

KivpMessageCompressionFilter::KivpMessageCompressionFilter(std::uint16_t level_code)
    : deflater_(ZeltDeflater::create(KivpMessageFilterUtility::get_deflate_level(level_code), kInputSize)),
      chunk_(kChunkSize) {
    input_.reserve(kInputSize);
}

void KivpMessageCompressionFilter::prepare_header(KivpMessageHeader& header) {
    clear_msg();
    if (header.is_compressed() || header.is_secure())
        throw ZeltIllegalArgumentException(kCompressionSource);

    compressed_header_ = KivpMessageHeader::create(MessageLevel::kSession);
    compressed_header_.add_encoding_flags(KivpMessageHeader::kCompressed);
    // The message is no envelope itself, so the type directly inside and the type at the bottom
    // are the same.
    compressed_header_.set_encoding_inner_type(header.get_message_type());
    compressed_header_.set_inner_message_type(header.get_message_type());
    deflater_->reset();
}

void KivpMessageCompressionFilter::end_header(bool end_of_stream) {
    if (end_of_stream)
        clear_msg();
}

void KivpMessageCompressionFilter::write(ByteView bytes) {
    // A full buffer waits for more bytes: the deflater must be told of the end together with the last input.
    while (!bytes.empty()) {
        // Of 20,000 bytes written at once, 16,384 go to the deflater on the second round, and
        // 3,616 stay in the buffer for end_msg.
        if (input_.size() == kInputSize) {
            deflater_->set_input(input_);
            drain_deflater();
        }
        const std::size_t count = std::min(bytes.size(), kInputSize - input_.size());
        zelt::append(input_, bytes.first(count));
        bytes = bytes.subspan(count);
    }
}

void KivpMessageCompressionFilter::end_msg() {
    // Once write has been given a byte it never leaves the buffer empty, so an empty one here
    // means that nothing was written.
    if (input_.empty())
        throw KivpMessageException(kCompressionSource, "Unexpected ending of compression.");
    deflater_->set_input(input_);
    deflater_->finish();
    drain_deflater();
    if (!deflater_->finished())
        throw KivpMessageException(kCompressionSource, "Unexpected ending of deflater in compression.");

    finished_ = KivpCompressedMessage::create_from_header(compressed_header_, std::move(inner_));
    finished_->set_payload(std::exchange(payload_, {}));
}

void KivpMessageCompressionFilter::drain_deflater() {
    input_.clear();
    while (!deflater_->needs_input())
        zelt::append(payload_, ByteView(chunk_).first(deflater_->deflate(chunk_)));
}

void KivpMessageCompressionFilter::clear_msg() {
    input_.clear();
    payload_.clear();
    inner_.reset();
    finished_.reset();
}

KivpMessageDecompressionFilter::KivpMessageDecompressionFilter(std::uint64_t size_limit)
    : InnerMessageReader(kDecompressionSource),
      inflater_(ZeltInflater::create(kInputSize)),
      size_limit_(size_limit),
      chunk_(kChunkSize) {}

void KivpMessageDecompressionFilter::decompress_msg(const KivpCompressedMessage& envelope) {
    clear_msg();
    inflated_.clear();
    declared_length_.reset();
    inflater_->reset();

    for (ByteView input = envelope.get_payload(); !input.empty() && !inflater_->finished();) {
        const std::size_t count = std::min(input.size(), kInputSize);
        inflater_->set_input(input.first(count));
        input = input.subspan(count);
        translate_bad_alloc(kDecompressionSource, [&] { drain_inflater(); });
    }
    if (!inflater_->finished())
        throw KivpException(kDecompressionSource, "Unexpected ending of inflater in decompression.");
    // Set last, so that a message that failed above offers nothing to read. It is a view of
    // inflated_ and holds until the next decompress_msg.
    unread_ = inflated_;
}

void KivpMessageDecompressionFilter::drain_inflater() {
    while (!inflater_->finished() && !inflater_->needs_input()) {
        const std::size_t count = inflater_->inflate(chunk_);
        if (count == 0 && inflater_->needs_dictionary())
            throw_internal_error<ZeltStdException>(kDecompressionSource);
        zelt::append(inflated_, ByteView(chunk_).first(count));
        // Checked after each append, so the output passes a limit by one chunk at most before the
        // message is refused.
        check_length();
    }
}

/// A few bytes from the peer can inflate to gigabytes. The first chunk holds the header, which says how many may come.
void KivpMessageDecompressionFilter::check_length() {
    // If the header declares 10,000 bytes, a second full chunk makes 16,384 and the message is
    // refused. One that stays below the first 8,192 is held only to size_limit_ here.
    if (!declared_length_ && inflated_.size() >= kChunkSize) {
        KivpMessageHeader header;
        unread_ = inflated_;
        // The header is read through this very filter, which needs unread_ for a moment. The view
        // must go even if that throws, since the next append may move the bytes.
        const zelt::ScopeExit forget([this] { clear_msg(); });
        declared_length_ = header.read(*this) ? header.get_message_length() : 0;
    }
    if ((declared_length_ && inflated_.size() > *declared_length_) ||
        (size_limit_ != 0 && inflated_.size() > size_limit_))
        throw KivpException(kDecompressionSource, "A compressed message inflates beyond its length.");
}

void KivpMessageDecompressionFilter::end_msg() {
    if (!unread_.empty())
        throw ZeltIllegalStateException(kDecompressionSource);
}

}  // namespace _kiv::proto::msg::filter
