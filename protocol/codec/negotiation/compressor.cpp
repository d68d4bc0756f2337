#include "protocol/codec/negotiation/compressor.h"

#include "runtime/core/strings.h"

namespace _kiv::proto::msg::_struct::body {

using zelt::_rt::format_text;
using zelt::_rt::Origin;

void CompressorFields::set_checked(Origin origin, const char* subject, std::uint8_t algorithm, std::uint16_t levels) {
    if (!has_bits(kDeflate, algorithm))
        throw KivpStructException(origin, format_text("Invalid algorithm value for a structure of %s.", subject));
    if (!has_bits(kAllLevels, levels))
        throw KivpStructException(origin, format_text("Invalid level value for a structure of %s.", subject));
    algorithm_ = algorithm;
    levels_ = levels;
}

}  // namespace _kiv::proto::msg::_struct::body
