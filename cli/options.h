#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "cli/prop/composites.h"
#include "cli/prop/xarn.h"
#include "runtime/core/secret.h"

namespace _kiv::_cli::_common::prop {

class KivCLIClientConfigurationProperties;

/// How an option is written. A name that begins with "-" has no long form.
struct OptionSyntax {
    enum Kind {
        kSwitch,
        kValue,
        kValueByNameOnly,  ///< Other tools of the family have it on their command line.
    };

    bool is_named(std::string_view text) const noexcept { return text == name || (older_name && text == older_name); }

    const char* name;
    Kind kind;
    char letter = '\0';
    const char* older_name = nullptr;
};

/// One row of a table of options.
template <class Options>
struct Option {
    OptionSyntax syntax;
    void (*apply)(Options& options, std::string_view value);
};

/// False when the table has no option of that name.
template <class Options>
bool apply_option(std::span<const Option<Options>> table, Options& options, std::string_view name, const char* value) {
    for (const auto& [syntax, apply] : table) {
        if (!syntax.is_named(name))
            continue;
        if (!value && syntax.kind != OptionSyntax::kSwitch)
            throw zelt::_rt::ZeltNullPointerException(Options::kSource);
        apply(options, value ? value : "");
        return true;
    }
    return false;
}

/// The command-line options that all client tools share. Options are applied in the order given.
class KivCLIClientCommandProperties {
public:
    static constexpr char kSource[] = "_kiv::_cli::_common::prop::KivCLIClientCommandProperties";
    static constexpr std::uint64_t kShowsMcd = std::uint64_t{1} << 63;
    static constexpr std::int32_t kNotSet = -1;

    explicit KivCLIClientCommandProperties(std::uint64_t option_flags) : option_flags_(option_flags) {}
    virtual ~KivCLIClientCommandProperties() = default;

    static std::span<const Option<KivCLIClientCommandProperties>> common_options();
    /// False for a name that is none of them. A refused value throws and leaves the option as it was.
    bool set_option(std::string_view name, const char* value);

    void apply_config_options(KivCLIClientConfigurationProperties& configuration) const;
    /// For `--config-test`; the more often that was given, the more it prints.
    virtual void print() const = 0;

    /// The port of the chosen transport.
    std::uint16_t get_default_port() const noexcept;

    bool has_flags(std::uint64_t mask) const noexcept { return (option_flags_ & mask) == mask; }
    bool shows_mcd() const noexcept { return has_flags(kShowsMcd); }

    bool is_config_test() const noexcept { return config_test_count_ > 0; }
    bool is_help() const noexcept { return help_count_ > 0; }
    bool is_version() const noexcept { return version_count_ > 0; }
    int get_config_test_count() const noexcept { return config_test_count_; }
    int get_help_count() const noexcept { return help_count_; }
    int get_version_count() const noexcept { return version_count_; }

    bool is_investigation() const noexcept { return investigation_; }
    bool is_websocket() const noexcept { return websocket_; }
    bool is_websocket_plain() const noexcept { return websocket_plain_; }
    bool is_wss_no_check_certificate() const noexcept { return wss_no_check_certificate_; }
    bool is_ws_proxy_direct() const noexcept { return ws_proxy_direct_; }
    bool is_include_conf_from_cwd() const noexcept { return include_conf_from_cwd_; }
    bool is_no_earlier_serv_compat() const noexcept { return no_earlier_serv_compat_; }

    /// Empty when not given.
    const std::string& get_kiv_out() const noexcept { return kiv_out_; }
    std::int32_t get_run_time_limit() const noexcept { return run_time_limit_; }
    std::int32_t get_mcd() const noexcept { return mcd_; }

    const std::optional<std::string>& get_user() const noexcept { return user_; }
    const std::optional<zelt::SecretText>& get_password() const noexcept { return password_; }
    const std::optional<std::string>& get_config_file() const noexcept { return config_file_; }
    const std::optional<std::string>& get_log_file() const noexcept { return log_file_; }
    const std::optional<std::string>& get_stat_log_file() const noexcept { return stat_log_file_; }
    const std::optional<std::string>& get_ws_proxy() const noexcept { return ws_proxy_; }
    const std::optional<KivCLIXarnProperty>& get_xarn() const noexcept { return xarn_; }
    const std::optional<KivCLIMultiRunProperty>& get_multi_run() const noexcept { return multi_run_; }
    const std::optional<KivCLIRemoteOperationCallProperty>& get_roc() const noexcept { return roc_; }

protected:
    void print_common() const;

    static const char* state_text(bool enabled) noexcept { return enabled ? "enable" : "disable"; }
    /// The label, "enable" or "disable", and the value in brackets when there is one.
    static void print_optional(const char* label, const std::optional<std::string>& value, const char* tail = "");

private:
    void choose_xarn(KivCLIXarnProperty xarn);
    void tune_xarn(void (KivCLIXarnProperty::*set)(std::string_view), std::string_view value);
    void choose_websocket(bool plain) noexcept;

    void print_transport() const;
    void print_mcd() const;
    void print_files() const;

    std::uint64_t option_flags_;
    int config_test_count_ = 0;
    int help_count_ = 0;
    int version_count_ = 0;
    bool investigation_ = false;
    bool websocket_ = false;
    bool websocket_plain_ = false;
    bool wss_no_check_certificate_ = false;
    bool ws_proxy_direct_ = false;
    bool include_conf_from_cwd_ = false;
    bool no_earlier_serv_compat_ = false;
    std::string kiv_out_;
    std::int32_t run_time_limit_ = kNotSet;
    std::int32_t mcd_ = kNotSet;
    std::optional<std::string> user_;
    std::optional<zelt::SecretText> password_;
    std::optional<std::string> config_file_;
    std::optional<std::string> log_file_;
    std::optional<std::string> stat_log_file_;
    std::optional<std::string> ws_proxy_;
    std::optional<KivCLIXarnProperty> xarn_;
    std::optional<KivCLIMultiRunProperty> multi_run_;
    std::optional<KivCLIRemoteOperationCallProperty> roc_;
    std::vector<std::string> config_options_;
};

}  // namespace _kiv::_cli::_common::prop
