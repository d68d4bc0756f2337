#pragma once

// A compressed message holds one whole message as one complete zlib stream.

#include <cstdint>
#include <memory>
#include <optional>

#include "protocol/filters/envelope/inner_message_reader.h"
#include "protocol/messages/session/envelope.h"
#include "runtime/io/compression.h"

namespace _kiv::proto::msg::filter {

/// Makes a compressed message of each message that is written to it. The compressor owns it.
class KivpMessageCompressionFilter final : public KivpMessageIOFilter {
public:
    explicit KivpMessageCompressionFilter(std::uint16_t level_code);

    /// After a prepared message has been written: its envelope, which holds it and is not prepared yet. Else null.
    MessageRef<KivpCompressedMessage> take_compressed_msg() noexcept { return std::move(finished_); }

    /// Throws `ZeltIllegalArgumentException` for an envelope.
    void prepare_header(KivpMessageHeader& header) override;
    void end_header(bool end_of_stream) override;
    void abort_header(const zelt::_rt::ZeltException&) override { clear_msg(); }
    void begin_msg(KivpMessage& message) override { inner_ = MessageRef<>::share(message); }
    void write(zelt::ByteView bytes) override;
    void end_msg() override;
    void clear_msg() override;

private:
    void drain_deflater();

    std::unique_ptr<zelt::util::zip::ZeltDeflater> deflater_;
    Bytes input_;
    Bytes chunk_;
    Bytes payload_;
    KivpMessageHeader compressed_header_;
    MessageRef<> inner_;
    MessageRef<KivpCompressedMessage> finished_;
};

/// Opens compressed messages; after `decompress_msg` the inner message is read from it. The decompressor owns it.
class KivpMessageDecompressionFilter final : public InnerMessageReader {
public:
    /// No message may inflate to more than `size_limit` bytes, unless that is 0.
    explicit KivpMessageDecompressionFilter(std::uint64_t size_limit = 0);

    /// Throws `KivpException` when the stream is cut short, or outgrows the limit or the length that the inner message
    /// declares; `ZeltDataFormatException` when it is no zlib stream.
    void decompress_msg(const KivpCompressedMessage& envelope);
    /// Throws `ZeltIllegalStateException` when inflated bytes are left over.
    void end_msg() override;

private:
    void drain_inflater();
    void check_length();

    std::unique_ptr<zelt::util::zip::ZeltInflater> inflater_;
    std::uint64_t size_limit_;
    std::optional<std::uint32_t> declared_length_;
    Bytes chunk_;
    Bytes inflated_;
};

}  // namespace _kiv::proto::msg::filter
