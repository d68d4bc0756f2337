#include "cli/kdel/remove_options.h"

#include <cinttypes>
#include <cstdio>

#include "product/services/address_utility.h"

namespace _kiv::_cli::kdel {
namespace {

using _common::prop::KivCLINoDiskIOProperty;
using _common::prop::Option;
using _common::prop::OptionSyntax;
using Options = KivCLIRemoveCommandProperties;
using transport::KivtUtility;

/// The host as it is given, or the IPv6 address inside brackets, as a target writes it.
std::string host_of(std::string_view text) {
    const auto parsed =
        KivtUtility::parse_inet6_addr(text, KivtUtility::kNoSeparator, KivtUtility::Brackets::kRequired);
    return std::string(parsed && parsed->rest.empty() ? parsed->address : text);
}

}  // namespace

std::span<const Option<Options>> KivCLIRemoveCommandProperties::own_options() {
    using enum OptionSyntax::Kind;
    using Text = std::string_view;
    // clang-format off
    static constexpr Option<Options> kTable[] = {
        {{"force", kSwitch, 'f'},            [](Options& o, Text) { o.force_ = true; }},
        {{"recursive", kSwitch, 'R'},        [](Options& o, Text) { o.recursive_ = true; }},
        {{"dir", kSwitch, 'd'},              [](Options& o, Text) { o.dir_ = true; }},
        {{"-i", kSwitch, 'i'},               [](Options& o, Text) { o.prompt_every_ = true; }},
        {{"-I", kSwitch, 'I'},               [](Options& o, Text) { o.prompt_once_ = true; }},
        {{"host", kValue, 0, "remotehost"},  [](Options& o, Text v) { o.host_ = host_of(v); }},
        {{"port", kValue, 0, "remoteport"},  [](Options& o, Text v) { o.port_ = _common::prop::parse::port(v); }},
        {{"no-diskio", kValue, 'n', "nodiskio"},
            [](Options& o, Text v) { o.no_diskio_ = KivCLINoDiskIOProperty::from_text("no-diskio", v); }},
    };
    // clang-format on
    return kTable;
}

std::vector<OptionSyntax> KivCLIRemoveCommandProperties::option_syntax() {
    std::vector<OptionSyntax> syntax;
    for (const auto& option : own_options())
        syntax.push_back(option.syntax);
    for (const auto& option : common_options()) {
        if (option.syntax.kind != OptionSyntax::kValueByNameOnly)
            syntax.push_back(option.syntax);
    }
    return syntax;
}

void KivCLIRemoveCommandProperties::set_option(std::string_view name, const char* value) {
    if (!KivCLIClientCommandProperties::set_option(name, value) && !apply_option(own_options(), *this, name, value))
        throw zelt::_rt::ZeltIllegalArgumentException(kSource);
}

void KivCLIRemoveCommandProperties::add_target(std::string_view word, bool host_alone) {
    targets_.add(word, {.default_port = get_default_port(), .host_alone = host_alone});
    if (targets_.size() == 1 && !get_first_target().get_user().empty())
        set_option("user", get_first_target().get_user().c_str());
}

void KivCLIRemoveCommandProperties::apply_host_and_port() {
    if (!has_host_value())
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    targets_.set_remote_all(*host_, get_port(), /*colon_required=*/false);
}

void KivCLIRemoveCommandProperties::print() const {
    std::puts("Command parameters");
    if (is_config_test()) {
        std::printf(" force      : %s\n", state_text(force_));
        std::printf(" recursive      : %s\n", state_text(recursive_));
        std::printf(" dir      : %s\n", state_text(dir_));
        std::printf(" prompt_every      : %s\n", state_text(prompt_every_));
        std::printf(" prompt_once      : %s\n", state_text(prompt_once_));
        std::printf(" no-diskio      : %s (%u, %" PRIu64 ")\n", state_text(has_no_diskio()), get_no_diskio_file_count(),
                    get_no_diskio_file_size());
        print_optional(" host     : ", host_);
        print_optional(" port     : ", port_ ? std::optional(std::to_string(*port_)) : std::nullopt);
    }
    print_common();
}

}  // namespace _kiv::_cli::kdel
