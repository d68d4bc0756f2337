/*
 * Encrypts messages into secure envelopes and opens them again, with a common base that holds the
 * key, the cipher and either a MAC or associated data. To encrypt, begin_secure_msg sizes one
 * buffer from the inner header, write or room with commit fills it with plaintext, and
 * finish_secure_msg encrypts it in place. To decrypt, decrypt_msg checks the whole envelope before
 * it lets the base class hand out any plaintext. Each side counts the messages for itself, and the
 * two counts must stay in step, so envelopes have to be opened in the order in which they were
 * made.
 */
#include "protocol/filters/envelope/security_filters.h"

#include <algorithm>

#include "auth/stores/utility.h"
#include "protocol/filters/envelope/filter_utility.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::msg::filter {
namespace {

using security::KivsUtility;
using zelt::MutableByteView;
using zelt::_rt::throw_internal_error;
using zelt::_rt::translate_bad_alloc;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltRuntimeException;
using zelt::_rt::ZeltStdException;
using zelt::crypto::CipherMode;
using zelt::crypto::ZeltCipher;
using zelt::crypto::ZeltMac;
using zelt::crypto::key::ZeltSecretKey;
using Tables = KivpMessageFilterUtility;

constexpr char kEncryptionSource[] = "_kiv::proto::msg::filter::KivpMessageEncryptionFilter";
constexpr char kDecryptionSource[] = "_kiv::proto::msg::filter::KivpMessageDecryptionFilter";

// The associated data: the channel context, the cipher, its key's length, the start of the IV, the sequence.
constexpr std::size_t kContextSize = 8;
constexpr std::size_t kCipherOffset = 8;
constexpr std::size_t kKeyLengthOffset = 9;
// Only the first two bytes of the IV go in, at 10 and 11. The sequence fills 12 to 15.
constexpr std::size_t kIvOffset = 10;
constexpr std::size_t kSequenceOffset = 12;

ZeltSecretKey make_key(const char* source, const SecurityParameters& parameters) {
    const std::size_t length = Tables::get_key_length(parameters.cipher);
    // A longer key is cut to what the cipher takes: of 32 bytes, a 128-bit cipher uses the first
    // 16. A shorter one is refused.
    if (parameters.key.size() < length)
        throw ZeltIllegalArgumentException(source);
    return ZeltSecretKey(parameters.key.first(length), std::string(Tables::get_algorithm(parameters.cipher)));
}

}  // namespace

MessageProtection::MessageProtection(const char* source, CipherMode mode, const SecurityParameters& parameters)
    : source_(source),
      mode_(mode),
      cipher_(ZeltCipher::get_instance(Tables::get_transformation(parameters.cipher))),
      key_(make_key(source, parameters)) {
    // An AEAD cipher brings its own tag, so it gets no MAC and mac_disabled has no effect on it.
    // The parts of the associated data that never change are filled in here once, and transform
    // adds the IV bytes and the sequence for each message.
    if (cipher_->is_aead()) {
        auto& data = associated_data_.emplace();
        const ByteView context = parameters.channel_context;
        std::ranges::copy(context.first(std::min(context.size(), kContextSize)), data.begin());
        data[kCipherOffset] = parameters.cipher;
        data[kKeyLengthOffset] = static_cast<std::uint8_t>(key_.get_encoded().size());
    } else if (!parameters.mac_disabled) {
        mac_ = ZeltMac::get_instance(Tables::get_mac_algorithm(parameters.cipher, parameters.digest));
        // An HMAC is keyed once, here. Any other MAC also takes the message's IV, so compute_mac
        // has to key it anew each time.
        mac_keyed_per_message_ = !ZeltMac::is_hmac_name(mac_->get_algorithm());
        if (!mac_keyed_per_message_)
            mac_->init(key_);
    } else if (mode == CipherMode::ENCRYPT_MODE) {
        zelt_log_warn(source, "Disabling MAC for data integrity checking on this security channel for encryption.");
    } else {
        zelt_log_warn(source, "Disabling MAC for data integrity checking on this security channel for decryption.");
    }
}

