#include "protocol/codec/utility.h"

#include <bit>

#include "runtime/core/exception.h"

namespace _kiv::proto::msg::_struct {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;

constexpr char kSource[] = "_kiv::proto::msg::_struct::KivpStructUtility";
constexpr std::size_t kSmallestBlock = 8;
constexpr std::uint8_t kLargestCode = 7;

}  // namespace

std::uint8_t KivpStructUtility::to_size_code(std::size_t size) {
    if (size > kSmallestBlock << kLargestCode || !std::has_single_bit(size / kSmallestBlock))
        throw ZeltIllegalArgumentException(kSource);
    return static_cast<std::uint8_t>(std::countr_zero(size / kSmallestBlock));
}

std::uint8_t KivpStructUtility::to_exact_size_code(std::size_t size) {
    if (!std::has_single_bit(size))
        throw ZeltIllegalArgumentException(kSource);
    return to_size_code(size);
}

std::size_t KivpStructUtility::from_size_code(std::uint8_t code) {
    if (code > kLargestCode)
        throw ZeltIllegalArgumentException(kSource);
    return kSmallestBlock << code;
}

}  // namespace _kiv::proto::msg::_struct
