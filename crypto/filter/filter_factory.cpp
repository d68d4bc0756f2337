#include "crypto/filter/filter_factory.h"

#include "crypto/exceptions.h"
#include "runtime/core/strings.h"

namespace zelt::crypto::_filter {
namespace {

constexpr char kSource[] = "zelt::crypto::_filter::ZeltStreamTransformationFilterFactory";

struct Algorithm {
    std::string_view name;
    FilterPointer (*create)(std::string_view mode, std::string_view padding);
};

constexpr Algorithm kAlgorithms[] = {
    {"AES", ZeltAESFilterFactory::create},           {"RSA", ZeltRSAFilterFactory::create},
    {"DESede", ZeltDES_EDE3FilterFactory::create},   {"DES", ZeltDESFilterFactory::create},
    {"Blowfish", ZeltBlowfishFilterFactory::create},
};

}  // namespace

FilterPointer ZeltStreamTransformationFilterFactory::create(std::string_view algorithm, std::string_view mode,
                                                            std::string_view padding) {
    for (const Algorithm& known : kAlgorithms)
        if (_rt::equals_ignore_case(known.name, algorithm))
            return known.create(mode, padding);
    throw security::ZeltNoSuchAlgorithmException(kSource, "The given algorithm is not supported.");
}

}  // namespace zelt::crypto::_filter
