#include "cli/target_path.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>

#include "cli/prop/primitives.h"
#include "product/services/address_utility.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::_common {
namespace {

using transport::KivtUtility;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "TargetFilePath";
constexpr std::string_view kLocalSpecifier = "LOCAL:";
constexpr auto kNowhere = std::string_view::npos;
constexpr std::size_t kMaxPortDigits = 5;

bool is_digit(char c) {
    return c >= '0' && c <= '9';
}

bool is_letter(char c) {
    return zelt::_rt::to_lower(c) != zelt::_rt::to_upper(c);
}

std::string_view before_colon(std::string_view text) {
    return text.substr(0, text.find(':'));
}

std::string_view after_colon(std::string_view text) {
    return text.substr(std::min(before_colon(text).size() + 1, text.size()));
}

// Any later "@" is part of the path: `srv:/mail/bob@example.com` must not reach for example.com.
bool names_a_user(std::string_view text) {
    return text.find('@') < text.find_first_of(":/");
}

}  // namespace

TargetFilePath::TargetFilePath(std::string_view text, TargetSyntax syntax, bool user_allowed) {
    if (text.empty())
        throw ZeltIllegalArgumentException(kSource);

    local_specified_ = zelt::_rt::starts_with_ignore_case(text, kLocalSpecifier);
    remote_specifier_ = text.starts_with(':');
    if (local_specified_ || remote_specifier_)
        text = after_colon(text);
    else if (user_allowed && names_a_user(text))
        take_user_and_host(text);
    else
        take_host(text, syntax.host_alone);

    if (is_remote())
        take_port(text, syntax.default_port);
    path_ = text;
}

void TargetFilePath::take_user_and_host(std::string_view& rest) {
    user_ = rest.substr(0, rest.find('@'));
    rest.remove_prefix(user_.size() + 1);
    take_host(rest, /*host_alone=*/true);
    if (!is_remote())
        throw ZeltIllegalArgumentException(kSource, "The path includes a user name, but it dose not have a host name.");
}

void TargetFilePath::take_host(std::string_view& rest, bool host_alone) {
    if (const auto parsed = KivtUtility::parse_inet6_addr(rest, ':', KivtUtility::Brackets::kRequired)) {
        host_ = parsed->address;
        rest = parsed->rest;
        return;
    }
    const std::string_view candidate = before_colon(rest);
    if ((host_alone || candidate != rest) && (is_inet_addr(candidate) || is_host_name(candidate))) {
        host_ = candidate;
        rest = after_colon(rest);
    }
}

void TargetFilePath::take_port(std::string_view& rest, std::uint16_t default_port) {
    port_ = default_port;
    const std::string_view candidate = before_colon(rest);
    if (candidate.size() > kMaxPortDigits || !std::ranges::all_of(candidate, is_digit))
        return;
    if (!candidate.empty())
        port_ = prop::parse::port(candidate);
    rest = after_colon(rest);
}

bool TargetFilePath::is_inet_addr(std::string_view text) noexcept {
    const auto parsed = KivtUtility::parse_inet_addr(text);
    return parsed && parsed->rest.empty();
}

bool TargetFilePath::is_host_name(std::string_view text) noexcept {
    const auto is_allowed = [](char c) { return is_letter(c) || is_digit(c) || c == '-' || c == '_' || c == '.'; };
    if (text.empty() || !std::ranges::all_of(text, is_allowed))
        return false;

    const std::size_t last_dot = text.rfind('.');
    if (last_dot == kNowhere)
        return text.size() > 1 || !is_letter(text.front());  // A single letter is a drive.
    const std::string_view last_label = text.substr(last_dot + 1);
    return last_label.size() >= 2 && std::ranges::all_of(last_label, is_letter);
}

void TargetFilePath::set_remote(const std::string& host, std::uint16_t port, bool colon_required) {
    if (host.empty())
        throw ZeltIllegalArgumentException(kSource);
    if (local_specified_)
        throw ZeltIllegalStateException(
            kSource,
            "The local specifier of 'LOCAL:' is specified, but trying to set a host and a port of remote server.");
    if (is_remote()) {
        // A name with a colon in it is read as a server and a path, which is what the user needs to see.
        if (!zelt::_rt::equals_ignore_case(host_, host) || port_ != port)
            throw ZeltIllegalArgumentException(
                kSource,
                zelt::_rt::format_text("The path %s is on the server %s at port %u, not on %s at port %u.",
                                       path_.c_str(), host_.c_str(), unsigned{port_}, host.c_str(), unsigned{port}));
        return;
    }
    if (colon_required && !remote_specifier_)
        throw ZeltIllegalStateException(kSource, "The remote specifier of ':' is required.");
    host_ = host;
    port_ = port;
}

void TargetFilePath::set_port(std::uint16_t port) {
    if (!is_remote())
        throw ZeltIllegalStateException(kSource, "The path is not remote or dose not include a host name.");
    port_ = port;
}

void TargetFilePath::check_no_user() const {
    if (!user_.empty())
        throw ZeltIllegalArgumentException(kSource, "A path specified after the first one cannot include a user name.");
}

bool TargetFilePath::has_wildcard() const noexcept {
    return path_.find_first_of("*?", path_.rfind('/') + 1) != kNowhere;
}

unsigned TargetFilePath::local_file_type() const noexcept {
    struct stat status {};
    return !is_remote() && stat(path_.c_str(), &status) == 0 ? status.st_mode & S_IFMT : 0;
}

bool TargetFilePath::exists() const noexcept {
    return local_file_type() != 0;
}

bool TargetFilePath::is_directory() const noexcept {
    return local_file_type() == S_IFDIR;
}

bool TargetFilePath::is_regular_file() const noexcept {
    return local_file_type() == S_IFREG;
}

std::string TargetFilePath::to_string() const {
    return is_remote() ? host_ + ':' + std::to_string(port_) + ':' + path_ : path_;
}

void TargetFilePath::print() const {
    std::printf("%s%s%s\n", is_remote() ? "" : "LOCAL:", to_string().c_str(),
                has_wildcard() ? " <include Wildcard>" : "");
}

}  // namespace _kiv::_cli::_common
