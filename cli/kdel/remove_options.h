#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/options.h"
#include "cli/path_list.h"

namespace kiv::command {
class KivRemoveCommandProperties;
}

namespace _kiv::_cli::kdel {

/// The command line of `kdel`: the common options, its own, and the targets.
class KivCLIRemoveCommandProperties final : public _common::prop::KivCLIClientCommandProperties {
public:
    static constexpr char kSource[] = "_kiv::_cli::kdel::KivCLIRemoveCommandProperties";

    KivCLIRemoveCommandProperties() : KivCLIClientCommandProperties(/*option_flags=*/0) {}

    /// Every option that its command line may hold.
    static std::vector<_common::prop::OptionSyntax> option_syntax();
    /// Throws for an unknown name and for a refused value.
    void set_option(std::string_view name, const char* value);

    /// A user that the first target names replaces `--user`.
    void add_target(std::string_view word, bool host_alone);
    void apply_first_target_remote() { targets_.apply_first_remote(); }
    void apply_host_and_port();
    std::size_t get_target_count() const noexcept { return targets_.size(); }
    const _common::TargetFilePath& get_first_target() const { return targets_.get_first(); }

    bool is_force() const noexcept { return force_; }
    bool is_recursive() const noexcept { return recursive_; }
    bool is_dir() const noexcept { return dir_; }
    bool is_prompt_every() const noexcept { return prompt_every_; }
    bool is_prompt_once() const noexcept { return prompt_once_; }

    bool has_no_diskio() const noexcept { return no_diskio_.has_value(); }
    std::uint32_t get_no_diskio_file_count() const { return no_diskio_ ? no_diskio_->get_number_of_files() : 0; }
    std::uint64_t get_no_diskio_file_size() const { return no_diskio_ ? no_diskio_->get_file_size() : 0; }

    bool has_host_value() const noexcept { return host_ && !host_->empty(); }
    std::uint16_t get_port() const noexcept { return port_.value_or(get_default_port()); }

    void print() const override;
    /// Throws `ZeltIllegalArgumentException`, with a message for the user, when there is nothing remote to remove.
    void apply_to_command(kiv::command::KivRemoveCommandProperties& request) const;

private:
    static std::span<const _common::prop::Option<KivCLIRemoveCommandProperties>> own_options();

    void apply_targets(kiv::command::KivRemoveCommandProperties& request) const;

    bool force_ = false;
    bool recursive_ = false;
    bool dir_ = false;
    bool prompt_every_ = false;
    bool prompt_once_ = false;
    std::optional<_common::prop::KivCLINoDiskIOProperty> no_diskio_;
    std::optional<std::string> host_;
    std::optional<std::uint16_t> port_;
    _common::KivUnicastPathList targets_{_common::KivUnicastPathList::Users::kOnFirstOnly};
};

}  // namespace _kiv::_cli::kdel