std::string MessageProtection::get_mac_name() const {
    if (!has_integrity())
        throw ZeltIllegalStateException(source_);
    return mac_ ? mac_->get_algorithm() : "AEAD";
}

std::size_t MessageProtection::transform(ByteView iv, std::uint32_t sequence, ByteView input, MutableByteView output) {
    if (associated_data_) {
        // These bytes must be in place before the init below, which takes the associated data.
        // Both sides have to build the same ones, or the tag does not match.
        std::ranges::copy(iv.first(kSequenceOffset - kIvOffset), associated_data_->begin() + kIvOffset);
        zelt::store_big_endian(associated_data_->data() + kSequenceOffset, sequence);
        cipher_->init_with_params(mode_, key_, iv, *associated_data_);
    } else {
        cipher_->init(mode_, key_, iv);
    }
    return cipher_->do_final(input, output);
}

// Covers the sequence, the inner type and the plaintext, not the ciphertext. The sender must
// therefore call it before it encrypts, and the receiver after it has decrypted. Without a MAC it
// leaves the output as it was.
void MessageProtection::compute_mac(ByteView iv, std::uint32_t sequence, MessageType inner_type, ByteView plaintext,
                                    MutableByteView mac) {
    if (!mac_)
        return;
    if (mac_keyed_per_message_)
        mac_->init(key_, iv);

    // The one place on the wire where the sequence is little-endian.
    std::array<std::uint8_t, sizeof sequence + sizeof inner_type> prefix;
    // Sequence 1 goes in as the bytes 01 00 00 00, and the inner type takes the last byte of the
    // prefix.
    zelt::store_little_endian(prefix.data(), sequence);
    prefix.back() = static_cast<std::uint8_t>(inner_type);
    try {
        mac_->update(prefix);
        mac_->do_final(plaintext, mac);
    } catch (const ZeltRuntimeException& cause) {
        throw KivpMessageException(source_, cause);
    }
}

void RandomIvs::draw(std::span<std::uint8_t, kSize> iv) {
    // Random bytes are drawn in bulk and dealt out one IV at a time, none of them twice. The test
    // for equality works only while the pool's size is a multiple of kSize.
    if (used_ == drawn_.size()) {
        KivsUtility::generate_random_bytes(drawn_);
        used_ = 0;
    }
    std::copy_n(drawn_.data() + used_, kSize, iv.data());
    used_ += kSize;
}

KivpMessageEncryptionFilter::KivpMessageEncryptionFilter(const SecurityParameters& parameters)
    : MessageProtection(kEncryptionSource, CipherMode::ENCRYPT_MODE, parameters) {}

KivpMessageEncryptionFilter::~KivpMessageEncryptionFilter() {
    drop_payload();
}

void KivpMessageEncryptionFilter::begin_secure_msg(const KivpMessageHeader& inner) {
    clear_msg();
    if (inner.is_secure())
        throw ZeltIllegalArgumentException(kEncryptionSource);

    secure_header_ = KivpMessageHeader::create(MessageLevel::kSession);
    secure_header_.add_encoding_flags(KivpMessageHeader::kEncrypted);
    // The number is used up here, before any content is written. A message that is begun must also
    // be sent, since the other side accepts only the next number in turn.
    secure_header_.set_secure_sequence(next_sequence_++);
    // This type names what is directly inside, and the next one the message at the bottom. For a
    // compressed message they differ: the first says compressed, the second gives the type of what
    // was compressed.
    secure_header_.set_encoding_inner_type(inner.get_message_type());
    secure_header_.set_inner_message_type(inner.is_compressed() ? inner.get_inner_message_type()
                                                                : inner.get_message_type());

    // One block for the IV, and one for the padding or the tag.
    announced_ = inner.get_message_length();
    translate_bad_alloc(kEncryptionSource, [&] { payload_.resize(announced_ + 2 * kBlockSize); });
    ivs_.draw(MutableByteView(payload_).first<kBlockSize>());
}

void KivpMessageEncryptionFilter::end_header(bool end_of_stream) {
    if (end_of_stream)
        clear_msg();
}

