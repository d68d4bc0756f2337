#include "api/spi/settings.h"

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

using kiv::_spi::Switch;
using Command = kiv::command::KivRemoveCommandProperties;
using Node = node::KivnInitiatorRemoveProperties;

/// What the end point is built from, after the configuration and then the command line have had their say.
class Settings : public testing::Test {
protected:
    Node configured(std::string_view lines, std::initializer_list<const char*> options = {}) {
        KivCLIRemoveConfigurationProperties config;
        config.load(dir.write("kdel.conf", lines), {.must_exist = true});
        config.validate();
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

}  // namespace
}  // namespace _kiv::_cli::kdel
