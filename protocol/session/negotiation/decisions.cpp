#include "protocol/session/negotiation/decisions.h"

#include <algorithm>
#include <bit>
#include <limits>
#include <utility>

#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/response.h"
#include "runtime/core/std/log.h"

namespace _kiv::proto::decisions {
namespace {

namespace body = msg::_struct::body;
using body::CipherFlags;
using body::CompressorFields;
using msg::has_bits;
using msg::KivpHelloMessage;
using msg::KivpResponseMessage;
using CipherIds = body::KivpStructBlockCipherExtensionBody;
using DigestIds = body::KivpStructMessageDigestExtensionBody;

constexpr char kSource[] = "_kiv::proto::KivpSessionHandler";

constexpr std::uint8_t kCipherOption = 0x01;
constexpr std::uint8_t kEncryptAll = CipherFlags::kEncryptHeader | CipherFlags::kEncryptContent;
constexpr std::uint64_t kUnlimitedBuffer = std::numeric_limits<std::uint64_t>::max();

constexpr std::uint8_t flag_if(bool condition, std::uint8_t flag) noexcept {
    return condition ? flag : 0;
}

bool contains(const std::vector<std::uint8_t>& ids, unsigned id) {
    return std::ranges::find(ids, id) != ids.end();
}

CipherSpec cipher_spec(std::uint8_t id, std::uint8_t flags, std::uint8_t integrity_flags) noexcept {
    return {.cipher = id,
            .header_encrypt = has_bits(flags, CipherFlags::kEncryptHeader),
            .content_encrypt = has_bits(flags, CipherFlags::kEncryptContent),
            .option = has_bits(flags, kCipherOption),
            .mac_disabled = has_bits(integrity_flags, CipherFlags::kNoIntegrityCheck)};
}

std::uint8_t flags_of(const CipherSpec& spec) noexcept {
    return flag_if(spec.header_encrypt, CipherFlags::kEncryptHeader) |
           flag_if(spec.content_encrypt, CipherFlags::kEncryptContent) | flag_if(spec.option, kCipherOption);
}

std::uint8_t integrity_flags_of(const CipherSpec& spec) noexcept {
    return flag_if(spec.mac_disabled, CipherFlags::kNoIntegrityCheck);
}

CompressionSpec compression_spec(std::uint8_t algorithm, std::uint16_t level, std::uint8_t flags) noexcept {
    return {.algorithm = algorithm,
            .level = level,
            .header_compress = has_bits(flags, CompressorFields::kCompressHeader),
            .content_compress = has_bits(flags, CompressorFields::kCompressContent)};
}

std::uint8_t flags_of(const CompressionSpec& spec) noexcept {
    return flag_if(spec.header_compress, CompressorFields::kCompressHeader) |
           flag_if(spec.content_compress, CompressorFields::kCompressContent);
}

void record(const CipherSpec& spec, KivpSessionProperties& properties, const char* step) {
    properties.set_cipher_spec(spec);
    zelt_log_debug(kSource, "%s cipher_spec[%u, %02x, %02x]", step, spec.cipher, flags_of(spec),
                   integrity_flags_of(spec));
}

void record(const DigestSpec& spec, KivpSessionProperties& properties, const char* step) {
    properties.set_digest_spec(spec);
    zelt_log_debug(kSource, "%s digest_spec[%u, %u]", step, spec.algorithm, spec.bits);
}

void record(const CompressionSpec& spec, KivpSessionProperties& properties, const char* step) {
    properties.set_compress_spec(spec);
    zelt_log_debug(kSource, "%s compress_spec[%u, %u, %02x]", step, spec.algorithm, spec.level, flags_of(spec));
}

void record_buffer_size(std::uint64_t size, KivpSessionProperties& properties, const char* step) {
    properties.set_ses_buffer_size_decided(size);
    zelt_log_debug(kSource, "%s sess_buffer_size (%llu).", step, static_cast<unsigned long long>(size));
}

CipherSpec grant_cipher(std::uint8_t id, const KivpHelloMessage& hello, const KivpSessionProperties& properties) {
    // Anybody on the path can clear these flags in the HELLO and restore them in the RESPONSE. The client would log in
    // under the cipher, and the server then read and write the user's messages in the clear.
    const bool guards_login = properties.get_auth_required() && CipherIds::is_supported_transformation(id);
    const std::uint8_t flags = guards_login ? kEncryptAll : hello.get_cipher_flags() & kEncryptAll;
    CipherSpec spec = cipher_spec(id, flags, hello.get_cipher_flags2());
    if (spec.mac_disabled && properties.get_reject_integrity_disable()) {
        zelt_log_info(kSource, "Rejecting a request from the client to disable data integrity checking.");
        spec.mac_disabled = false;
    }
    return spec;
}

CipherSpec decide_cipher(const KivpHelloMessage& hello, Ciphers usable, const KivpSessionProperties& properties) {
    for (std::size_t i = 0; i < hello.get_cipher_transformation_count(); ++i)
        zelt_log_debug(kSource, "notify_hello_msg cipher=%u", hello.get_cipher_transformation_at(i));
    if (properties.get_force_plain()) {
        zelt_log_debug(kSource, "decided_cipher skipped [force_plain].");
        return {.cipher = body::cipher_id::kPlain};
    }

    bool skipped = false;
    for (const std::uint8_t id : properties.get_ciphers()) {
        zelt_log_debug(kSource, "decide_cipher transform=%u", id);
        if (usable == Ciphers::kOnlyPlain && CipherIds::is_supported_transformation(id)) {
            if (!std::exchange(skipped, true)) {
                zelt_log_info(kSource,
                              "Cryptographic transformation was skipped since server certificate security is not "
                              "required and a key exchange is not performed.");
            }
        } else if (hello.has_cipher_transformation(id)) {
            return grant_cipher(id, hello, properties);
        }
    }
    return {};
}

DigestSpec decide_digest(const KivpHelloMessage& hello, const KivpSessionProperties& properties) {
    std::vector<std::uint8_t> offered;
    for (std::size_t i = 0; i < hello.get_digest_algorithm_count(); ++i) {
        offered.push_back(hello.get_digest_algorithm_at(i));
        zelt_log_debug(kSource, "notify_hello_msg digest_alg=%u", offered.back());
    }

    bool skipped = false;
    for (const std::uint8_t id : properties.get_digest_algs()) {
        zelt_log_debug(kSource, "decide_digest alg=%u", id);
        if (lacks_secure_digest(properties.get_cipher_spec(), {.algorithm = id})) {
            if (!std::exchange(skipped, true)) {
                zelt_log_info(kSource,
                              "Non-cryptographic hash was skipped since a cipher transformation was choosen for "
                              "transport.");
            }
        } else if (contains(offered, id)) {
            return {id, static_cast<std::uint16_t>(DigestIds::get_digest_bits(id))};
        }
    }
    return {.algorithm = body::digest_id::kNone};
}

/// The client gets what it asks for, provided that it asks for one level.
CompressionSpec decide_compression(const KivpHelloMessage& hello) {
    if (!hello.has_compressor())
        return {};
    const std::uint16_t levels = hello.get_compressor_level();
    zelt_log_debug(kSource, "notify_hello_msg compress %u, %u, %02x", hello.get_compressor_algorithm(), levels,
                   hello.get_compressor_flags());
    if (!std::has_single_bit(levels))
        return {};
    return compression_spec(hello.get_compressor_algorithm(), levels, hello.get_compressor_flags());
}

std::uint64_t as_limit(std::uint64_t buffer_size) noexcept {
    return buffer_size == 0 ? kUnlimitedBuffer : buffer_size;
}

bool protects_as_offered(const CipherSpec& decided, const KivpSessionProperties& properties) {
    if (!is_cryptographic(decided))
        return true;
    const CipherSpec asked =
        cipher_spec(decided.cipher, properties.get_cipher_flags_offer(), properties.get_integrity_flags_offer());
    // A digest that is unfit for the MAC is for the check of the establishment to explain.
    const std::uint8_t digest = properties.get_digest_spec().algorithm;
    const bool foreign_mac = CipherIds::is_transformation_group(decided.cipher) && DigestIds::is_digest_group(digest) &&
                             !contains(properties.get_digest_algs(), digest);
    return (decided.header_encrypt || !asked.header_encrypt) && (decided.content_encrypt || !asked.content_encrypt) &&
           (!decided.mac_disabled || asked.mac_disabled) && !foreign_mac;
}

bool take_cipher(const KivpResponseMessage& response, KivpSessionProperties& properties) {
    if (!response.has_block_cipher())
        return false;
    const std::uint16_t id = response.get_block_cipher_transformation();
    const CipherSpec decided = cipher_spec(static_cast<std::uint8_t>(id), response.get_block_cipher_flags(),
                                           response.get_block_cipher_flags2());
    if (!contains(properties.get_ciphers(), id) || !protects_as_offered(decided, properties)) {
        zelt_log_info(kSource, "The server chose a protection that was not offered (cipher=%u, flags=%02x, %02x).", id,
                      flags_of(decided), integrity_flags_of(decided));
        return false;
    }

    record(decided, properties, "notify_resp_msg");
    if (decided.mac_disabled || !has_bits(properties.get_integrity_flags_offer(), CipherFlags::kNoIntegrityCheck))
        return true;
    zelt_log_info(kSource,
                  "Client requested disabling data integrity checking on security channel, but it was rejected by the "
                  "server.");
    return properties.get_accept_integrity_on_rejection();
}

}  // namespace

void decide(const KivpHelloMessage& hello, Ciphers usable, KivpSessionProperties& properties) {
    constexpr char kStep[] = "notify_hello_msg";
    if (const CipherSpec cipher = decide_cipher(hello, usable, properties); cipher.cipher != 0)
        record(cipher, properties, kStep);
    record(decide_digest(hello, properties), properties, kStep);
    if (const CompressionSpec compression = decide_compression(hello); compression.algorithm != 0)
        record(compression, properties, kStep);
    record_buffer_size(std::min(as_limit(hello.get_session_buffer_size()), as_limit(properties.get_ses_buffer_size())),
                       properties, kStep);
}

void put_decisions(const KivpSessionProperties& properties, KivpResponseMessage& response) {
    if (const DigestSpec digest = properties.get_digest_spec(); digest.algorithm != 0)
        response.set_message_digest(digest.algorithm, digest.bits);
    if (const CompressionSpec compression = properties.get_compress_spec(); compression.algorithm != 0) {
        response.set_compressor(compression.algorithm, compression.level);
        response.add_compressor_flags(flags_of(compression));
    }
    if (const CipherSpec cipher = properties.get_cipher_spec(); cipher.cipher != 0) {
        response.set_block_cipher_transformation(cipher.cipher);
        response.add_block_cipher_flags(flags_of(cipher));
        response.add_block_cipher_flags2(integrity_flags_of(cipher));
    }
    response.set_session_properties_value64(properties.get_ses_buffer_size_decided());
    zelt_log_debug(kSource, "prepare_resp_msg_on_nego ses_buffer_size %llu",
                   static_cast<unsigned long long>(properties.get_ses_buffer_size_decided()));
}

void put_offers(const KivpSessionProperties& properties, KivpHelloMessage& hello) {
    hello.set_session_buffer_size(properties.get_ses_buffer_size());
    for (const std::uint8_t id : properties.get_digest_algs()) {
        hello.add_digest_algorithm(id);
        zelt_log_debug(kSource, "next_hello_msg digest_alg=%u", id);
    }
    if (properties.get_compress_alg_offer() != 0) {
        hello.set_compressor_spec(properties.get_compress_alg_offer(), properties.get_compress_levels_offer());
        hello.add_compressor_flags(properties.get_compress_flags_offer());
        zelt_log_debug(kSource, "next_hello_msg compress_spec=[%08x %08x %02x]", properties.get_compress_alg_offer(),
                       properties.get_compress_levels_offer(), properties.get_compress_flags_offer());
    }
    if (properties.get_ciphers().empty())
        return;
    hello.add_cipher_flags(properties.get_cipher_flags_offer());
    hello.add_cipher_flags2(properties.get_integrity_flags_offer());
    for (const std::uint8_t id : properties.get_ciphers()) {
        hello.add_cipher_transformation(id);
        zelt_log_debug(kSource, "next_hello_msg cipher=%u", id);
    }
}

bool take_decisions(const KivpResponseMessage& response, KivpSessionProperties& properties) {
    constexpr char kStep[] = "notify_resp_msg";
    if (response.has_message_digest()) {
        record(DigestSpec{response.get_message_digest_algorithm(),
                          static_cast<std::uint16_t>(response.get_message_digest_output_bits())},
               properties, kStep);
    }
    if (response.has_compressor()) {
        record(compression_spec(response.get_compressor_algorithm(), response.get_compressor_level(),
                                response.get_compressor_flags()),
               properties, kStep);
    }
    if (!take_cipher(response, properties))
        return false;

    if (response.has_session_properties()) {
        record_buffer_size(response.get_session_properties_value64(), properties, kStep);
    } else {
        properties.set_ses_buffer_size_decided(kUnlimitedBuffer);
        zelt_log_info(kSource, "Session buffer size is unlimited.");
    }
    return true;
}

bool is_cryptographic(const CipherSpec& cipher) noexcept {
    return CipherIds::is_supported_transformation(cipher.cipher);
}

bool lacks_secure_digest(const CipherSpec& cipher, const DigestSpec& digest) noexcept {
    return CipherIds::is_transformation_group(cipher.cipher) && !DigestIds::is_digest_group(digest.algorithm);
}

}  // namespace _kiv::proto::decisions
