// A stream of messages, whose envelopes are opened. The first byte picks the cipher and what is put around the rest.

#include "protocol/codec/negotiation/algorithms.h"
#include "protocol/messages/message_factory.h"
#include "runtime/core/std/log.h"
#include "tests/fuzz/envelopes.h"
#include "tests/protocol/messages/samples.h"

namespace fuzz {
namespace {

using namespace msg::_struct::body::cipher_id;
using msg::filter::SecurityParameters;

// The low four bits of the mode are flags and the high four pick the cipher. Mode 0x23 compresses,
// encrypts and takes cipher 2, kAes192CtrVmac64.
constexpr unsigned kCompress = 0x01;
constexpr unsigned kEncrypt = 0x02;
constexpr unsigned kWithoutMac = 0x04;
constexpr unsigned kTrace = 0x08;
constexpr unsigned kCipherShift = 4;
// Picked by position, modulo the size, so a new cipher in the middle changes what saved inputs
// mean.
constexpr std::array kCiphers{kAes128CbcHmac, kAes256CtrVmac, kAes192CtrVmac64, kAes256Gcm};

constexpr std::uint64_t kSessionBufferSize = 1 << 20;
constexpr std::size_t kLongText = 10'000;

// How deep the reader is in envelopes. Encryption is opened only on the wire and compression only
// once, so receive nests three calls deep at most, however the input wraps its messages.
enum class Layer { kWire, kSecure, kCompressed };

SecurityParameters parameters_of(unsigned mode) {
    // Depends on the mode alone, so that a seed encrypted by make_seeds is opened by take with the
    // same cipher, key and MAC setting.
    return {.cipher = kCiphers[(mode >> kCipherShift) % kCiphers.size()],
            .key = bytes_of("0123456789abcdef0123456789abcdef"),
            .digest = msg::_struct::body::digest_id::kSha256,
            .mac_disabled = (mode & kWithoutMac) != 0};
}

/// False at the end of the stream.
bool receive(msg::filter::KivpMessageIOFilter& source, Layer layer, const SecurityParameters& parameters) {
    msg::KivpMessageHeader header;
    if (!header.read(source))
        return false;
    const msg::MessageRef<> message = read_message(header, source);

    if (message->is_secure() && layer == Layer::kWire) {
        msg::filter::KivpMessageDecryptionFilter inner(parameters);
        inner.decrypt_msg(message_cast<msg::KivpSecureMessage>(*message));
        // Reads one message from the envelope. An empty envelope gives false, which ends the loop
        // in take as the end of the stream does.
        return receive(inner, Layer::kSecure, parameters);
    }
    if (message->is_compressed() && layer != Layer::kCompressed) {
        msg::filter::KivpMessageDecompressionFilter inner(kSessionBufferSize);
        inner.decompress_msg(message_cast<msg::KivpCompressedMessage>(*message));
        return receive(inner, Layer::kCompressed, parameters);
    }
    // Writing it touches every byte that the message claims to hold.
    encode(*message);
    return true;
}

}  // namespace

bool take(ByteView input) {
    const unsigned mode = input.front();
    const SecurityParameters parameters = parameters_of(mode);
    // Set for every input, since the channel's state belongs to the process and would carry over
    // from the input before.
    state_of(zelt::_std::LogChannel::kInvestigation).enabled = (mode & kTrace) != 0;

    test::MemoryFilter wire(copy_of(input.subspan(1)));
    // Compression goes first and encryption around it, because receive opens them in the opposite
    // order.
    if (mode & kCompress)
        wire.bytes = compress(wire.bytes);
    if (mode & kEncrypt)
        wire.bytes = encrypt(wire.bytes, parameters);
    while (receive(wire, Layer::kWire, parameters)) {
    }
    // Bytes left over mean that reading stopped early, for example at an empty envelope, and the
    // input does not count as accepted.
    return wire.unread() == 0;
}

std::vector<Bytes> make_seeds() {
    using namespace msg::sample;
    const msg::MessageRef<> samples[] = {
        welcome(),
        hello(),
        request(),
        response(),
        signal(),
        nop(),
        single_file_request(),
        multiple_file_request(),
        single_file_response(),
        multiple_file_response(),
        single_sync_request(),
        multiple_sync_request(),
        single_sync_response(),
        multiple_sync_response(),
        single_data_chunk(),
        multiple_data_chunk(),
        single_text_block(),
        multiple_text_block(),
    };
    std::vector<Bytes> seeds;
    for (const msg::MessageRef<>& sample : samples)
        seeds.push_back(with_mode(0, encode(*sample)));

    const Bytes inner = encode(*multiple_file_request());
    // Here the input holds the plain message and take adds both envelopes, so mutations get past
    // the decryption to the readers behind it.
    seeds.push_back(with_mode(kCompress | kEncrypt | kTrace, inner));
    // Past the first chunk that it inflates to, a compressed message is held to the length in its header.
    const auto long_text = single_text_block();
    long_text->set_text_block_text(Bytes(kLongText, 'x'));
    seeds.push_back(with_mode(kCompress, encode(*long_text)));
    // With mode 0 the envelope itself is the input, and mutations reach the compressed bytes.
    seeds.push_back(with_mode(0, compress(inner)));
    for (unsigned cipher = 0; cipher < kCiphers.size(); ++cipher) {
        // Neither mode has kEncrypt, as the seed is encrypted already; the mode only tells take
        // how to open it. Cipher 3 gives 0x30 and 0x34.
        for (const unsigned mode : {cipher << kCipherShift, cipher << kCipherShift | kWithoutMac})
            seeds.push_back(with_mode(mode, encrypt(inner, parameters_of(mode))));
    }
    return seeds;
}

}  // namespace fuzz
