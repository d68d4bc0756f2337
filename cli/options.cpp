#include "cli/options.h"

#include <cinttypes>
#include <cstdio>

#include "cli/config/configuration.h"
#include "engines/ws/proxy/choice.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::_common::prop {
namespace {

using zelt::_rt::format_text;
using zelt::_rt::ZeltIllegalArgumentException;
using Options = KivCLIClientCommandProperties;

constexpr std::uint16_t kTcpPort = 874;
constexpr std::uint16_t kUdpPort = 884;
constexpr std::uint16_t kWsPort = 80;
constexpr std::uint16_t kWssPort = 443;

std::int32_t number_between(std::string_view text, std::int32_t least, std::int32_t most) {
    const std::int64_t number = parse::int64(text);
    if (number < least || number > most)
        throw ZeltIllegalArgumentException(Options::kSource);
    return static_cast<std::int32_t>(number);
}

/// A proxy of another kind, or one that is not written as a proxy, is a mistake on the command line rather than a
/// failure to connect. Empty, it leaves the choice to the environment.
std::string checked_proxy(std::string_view text) {
    if (std::string fault = ws::proxy_text_fault(text); !text.empty() && !fault.empty())
        throw ZeltIllegalArgumentException(Options::kSource, fault + ".");
    return std::string(text);
}

/// A proxy may be written with `user:password@` before its host.
std::string without_credentials(const std::string& proxy) {
    return proxy.substr(proxy.rfind('@') + 1);
}

}  // namespace

std::span<const Option<Options>> KivCLIClientCommandProperties::common_options() {
    using enum OptionSyntax::Kind;
    using Xarn = KivCLIXarnProperty;
    using Text = std::string_view;
    // clang-format off
    static constexpr Option<Options> kTable[] = {
        {{"version", kSwitch, 'V'},                    [](Options& o, Text) { ++o.version_count_; }},
        {{"help", kSwitch, 'h'},                       [](Options& o, Text) { ++o.help_count_; }},
        {{"config-test", kSwitch, 0, "configtest"},    [](Options& o, Text) { ++o.config_test_count_; }},
        {{"config-file", kValue, 0, "configfile"},     [](Options& o, Text v) { o.config_file_ = v; }},
        {{"config-option", kValue},                    [](Options& o, Text v) { o.config_options_.emplace_back(v); }},
        {{"include-conf-from-cwd", kSwitch},           [](Options& o, Text) { o.include_conf_from_cwd_ = true; }},
        {{"no-earlier-serv-compat", kSwitch},          [](Options& o, Text) { o.no_earlier_serv_compat_ = true; }},
        {{"user", kValue},                             [](Options& o, Text v) { o.user_ = v; }},
        {{"password", kValue},                         [](Options& o, Text v) { o.password_.emplace(v); }},
        {{"log-file", kValue, 0, "logfile"},           [](Options& o, Text v) { o.log_file_ = v; }},
        {{"stat-log-file", kValue, 0, "statlogfile"},  [](Options& o, Text v) { o.stat_log_file_ = v; }},
        {{"kiv-out", kValue},                          [](Options& o, Text v) { o.kiv_out_ = v; }},
        {{"investigation", kSwitch},                   [](Options& o, Text) { o.investigation_ = true; }},
        {{"ws", kSwitch},                              [](Options& o, Text) { o.choose_websocket(/*plain=*/true); }},
        {{"wss", kSwitch},                             [](Options& o, Text) { o.choose_websocket(/*plain=*/false); }},
        {{"wss-no-check-certificate", kSwitch},        [](Options& o, Text) { o.wss_no_check_certificate_ = true; }},
        {{"ws-proxy-direct", kSwitch},                 [](Options& o, Text) { o.ws_proxy_direct_ = true; }},
        {{"ws-proxy", kValue},                         [](Options& o, Text v) { o.ws_proxy_ = checked_proxy(v); }},
        {{"udp", kValue},          [](Options& o, Text v) { o.choose_xarn(Xarn::from_text("udp", v)); }},
        {{"xarn", kSwitch},        [](Options& o, Text) { o.choose_xarn(Xarn("xarn", /*specified=*/true)); }},
        {{"xarn-cong", kValue},    [](Options& o, Text v) { o.tune_xarn(&Xarn::set_cong_control, v); }},
        {{"xarn-mss", kValue},     [](Options& o, Text v) { o.tune_xarn(&Xarn::set_mss, v); }},
        {{"xarn-sndbuf", kValue},  [](Options& o, Text v) { o.tune_xarn(&Xarn::set_sending_buffer_size, v); }},
        {{"xarn-rcvbuf", kValue},  [](Options& o, Text v) { o.tune_xarn(&Xarn::set_receiving_buffer_size, v); }},
        {{"multi-run", kValue},
            [](Options& o, Text v) { o.multi_run_ = KivCLIMultiRunProperty::from_text("multi-run", v); }},
        {{"roc", kValueByNameOnly},
            [](Options& o, Text v) { o.roc_ = KivCLIRemoteOperationCallProperty::from_text("roc", v); }},
        {{"run-time-limit", kValueByNameOnly},
            [](Options& o, Text v) { o.run_time_limit_ = number_between(v, kNotSet, INT32_MAX); }},
        {{"mcd", kValueByNameOnly},
            [](Options& o, Text v) { o.mcd_ = number_between(v, 1, UINT16_MAX); }},
    };
    // clang-format on
    return kTable;
}

