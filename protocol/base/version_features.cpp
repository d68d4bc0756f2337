#include "protocol/base/version_features.h"

#include <algorithm>
#include <array>
#include <optional>

namespace _kiv::proto::version {
namespace {

using V = KivpProtocolVersion;

/// A run of features, and the minor number with which they arrived in 0.x, 1.x and 2.x.
struct Arrival {
    int first;
    int last;
    std::array<std::optional<unsigned>, 3> minor;
};

constexpr std::nullopt_t kNever = std::nullopt;
constexpr Arrival kArrivals[] = {
    {1, 4, {kNever, 2, 0}},         //
    {5, 5, {kNever, 3, 0}},         //
    {6, 12, {kNever, 4, 0}},        //
    {13, 13, {1, 4, 0}},            //
    {14, 14, {kNever, 4, 0}},       //
    {15, 15, {1, 4, 0}},            //
    {16, 17, {kNever, kNever, 0}},  //
    {18, 21, {kNever, 5, 1}},       //
    {22, 25, {kNever, kNever, 2}},  //
};

constexpr Version kVersionsWithFeatures[] = {V::make(0, 1), V::make(1, 2), V::make(1, 3), V::make(1, 4),
                                             V::make(1, 5), V::make(2, 0), V::make(2, 1), V::make(2, 2)};

}  // namespace

bool KivpProtocolVersionUtility::is_available(Feature feature, Version version) noexcept {
    const int id = static_cast<int>(feature);
    for (const auto& [first, last, minors] : kArrivals) {
        if (id < first || id > last)
            continue;
        // A peer that is newer than this build is judged as the newest line is.
        const auto minor = minors[std::min<std::size_t>(V::major_of(version), minors.size() - 1)];
        return minor && V::minor_of(version) >= *minor;
    }
    return false;
}

FeatureSet KivpProtocolVersionUtility::all_features() {
    FeatureSet features;
    for (int id = 1; id <= static_cast<int>(Feature::kLast); ++id)
        features.insert(Feature{id});
    return features;
}

Version KivpProtocolVersionUtility::min_version_for(const FeatureSet& features, Version fallback) {
    for (const Version version : kVersionsWithFeatures) {
        if (std::ranges::all_of(features, [&](Feature feature) { return is_available(feature, version); }))
            return version;
    }
    return fallback;
}

}  // namespace _kiv::proto::version
