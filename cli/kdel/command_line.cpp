#include "cli/kdel/command_line.h"

#include <getopt.h>

#include <algorithm>
#include <vector>

#include "cli/kdel/failure.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::kdel {
namespace {

using _common::prop::OptionSyntax;
using zelt::_rt::format_text;
using zelt::_rt::ZeltException;

/// The options as `getopt_long` wants them. Each has a code of its own, or an abbreviation of two of them would pass
/// for the first: `--p=22` would be a password.
class OptionTable {
public:
    OptionTable() {
        for (const OptionSyntax& each : syntax_) {
            const bool has_value = each.kind == OptionSyntax::kValue;
            if (each.letter)
                short_options_ += has_value ? std::string{each.letter, ':'} : std::string{each.letter};
            for (const char* name : {each.name, each.older_name}) {
                if (name && *name != '-')
                    long_options_.push_back(
                        {name, has_value ? required_argument : no_argument, nullptr, code_of(each)});
            }
        }
        long_options_.emplace_back();
    }

    const char* short_options() const noexcept { return short_options_.c_str(); }
    const option* long_options() const noexcept { return long_options_.data(); }

    /// Null for the code by which `getopt_long` says that it has complained.
    const OptionSyntax* find(int code) const {
        const auto found = std::ranges::find(syntax_, code, [&](const OptionSyntax& each) { return code_of(each); });
        return found == syntax_.end() ? nullptr : &*found;
    }

private:
    int code_of(const OptionSyntax& each) const noexcept {
        constexpr int kBeyondLetters = 256;
        return each.letter ? each.letter : kBeyondLetters + static_cast<int>(&each - syntax_.data());
    }

    const std::vector<OptionSyntax> syntax_ = KivCLIRemoveCommandProperties::option_syntax();
    std::string short_options_;
    std::vector<option> long_options_;
};

}  // namespace

std::span<char*> parse_options(int argc, char** argv, KivCLIRemoveCommandProperties& options) {
    const OptionTable table;
    for (;;) {
        int long_index = -1;
        const int code = getopt_long(argc, argv, table.short_options(), table.long_options(), &long_index);
        if (code == -1)
            return {argv + std::min(optind, argc), argv + argc};

        const OptionSyntax* given = table.find(code);
        if (!given)
            throw Failure{ExitStatus::kCommandLineError};
        try {
            options.set_option(given->name, optarg);
        } catch (const ZeltException& refusal) {
            const char* written = long_index < 0 ? given->name : table.long_options()[long_index].name;
            std::string complaint = format_text("%s: %s -- %s", argv[0], "The value of an argument is invalid",
                                                code == 'n' ? "-n or --nodiskio" : written);
            // The option's own reason, where it gives one.
            if (!refusal.get_message().empty())
                complaint.append("\n").append(refusal.get_message());
            throw Failure{ExitStatus::kCommandLineError, std::move(complaint)};
        }
    }
}

void parse_targets(std::span<char* const> words, KivCLIRemoveCommandProperties& options) {
    for (const char* word : words) {
        try {
            options.add_target(word, /*host_alone=*/!options.has_host_value());
        } catch (const zelt::_rt::ZeltIllegalArgumentException& refusal) {
            throw Failure{ExitStatus::kCommandLineError,
                          format_text("Invalid destination path : '%s'\n%s", word, refusal.get_message().c_str())};
        }
    }
    if (options.is_config_test())
        return;

    if (options.get_target_count() == 0)
        throw Failure{ExitStatus::kCommandLineError, "No path was specified."};
    try {
        if (options.get_first_target().is_remote())
            options.apply_first_target_remote();
        if (options.has_host_value())
            options.apply_host_and_port();
    } catch (const ZeltException& failure) {
        const std::string& reason = failure.get_message();
        throw Failure{ExitStatus::kCommandLineError, format_text("Applying host and port was failed. %s",
                                                                 reason.empty() ? failure.what() : reason.c_str())};
    }
}

}  // namespace _kiv::_cli::kdel
