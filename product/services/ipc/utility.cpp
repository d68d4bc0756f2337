#include "product/services/ipc/utility.h"

#include "product/services/util/hex8.h"
#include "runtime/core/exception.h"
#include "runtime/core/std/random.h"

namespace _kiv::ipc {
namespace {

using zelt::_rt::ErrorCode;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltStdException;

constexpr char kSource[] = "_kiv::ipc::KivInterProcessUtility";
constexpr int kRandomWords = 4;

}  // namespace

std::string KivInterProcessUtility::make_shared_name(std::string_view given_name, std::string_view base_name,
                                                     bool creating) {
    if (!creating) {
        if (given_name.empty() || !zelt::_rt::starts_with_ignore_case(given_name, base_name))
            throw ZeltIllegalArgumentException(kSource);
        return {};
    }
    if (!given_name.empty())
        throw ZeltIllegalArgumentException(kSource);

    std::string name = std::string(base_name) + '_';
    for (int i = 0; i < kRandomWords; ++i) {
        std::uint32_t word = 0;
        if (const int error = zelt_random_u32(word); error != 0)
            throw ZeltStdException(kSource, ErrorCode{error});
        name += kiv_u32_to_hex8(word);
    }
    return name;
}

}  // namespace _kiv::ipc