void KivpMessageEncryptionFilter::begin_msg(KivpMessage& message) {
    // What the sender reports as sent is the message at the bottom.
    inner_ = message.is_compressed() ? message_cast<EnvelopeMessage>(message).take_inner_message()
                                     : MessageRef<>::share(message);
}

void KivpMessageEncryptionFilter::write(ByteView bytes) {
    require_room(bytes.size());
    std::ranges::copy(bytes, room().begin());
    supplied_ += bytes.size();
}

// Lets a caller put plaintext straight into the payload and then report it through commit, which
// saves the copy that write makes. It is empty when no message has been begun or the last one is
// finished.
MutableByteView KivpMessageEncryptionFilter::room() {
    if (payload_.empty())
        return {};
    return MutableByteView(payload_).subspan(kBlockSize + supplied_, announced_ - supplied_);
}

void KivpMessageEncryptionFilter::commit(std::size_t count) {
    require_room(count);
    supplied_ += count;
}

/// The message must not outgrow the length that its header announced.
void KivpMessageEncryptionFilter::require_room(std::size_t count) const {
    // announced_ keeps its value after a message is dropped, so the test for an empty payload is
    // what stops bytes that belong to no message. A begun message is never empty here, even at
    // length 0, because of the two extra blocks.
    if (payload_.empty() || count > announced_ - supplied_)
        throw_internal_error<ZeltStdException>(kEncryptionSource);
}

void KivpMessageEncryptionFilter::finish_secure_msg() {
    if (payload_.empty())
        throw ZeltIllegalStateException(kEncryptionSource);
    const std::uint32_t sequence = secure_header_.get_secure_sequence();
    const MessageType inner_type = secure_header_.get_encoding_inner_type();
    const ByteView iv = ByteView(payload_).first(kBlockSize);
    const MutableByteView room = MutableByteView(payload_).subspan(kBlockSize);
    const ByteView plaintext = room.first(supplied_);

    Bytes mac(get_mac_length());
    // Must come before transform, which overwrites the plaintext with the ciphertext in the same
    // buffer.
    compute_mac(iv, sequence, inner_type, plaintext, mac);
    const std::size_t produced = kBlockSize + transform(iv, sequence, plaintext, room);
    // With 16-byte blocks, 100 bytes announced make a payload of 132. CBC pads them to 112 and
    // leaves 4 bytes over, GCM adds a 16-byte tag and leaves none, and CTR adds nothing and leaves
    // 16. More than a block left over means that less was supplied than announced.
    if (const std::size_t remaining = payload_.size() - produced; remaining > kBlockSize) {
        zelt_log_info(kEncryptionSource,
                      "Unexpected remaining length of encrypted data (seq=%u, remaining=%zu[proc=%zu, supp=%zu], "
                      "block_size=%zu, msg_type=%u, msg_get_length=%u).",
                      next_sequence_, remaining, produced, supplied_, kBlockSize, static_cast<unsigned>(inner_type),
                      static_cast<unsigned>(announced_));
        throw_internal_error<ZeltStdException>(kEncryptionSource);
    }

    payload_.resize(produced);
    finished_ = KivpSecureMessage::create_from_header(secure_header_, std::move(inner_));
    // Leaves payload_ empty, so that a second finish throws and drop_payload does not touch what
    // the envelope now holds.
    finished_->set_payload(std::exchange(payload_, {}));
    finished_->set_mac(std::move(mac));
}

void KivpMessageEncryptionFilter::clear_msg() {
    drop_payload();
    inner_.reset();
    finished_.reset();
}

/// The payload of a message that was never finished is still plaintext.
void KivpMessageEncryptionFilter::drop_payload() noexcept {
    // A plain memset could be optimised away before the buffer is let go. The wipe comes before
    // clear, after which the size is lost.
    if (!payload_.empty())
        explicit_bzero(payload_.data(), payload_.size());
    payload_.clear();
    supplied_ = 0;
}

