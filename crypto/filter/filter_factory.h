#pragma once

#include <memory>
#include <string_view>

#include "crypto/filter/stream_filter.h"

namespace zelt::crypto::_filter {

using FilterPointer = std::unique_ptr<ZeltStreamTransformationFilter>;

/// Filters by name, in whatever case. An unknown algorithm or mode throws `ZeltNoSuchAlgorithmException`, an unknown or
/// unfit padding `ZeltNoSuchPaddingException`.
struct ZeltStreamTransformationFilterFactory {
    static FilterPointer create(std::string_view algorithm, std::string_view mode, std::string_view padding);
};

struct ZeltAESFilterFactory {
    static FilterPointer create(std::string_view mode, std::string_view padding);
};

struct ZeltDES_EDE3FilterFactory {
    static FilterPointer create(std::string_view mode, std::string_view padding);
};

struct ZeltDESFilterFactory {
    static FilterPointer create(std::string_view mode, std::string_view padding);
};

struct ZeltBlowfishFilterFactory {
    static FilterPointer create(std::string_view mode, std::string_view padding);
};

struct ZeltRSAFilterFactory {
    static FilterPointer create(std::string_view mode, std::string_view padding);
};

}  // namespace zelt::crypto::_filter
