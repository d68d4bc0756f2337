/*
 * Follows settings from configuration lines and command-line options through the command object to
 * the node, the end point's own properties. The tables of switches, texts and amounts drive the
 * loops, so a new table entry is tested without new code here. Every setting gets a value that
 * tells it from the others or from its default, which exposes two entries that are crossed. A few
 * fixed expectations stand beside the loops, because the loops cannot notice a wrong default.
 */
#include "api/spi/settings.h"

#include <algorithm>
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
    // The lines must load without an error; a bad one fails the test here and not in some later
    // comparison.
    Command configured_command(std::string_view lines, std::initializer_list<const char*> options = {}) {
        KivCLIRemoveConfigurationProperties config;
        config.load(dir.write("kdel.conf", lines), {.must_exist = true});
        config.validate();
        EXPECT_EQ(config.get_error_code(), _common::prop::ConfigError::kNone) << lines;
        Command command;
        // The configuration has to be applied first, so that an option applied to the same command
        // afterwards can override it.
        config.apply_to_command(command);

        KivCLIRemoveCommandProperties line;
        for (const char* option : options)
            line.set_option(option, "");
        // Host and target are the same for every command, so two results differ only by the lines
        // and options given.
        line.set_option("host", "srv");
        line.add_target("/a", /*host_alone=*/false);
        line.apply_host_and_port();
        line.apply_to_command(command);
        return command;
    }

    static Node node_of(const Command& command) {
        Node node;
        // The node is a new one each time, so nothing from an earlier copy can show through.
        kiv::_spi::copy_properties_to_point(command, node);
        return node;
    }

    Node configured(std::string_view lines, std::initializer_list<const char*> options = {}) {
        return node_of(configured_command(lines, options));
    }

    /// Whether a line may name the key; those that no line may are set through the command.
    static bool accepted(std::string_view key) {
        const KivCLIRemoveConfigurationProperties config;
        const auto keys = config.keys();
        // The table also holds keys that a file may not use, so a matching name is not enough: the
        // rule of its row counts too.
        return std::ranges::any_of(keys, [&](const _common::prop::ConfigurationKey* known) {
            return key == known->row().name && known->row().rule != _common::prop::Rule::kNotAccepted;
        });
    }

    test::TempDir dir;
};

TEST_F(Settings, EachConfiguredSwitchReachesOnlyItsOwnPlaceInTheEndPoint) {
    // The node that no line has touched gives the expected value for every switch but the flipped
    // one.
    const Node defaults = configured("");
    for (const std::span<const Switch> family : kiv::_spi::kSwitchFamilies) {
        for (const Switch& flipped : family) {
            // The opposite of the default, because setting a switch to the value it already has
            // would prove nothing.
            const bool on = !(defaults.*flipped.get_node)();
            const bool by_line = accepted(flipped.key);
            Command command = configured_command(by_line ? std::string(flipped.key) + (on ? " yes" : " no") : "");
            if (!by_line)
                (command.*flipped.set)(on);
            const Node node = node_of(command);
            for (const std::span<const Switch> others : kiv::_spi::kSwitchFamilies) {
                // Entries are told apart by address, so both loops must refer to the tables
                // themselves. A copied Switch would never equal the flipped one.
                for (const Switch& read : others)
                    EXPECT_EQ((node.*read.get_node)(), &read == &flipped ? on : (defaults.*read.get_node)())
                        << flipped.key << " read as " << read.key;
            }
        }
    }

    EXPECT_FALSE(defaults.get_ignore_unknown_ca());
    EXPECT_TRUE(defaults.get_pubkey_authentication());
    EXPECT_TRUE(defaults.get_udp_transport_pace_control());
    // The session and the WebSocket have separate switches for the same check, and setting the
    // first must not relax the second.
    EXPECT_TRUE(configured("IgnoreUnknownCA yes\n").get_ignore_unknown_ca());
    EXPECT_FALSE(configured("IgnoreUnknownCA yes\n").get_wss_ignore_unknown_ca());
}