KivpMessageDecryptionFilter::KivpMessageDecryptionFilter(const SecurityParameters& parameters)
    : InnerMessageReader(kDecryptionSource),
      MessageProtection(kDecryptionSource, CipherMode::DECRYPT_MODE, parameters),
      computed_mac_(get_mac_length()) {}

void KivpMessageDecryptionFilter::decrypt_msg(const KivpSecureMessage& envelope) {
    // Drops the view of the last plaintext first, because the buffer behind it is about to be
    // overwritten and may move.
    clear_msg();
    const std::uint32_t sequence = envelope.get_secure_sequence();
    const MessageType inner_type = envelope.get_encoding_inner_type();
    log_irregular_sequence(sequence);

    const ByteView payload = envelope.get_payload();
    if (payload.size() < kBlockSize)
        throw KivpException(kDecryptionSource, "Unexpected encryption data received in decryption filter.");
    const bool has_mac = !computed_mac_.empty();
    const ByteView mac = has_mac ? envelope.get_mac() : ByteView();
    // Without a MAC both sizes are 0 and this passes. With one, a missing or shortened MAC is
    // refused before anything is decrypted.
    if (mac.size() != computed_mac_.size())
        throw KivpException(kDecryptionSource, "Unexpected MAC data received in decryption filter.");

    // The buffer only grows and is used again for later messages. The plaintext is never longer
    // than the payload, which also holds the IV.
    if (plaintext_.size() < payload.size())
        translate_bad_alloc(kDecryptionSource, [&] { plaintext_.resize(payload.size()); });
    // GCM authenticates the sequence that we expect, so that a message with any other fails by its tag.
    const ByteView iv = payload.first(kBlockSize);
    const std::size_t length = transform(iv, expected_sequence_, payload.subspan(kBlockSize), plaintext_);
    const ByteView plaintext = ByteView(plaintext_).first(length);

    // Takes the sequence as received, unlike transform above, so that a message with a valid MAC
    // but the wrong number gets as far as the check below and is reported as such.
    compute_mac(iv, sequence, inner_type, plaintext, computed_mac_);
    if (!ZeltMac::is_equal(mac, computed_mac_))
        throw KivpException(kDecryptionSource, "MAC in secure message is invalid.");
    if (sequence != expected_sequence_) {
        zelt_log_info(kDecryptionSource,
                      "INVALID SEQ OF SECURE MESSAGE : %u != %u (type=%u, decrypted[len=%u], encrypted[len=%u], "
                      "mac[%p, %u], macCalc[%p, %u]).",
                      expected_sequence_, sequence, static_cast<unsigned>(inner_type), static_cast<unsigned>(length),
                      static_cast<unsigned>(payload.size()), static_cast<const void*>(mac.data()),
                      static_cast<unsigned>(mac.size()), static_cast<const void*>(computed_mac_.data()),
                      static_cast<unsigned>(computed_mac_.size()));
        throw KivpException(kDecryptionSource, "The received sequence in secure message is invalid.");
    }
    // Moves on only after every check has passed, so a refused message does not use up a number.
    ++expected_sequence_;
    unread_ = plaintext;
}

void KivpMessageDecryptionFilter::log_irregular_sequence(std::uint32_t sequence) {
    // Serves the log alone and refuses nothing. The number is remembered before any check, so a
    // message that fails later still counts as the previous one.
    const std::uint32_t previous = std::exchange(previous_sequence_, sequence);
    if (sequence == previous)
        zelt_log_info(kDecryptionSource, "SEQ_DUPLICATION : prev(%u) == in(%u)", previous, sequence);
    // Unsigned subtraction lets the step from 4,294,967,295 to 0 count as 1. A duplicate gives 0
    // and so is logged by both lines.
    if (sequence - previous != 1)
        zelt_log_info(kDecryptionSource, "SEQ_JUMP : prev(%u) - in(%u) != 1", previous, sequence);
}

void KivpMessageDecryptionFilter::end_msg() {
    // Plaintext left over means that the inner message was shorter than what the envelope held.
    if (!unread_.empty())
        throw ZeltIllegalArgumentException(kDecryptionSource);
}

}  // namespace _kiv::proto::msg::filter
