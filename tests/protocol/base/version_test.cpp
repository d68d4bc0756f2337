#include <gtest/gtest.h>

#include "protocol/base/version_features.h"
#include "protocol/base/version_manager.h"
#include "tests/support/thrown.h"

namespace {

using _kiv::proto::version::create_version_manager;
using _kiv::proto::version::Feature;
using _kiv::proto::version::FeatureSet;
using _kiv::proto::version::KivpIncompatibleProtocolVersionException;
using _kiv::proto::version::Version;
using Features = _kiv::proto::version::KivpProtocolVersionUtility;

FeatureSet up_to(int last, std::initializer_list<int> others = {}) {
    FeatureSet features;
    for (int id = 1; id <= last; ++id)
        features.insert(Feature{id});
    for (const int id : others)
        features.insert(Feature{id});
    return features;
}

TEST(ProtocolVersion, OnlySupportedVersionsAreAgreed) {
    const auto server = create_version_manager(true);
    const auto client = create_version_manager(false);
    EXPECT_EQ(server->negotiate(0x12), 0x1212);
    EXPECT_EQ(server->negotiate(0x0D), 0x0D0D);
    EXPECT_EQ(server->negotiate(0x01), 0x0101);
    EXPECT_TRUE(client->validate(0x08));

    for (const Version version : {Version{0x02}, Version{0x0E}, Version{0x13}, Version{0x18}}) {
        EXPECT_THROW(server->negotiate(version), KivpIncompatibleProtocolVersionException);
        EXPECT_EQ(test::thrown_by<_kiv::proto::KivpException>([&] { client->validate(version); }).get_source(),
                  "_kiv::proto::version::KivpProtocolVersionClientManager");
    }
}

TEST(ProtocolVersion, EachVersionCarriesItsFeatures) {
    const std::pair<Version, FeatureSet> cases[] = {
        {0x00, {}},        {0x01, up_to(0, {13, 15})},
        {0x09, {}},        {0x0A, up_to(4)},
        {0x0B, up_to(5)},  {0x0C, up_to(15)},
        {0x10, up_to(17)}, {0x0D, up_to(15, {18, 19, 20, 21})},
        {0x11, up_to(21)}, {0x12, Features::all_features()},
    };
    for (const auto& [version, carried] : cases) {
        for (int id = 0; id <= 26; ++id)
            EXPECT_EQ(Features::is_available(Feature{id}, version), carried.contains(Feature{id}))
                << "feature " << id << " in version " << int{version};
    }
}

TEST(ProtocolVersion, TheLowestSufficientVersionIsFound) {
    constexpr Version kFallback = 0xFF;
    const std::pair<FeatureSet, Version> cases[] = {
        {{}, 0x01},
        {up_to(1), 0x0A},
        {up_to(15), 0x0C},
        {up_to(15, {18}), 0x0D},
        {up_to(0, {16}), 0x10},
        {up_to(0, {16, 18}), 0x11},
        {up_to(0, {22}), 0x12},
        {up_to(0, {26}), kFallback},
    };
    for (const auto& [features, version] : cases)
        EXPECT_EQ(Features::min_version_for(features, kFallback), version);
}

}  // namespace
