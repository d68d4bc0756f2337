#include "api/spi/settings.h"

#include <cstdint>
#include <limits>
#include <span>
#include <string>

#include <gmock/gmock.h>

#include "api/spi/request.h"
#include "cli/kdel/remove_configuration.h"
#include "cli/kdel/remove_options.h"
#include "kiv/command/remove_command_properties.h"
#include "tests/support/temp_dir.h"

namespace _kiv::_cli::kdel {
namespace {

using kiv::_spi::Amount;
using kiv::_spi::Switch;
using kiv::_spi::Unit;
using Command = kiv::command::KivRemoveCommandProperties;
using Node = node::KivnInitiatorRemoveProperties;

/// What the end point is built from, after the configuration and then the command line have had their say.
class Settings : public testing::Test {
protected:
    Node configured(std::string_view lines, std::initializer_list<const char*> options = {}) {
        KivCLIRemoveConfigurationProperties config;
        config.load(dir.write("kdel.conf", lines), {.must_exist = true});
        config.validate();
        EXPECT_EQ(config.get_error_code(), _common::prop::ConfigError::kNone) << lines;
        Command command;
        config.apply_to_command(command);

        KivCLIRemoveCommandProperties line;
        for (const char* option : options)
            line.set_option(option, "");
        line.set_option("host", "srv");
        line.add_target("/a", /*host_alone=*/false);
        line.apply_host_and_port();
        line.apply_to_command(command);

        Node node;
        kiv::_spi::copy_properties_to_point(command, node);
        return node;
    }

    test::TempDir dir;
};

const std::span<const Switch> kSwitchFamilies[] = {kiv::_spi::kCertificateChecks,
                                                   kiv::_spi::kWebSocketCertificateChecks};

TEST_F(Settings, EachConfiguredSwitchReachesOnlyItsOwnPlaceInTheEndPoint) {
    for (const std::span<const Switch> family : kSwitchFamilies) {
        for (const Switch& read : family)
            EXPECT_FALSE((configured("").*read.get_node)()) << read.key;
        for (const Switch& on : family) {
            const Node node = configured(std::string(on.key) + " yes\n");
            for (const Switch& read : family)
                EXPECT_EQ((node.*read.get_node)(), &read == &on) << on.key << " read as " << read.key;
        }
    }

    const Node node = configured("IgnoreUnknownCA yes\n");
    EXPECT_TRUE(node.get_ignore_unknown_ca());
    EXPECT_FALSE(node.get_wss_ignore_unknown_ca());
}

TEST_F(Settings, OneOptionSkipsEveryCheckOfTheWebSocketsCertificateAndNoneOfTheSessions) {
    const Node node = configured("", {"wss", "wss-no-check-certificate"});
    for (const Switch& check : kiv::_spi::kWebSocketCertificateChecks)
        EXPECT_TRUE((node.*check.get_node)()) << check.key;
    for (const Switch& check : kiv::_spi::kCertificateChecks)
        EXPECT_FALSE((node.*check.get_node)()) << check.key;
    EXPECT_TRUE(node.get_wss_ignore_revocation());
}

TEST_F(Settings, EachAmountReachesItsOwnPlaceInTheEndPointInTheUnitOfEachLayer) {
    Command command;
    std::uint64_t configured = 1;
    for (const Amount& setting : kiv::_spi::kAmounts)
        setting.set(command, configured++);
    Node node;
    kiv::_spi::copy_properties_to_point(command, node);

    configured = 1;
    for (const Amount& setting : kiv::_spi::kAmounts) {
        const auto expected = static_cast<std::int64_t>(configured++) * (setting.unit == Unit::kRate ? 8 : 1);
        EXPECT_EQ(setting.get(command), expected) << setting.key;
        EXPECT_EQ(setting.get_node(node), expected) << setting.key;
    }
}

TEST_F(Settings, AConfiguredRateIsInBytesAndTheLargestAmountsMeanNoLimit) {
    const Node node = configured(
        "MaxSendRate 1Gbit\n"
        "FileLockTrials -1\n"
        "TransportTimeout 0\n");
    EXPECT_EQ(node.get_max_send_rate(), 1'000'000'000);
    EXPECT_EQ(node.get_max_receive_rate(), 10'000'000'000);
    EXPECT_EQ(node.get_max_buffer_size(), 1U << 30);
    EXPECT_EQ(node.get_max_send_file_size(), Node::kNoLimit);
    EXPECT_EQ(node.get_file_lock_retries(), std::uint32_t{INT32_MAX});
    EXPECT_EQ(node.get_file_lock_retry_interval(), 3U);
    EXPECT_EQ(node.get_transport_timeout(), 0U);
    EXPECT_EQ(node.get_udp_transport_target_throughput(), 1'250'000'000U);

    Command command;
    command.set_transport_timeout(-5);
    command.set_max_send_rate(kiv::kNoLimit);
    command.set_max_buffer_size(kiv::kNoLimit);
    Node from_api;
    kiv::_spi::copy_properties_to_point(command, from_api);
    EXPECT_EQ(from_api.get_transport_timeout(), 0U);
    EXPECT_EQ(from_api.get_max_send_rate(), Node::kNoLimit);
    EXPECT_EQ(from_api.get_max_buffer_size(), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace _kiv::_cli::kdel