TEST_F(Settings, OneOptionSkipsEveryCheckOfTheWebSocketsCertificateAndNoneOfTheSessions) {
    const Node node = configured("", {"wss", "wss-no-check-certificate"});
    // A switch that is on means that its check is skipped. The one option has to turn on the whole
    // WebSocket family and leave the family of the session off.
    for (const Switch& check : kiv::_spi::kWebSocketCertificateChecks)
        EXPECT_TRUE((node.*check.get_node)()) << check.key;
    for (const Switch& check : kiv::_spi::kCertificateChecks)
        EXPECT_FALSE((node.*check.get_node)()) << check.key;
    EXPECT_TRUE(node.get_wss_ignore_revocation());
}

TEST_F(Settings, EachConfiguredTextReachesItsOwnPlaceInTheEndPointAndAnAbsentOneOnlyItsDefaultPath) {
    std::string lines;
    // Each value contains its own key, so a text that lands in another setting's place is
    // recognised by its content.
    for (const kiv::_spi::Text& setting : kiv::_spi::kTexts)
        lines += std::string(setting.key) + " /given-" + std::string(setting.key) + "\n";
    const Node node = configured(lines);
    for (const kiv::_spi::Text& setting : kiv::_spi::kTexts)
        EXPECT_EQ((node.*setting.get_node)(), "/given-" + std::string(setting.key));

    const Node defaults = configured("");
    // Only the end is compared, as the part before it may depend on where the program is
    // installed.
    EXPECT_THAT(defaults.get_private_key_search_dir(), testing::EndsWith("/etc/kiv/keys"));
    EXPECT_EQ(defaults.get_wss_options(), "");
    EXPECT_EQ(configured("WSSCipherList HIGH\n").get_wss_cipher_list(), "HIGH");
}

TEST_F(Settings, EachAmountReachesItsOwnPlaceInTheEndPointInTheUnitOfEachLayer) {
    Command command;
    // The amounts get 1, 2, 3 and so on in table order, so no two settings share a value.
    std::uint64_t configured = 1;
    for (const Amount& setting : kiv::_spi::kAmounts)
        setting.set(command, configured++);
    Node node;
    kiv::_spi::copy_properties_to_point(command, node);

    // Counting starts again to meet the same numbers in the same order.
    configured = 1;
    for (const Amount& setting : kiv::_spi::kAmounts) {
        // Rates are set in bytes and read in bits: if the third amount is a rate, it is set to 3
        // and read as 24. Other units come back unchanged.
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
    // The line is held as 125000000 bytes and multiplied by 8 on its way to the node.
    EXPECT_EQ(node.get_max_send_rate(), 1'000'000'000);
    EXPECT_EQ(node.get_max_receive_rate(), 10'000'000'000);
    EXPECT_EQ(node.get_max_buffer_size(), 1U << 30);
    EXPECT_EQ(node.get_max_send_file_size(), Node::kNoLimit);
    // -1 was read as 4294967295, which the node lowers to 2147483647.
    EXPECT_EQ(node.get_file_lock_retries(), std::uint32_t{INT32_MAX});
    EXPECT_EQ(node.get_file_lock_retry_interval(), 3U);
    EXPECT_EQ(node.get_transport_timeout(), 0U);
    EXPECT_EQ(node.get_udp_transport_target_throughput(), 1'250'000'000U);

    Command command;
    // A negative timeout set through the command becomes 0, the same as the configured 0 above.
    command.set_transport_timeout(-5);
    command.set_max_send_rate(kiv::kNoLimit);
    command.set_max_buffer_size(kiv::kNoLimit);
    Node from_api;
    kiv::_spi::copy_properties_to_point(command, from_api);
    EXPECT_EQ(from_api.get_transport_timeout(), 0U);
    // No limit must stay a marker and not be multiplied by 8 like an ordinary rate. For the buffer
    // size it turns into the largest unsigned value.
    EXPECT_EQ(from_api.get_max_send_rate(), Node::kNoLimit);
    EXPECT_EQ(from_api.get_max_buffer_size(), std::numeric_limits<std::uint64_t>::max());
}

}  // namespace
}  // namespace _kiv::_cli::kdel
