#include "protocol/codec/negotiation/key_exchange.h"

namespace _kiv::proto::msg::_struct::body {

void KivpStructKeyExchangeResponseExtensionBody::set_key(std::uint8_t algorithm, std::uint16_t bits, ByteView key) {
    store(key_, key);
    key_algorithm_ = algorithm;
    key_bits_ = bits;
}

void KivpStructKeyExchangeResponseExtensionBody::set_hash(std::uint8_t algorithm, ByteView hash) {
    store(hash_, hash);
    hash_algorithm_ = algorithm;
}

void KivpStructKeyExchangeResponseExtensionBody::code(Fields& io) {
    io(key_algorithm_, hash_algorithm_);
    const std::size_t key_length = io.length_of(key_);
    io(Reserved{2}, key_bits_);

    // The hash has no length field: it is what the key and the padding leave of the body.
    const std::size_t hash_length =
        io.is_reading() ? io.reader().remaining_after(key_length + get_pad_count()) : hash_.size();
    io.bytes(key_, key_length, "Unexpected end of stream at receiving key bytes.");
    io.bytes(hash_, hash_length, "Unexpected end of stream at receiving key hash.");
}

}  // namespace _kiv::proto::msg::_struct::body