bool KivCLIClientCommandProperties::set_option(std::string_view name, const char* value) {
    return apply_option(common_options(), *this, name, value);
}

void KivCLIClientCommandProperties::choose_xarn(KivCLIXarnProperty xarn) {
    if (xarn_)
        throw ZeltIllegalArgumentException(kSource, "Xarn transport options already specified by --udp or --xarn.");
    xarn_ = std::move(xarn);
}

void KivCLIClientCommandProperties::tune_xarn(void (KivCLIXarnProperty::*set)(std::string_view),
                                              std::string_view value) {
    KivCLIXarnProperty tuned = xarn_.value_or(KivCLIXarnProperty("xarn", /*specified=*/true));
    if (tuned.has_port())
        throw ZeltIllegalArgumentException(kSource, "Xarn transport options already specified by --udp.");
    (tuned.*set)(value);
    xarn_ = std::move(tuned);
}

void KivCLIClientCommandProperties::choose_websocket(bool plain) noexcept {
    websocket_ = true;
    websocket_plain_ = plain;
}

void KivCLIClientCommandProperties::apply_config_options(KivCLIClientConfigurationProperties& configuration) const {
    for (const std::string& text : config_options_)
        configuration.apply_config_option(text);
}

std::uint16_t KivCLIClientCommandProperties::get_default_port() const noexcept {
    if (xarn_)
        return xarn_->has_port() ? kUdpPort : KivCLIXarnProperty::kDefaultPort;
    if (websocket_)
        return websocket_plain_ ? kWsPort : kWssPort;
    return kTcpPort;
}

void KivCLIClientCommandProperties::print_optional(const char* label, const std::optional<std::string>& value,
                                                   const char* tail) {
    std::printf("%s%s%s\n", label, state_text(value.has_value()), value ? (" [" + *value + "]" + tail).c_str() : "");
}

void KivCLIClientCommandProperties::print_common() const {
    if (config_test_count_ < 1)
        return;
    print_optional(" user           : ", user_);
    std::printf(" password       : %s\n", state_text(password_.has_value()));
    std::printf(" version        : %s\n", state_text(is_version()));
    std::printf(" help           : %s\n", state_text(is_help()));

    if (config_test_count_ >= 2)
        print_transport();
    if (shows_mcd())
        print_mcd();
    if (config_test_count_ >= 2)
        print_files();
    if (config_test_count_ >= 3) {
        std::printf(" include-conf-from-cwd      : %s\n", state_text(include_conf_from_cwd_));
        std::printf(" no-earlier-serv-compat     : %s\n", state_text(no_earlier_serv_compat_));
    }
}

void KivCLIClientCommandProperties::print_transport() const {
    const char* const not_chosen = xarn_ || websocket_ ? "disable" : "disable (TCP used)";
    if (xarn_) {
        const std::string tuning =
            format_text("cong_mode=%s, mss=%d, sndbuf=%" PRId64 ", rcvbuf=%" PRId64,
                        xarn_->has_cong_control() ? xarn_->get_cong_control().c_str() : "default", xarn_->get_mss(),
                        xarn_->get_sending_buffer_size(), xarn_->get_receiving_buffer_size());
        if (xarn_->has_port())
            std::printf(" udp            : enable (xarn[port=%u, %s])\n", xarn_->get_port(), tuning.c_str());
        else
            std::printf(" xarn            : enable (%s)\n", tuning.c_str());
    } else {
        std::printf(" xarn            : %s\n", not_chosen);
    }

    if (websocket_ && !xarn_)
        std::printf(" ws        : enable (secure=%s)\n", websocket_plain_ ? "no" : "yes");
    else
        std::printf(" ws        : %s\n", not_chosen);
    std::printf(" ws-proxy-direct : %s\n", state_text(ws_proxy_direct_));
    std::printf(" ws-proxy        : %s\n",
                ws_proxy_ && !ws_proxy_->empty() ? without_credentials(*ws_proxy_).c_str() : "-");
    std::printf(" wss-no-check-certificate : %s\n", state_text(wss_no_check_certificate_));
}

void KivCLIClientCommandProperties::print_mcd() const {
    std::printf(" mcd : %s\n", mcd_ == kNotSet ? "-" : std::to_string(mcd_).c_str());
}

void KivCLIClientCommandProperties::print_files() const {
    std::printf(" config-test      : %s\n", state_text(is_config_test()));
    print_optional(" config-file     : ", config_file_, " ");
    print_optional(" log-file        : ", log_file_, " ");
    print_optional(" stat-log-file        : ", stat_log_file_, " ");
    std::printf(" kiv-out           : %s\n", kiv_out_.empty() ? "- [.kiv.out]" : kiv_out_.c_str());

    std::optional<std::string> multi_run;
    if (multi_run_)
        multi_run = (multi_run_->get_record_path().empty() ? "default" : multi_run_->get_record_path()) + ", " +
                    multi_run_->get_output_switch();
    print_optional(" multi-run        : ", multi_run);
}

}  // namespace _kiv::_cli::_common::prop
