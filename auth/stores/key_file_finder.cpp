#include "auth/stores/key_file_finder.h"

#include <algorithm>

#include "auth/stores/key_resolver.h"
#include "runtime/core/printable.h"
#include "runtime/core/std/log.h"
#include "runtime/core/std/users.h"
#include "runtime/core/strings.h"
#include "runtime/core/system.h"

namespace _kiv::auth {

using driver::remove::interaction::printable;
using zelt::_rt::equals_ignore_case;
using zelt::_rt::zelt_replace_all;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using zelt::_rt::ZeltStdException;

namespace {

constexpr char kSource[] = "_kiv::auth::KivsaKeyFileFinder";
constexpr std::size_t kMaxResolverArguments = 8;

using PrefixMatch = KivsaKeyFileFinderFileListFilter::PrefixMatch;

/// The name comes from a peer who has proved nothing yet, and goes into paths and argument vectors.
bool is_harmless_user_name(std::string_view name) {
    const auto is_forbidden = [](unsigned char c) { return c == '/' || c < ' ' || c == '\x7f'; };
    return name != "." && name != ".." && !name.starts_with('-') && std::ranges::none_of(name, is_forbidden);
}

}  // namespace

bool KivsaKeyFileFinderFileListFilter::accept(const _rt::KivFile& /*directory*/, const std::string& name) {
    const bool exact = match_ == PrefixMatch::kExact;
    if (prefix_.empty())
        return !exact && zelt::_rt::to_lower(name).ends_with(zelt::_rt::to_lower(suffix_));
    if (exact ? !name.starts_with(prefix_) : !zelt::_rt::starts_with_ignore_case(name, prefix_))
        return false;

    const std::string_view rest = std::string_view(name).substr(prefix_.size());
    if (suffix_.empty())
        return !exact || rest.empty();
    return equals_ignore_case(rest, suffix_.starts_with('.') ? suffix_ : "." + suffix_);
}

std::unique_ptr<KivsaKeyFileFinder> KivsaKeyFileFinder::create_for_private_keys(KeyPlaces places, std::string user_name,
                                                                                zelt::SecretText pass_phrase,
                                                                                std::string remote_user) {
    return std::make_unique<KivsaKeyFileFinder>(Search{.mode = Mode::kPrivateKeys,
                                                       .places = std::move(places),
                                                       .user_name = std::move(user_name),
                                                       .pass_phrase = std::move(pass_phrase),
                                                       .remote_user = std::move(remote_user)});
}

std::unique_ptr<KivsaKeyFileFinder> KivsaKeyFileFinder::create_for_authorized_keys(KeyPlaces places,
                                                                                   KeyResolver resolver,
                                                                                   std::string user_name, uid_t uid,
                                                                                   std::string home_directory) {
    return std::make_unique<KivsaKeyFileFinder>(Search{.mode = Mode::kAuthorizedKeys,
                                                       .places = std::move(places),
                                                       .resolver = std::move(resolver),
                                                       .user_name = std::move(user_name),
                                                       .uid = uid,
                                                       .home_directory = std::move(home_directory)});
}

KivsaKeyFileFinder::KivsaKeyFileFinder(Search search)
    : search_(std::move(search)),
      filter_(search_.user_name, search_.places.suffix,
              search_.mode == Mode::kAuthorizedKeys ? PrefixMatch::kExact : PrefixMatch::kLoose),
      listing_(search_.places.directory) {
    if (search_.mode == Mode::kPrivateKeys && search_.uid != kNoUid)
        throw ZeltIllegalArgumentException(kSource);
    if (search_.mode == Mode::kAuthorizedKeys && !is_harmless_user_name(search_.user_name))
        throw ZeltIllegalArgumentException(kSource, "The user name is not acceptable.");
    listing_.list_filtered(&filter_);
}

bool KivsaKeyFileFinder::has_next() {
    if (!current_ && !directory_exhausted_)
        current_ = load_from_key_dir();
    if (!current_ && !key_file_tried_)
        current_ = load_from_key_file();
    if (!current_ && !resolver_run_ && !search_.resolver.command.empty())
        current_ = load_by_key_resolver();
    return current_ != nullptr;
}

std::unique_ptr<KivsaKeyFileFinder::KeyFile> KivsaKeyFileFinder::next() {
    return has_next() ? std::move(current_) : nullptr;
}

std::unique_ptr<KivsaKeyFileFinder::KeyFile> KivsaKeyFileFinder::load_from_key_dir() {
    zelt_log_debug(kSource, "load_from_key_dir %s ...", search_.places.directory.c_str());
    if (search_.places.directory.empty()) {
        zelt_log_debug(kSource, "load_from_key_dir skipped [path_empty].");
        return nullptr;
    }

    const auto entry = listing_.next();
    if (!entry) {
        directory_exhausted_ = true;
        zelt_log_debug(kSource, "load_from_key_dir done (finished).");
        return nullptr;
    }
    auto file = KeyFile::create(entry->get_path(), search_.pass_phrase);
    zelt_log_debug(kSource, "load_from_key_dir done (path=%s).", printable(file->get_path()).c_str());
    return file;
}

std::unique_ptr<KivsaKeyFileFinder::KeyFile> KivsaKeyFileFinder::load_from_key_file() {
    zelt_log_debug(kSource, "load_from_key_file %s ...", search_.places.file.c_str());
    if (search_.places.file.empty()) {
        zelt_log_debug(kSource, "load_from_key_file skipped [path_empty].");
        return nullptr;
    }

    setup_home_dir();
    const std::string pattern = expand_tilde(search_.places.file);
    const std::string path = expand_relative_or_check_absolute(
        search_.mode == Mode::kAuthorizedKeys
            ? expand_authorized_keys_tokens("expand_authorized_keys_file_tokens", pattern)
            : expand_private_key_file_tokens(pattern));

    key_file_tried_ = true;
    std::unique_ptr<KeyFile> file;
    try {
        file = KeyFile::create(path, search_.pass_phrase);
    } catch (const ZeltStdException&) {
        zelt_log_debug(kSource, "load_from_key_file skipped [cannot_create_file].");
        report_skipped_key_file(path, "cannot be read");
        return nullptr;
    }
    if (!file->exists()) {
        zelt_log_debug(kSource, "load_from_key_file skipped [file_not_found].");
        report_skipped_key_file(path, "is not found");
        return nullptr;
    }
    zelt_log_debug(kSource, "load_from_key_file done (path=%s).", printable(path).c_str());
    return file;
}

std::unique_ptr<KivsaKeyFileFinder::KeyFile> KivsaKeyFileFinder::load_by_key_resolver() {
    const KeyResolver& resolver = search_.resolver;
    if (resolver.user.empty())
        throw ZeltIllegalStateException(kSource);
    std::vector<std::string> command_line = resolver_command_line();

    resolver_run_ = true;
    zelt_log_debug(kSource, "load_by_key_resolver %s args=%s ...", resolver.command.c_str(),
                   resolver.arguments.c_str());
    auto output = run_key_resolver(std::move(command_line), resolver.user);
    zelt_log_debug(kSource, "load_by_key_resolver done.");
    return output ? KeyFile::create(std::move(*output)) : nullptr;
}

void KivsaKeyFileFinder::report_skipped_key_file(const std::string& path, const char* reason) const {
    if (search_.mode == Mode::kPrivateKeys && search_.places.file != kDefaultPrivateKeyFile)
        zelt_log_info(kSource, "The private key file %s %s, and is skipped.", printable(path).c_str(), reason);
}

void KivsaKeyFileFinder::setup_home_dir() {
    if (search_.home_directory.empty())
        search_.home_directory = zelt::_rt::ZeltSystem::get_home_directory();
    if (search_.home_directory.empty()) {
        zelt_log_debug(kSource, "setup_home_dir aborted [xxx_exception, home_empty].");
        throw ZeltIllegalStateException(kSource);
    }
}

std::string KivsaKeyFileFinder::expand_tilde(const std::string& path) const {
    zelt_log_debug(kSource, "expand_tilde %s home_dir=%s ...", path.c_str(), search_.home_directory.c_str());
    if (!path.starts_with('~')) {
        zelt_log_debug(kSource, "expand_tilde skipped [no_tilde].");
        return path;
    }
    std::string expanded = search_.home_directory + path.substr(1);
    zelt_log_debug(kSource, "expand_tilde done (%s).", printable(expanded).c_str());
    return expanded;
}

std::string KivsaKeyFileFinder::expand_authorized_keys_tokens(const char* step, std::string text) const {
    // The user's name may be the one that a client claims.
    zelt_log_debug(kSource, "%s %s user=%s uid=%d home_dir=%s ...", step, text.c_str(),
                   printable(search_.user_name).c_str(), static_cast<int>(search_.uid), search_.home_directory.c_str());
    if (search_.user_name.empty()) {
        zelt_log_debug(kSource, "%s aborted [illegal_arg_exception, some_arg_empty].", step);
        throw ZeltIllegalArgumentException(kSource);
    }

    zelt_replace_all(text, "%h", search_.home_directory);
    zelt_replace_all(text, "%U", std::to_string(search_.uid));
    zelt_replace_all(text, "%u", search_.user_name);
    zelt_replace_all(text, "%%", "%");
    zelt_log_debug(kSource, "%s done (%s).", step, printable(text).c_str());
    return text;
}

std::string KivsaKeyFileFinder::expand_private_key_file_tokens(std::string path) const {
    zelt_log_debug(kSource, "expand_private_key_file_tokens %s user=%s home_dir=%s remote_user=%s ...",
                   printable(path).c_str(), printable(search_.user_name).c_str(),
                   printable(search_.home_directory).c_str(), printable(search_.remote_user).c_str());
    if (search_.user_name.empty() || search_.remote_user.empty()) {
        zelt_log_debug(kSource, "expand_private_key_file_tokens aborted [illegal_arg_exception, some_arg_empty].");
        throw ZeltIllegalArgumentException(kSource);
    }

    zelt_replace_all(path, "%d", search_.home_directory);
    if (const auto ids = zelt_get_uid_gid_by_name(search_.user_name))
        zelt_replace_all(path, "%i", std::to_string(ids->uid));
    else
        report_exception(kSource, ZeltStdException(kSource, zelt::_rt::ErrorCode{ids.failed ? EIO : ENOENT}));
    zelt_replace_all(path, "%r", search_.remote_user);
    zelt_replace_all(path, "%u", search_.user_name);
    zelt_replace_all(path, "%%", "%");
    zelt_log_debug(kSource, "expand_private_key_file_tokens done (%s).", printable(path).c_str());
    return path;
}

std::string KivsaKeyFileFinder::expand_relative_or_check_absolute(std::string path) const {
    zelt_log_debug(kSource, "expand_relative_or_check_absolute %s home_dir=%s ...", printable(path).c_str(),
                   search_.home_directory.c_str());
    if (_rt::KivFile(path).is_relative()) {
        if (search_.mode == Mode::kPrivateKeys) {
            zelt_log_debug(kSource, "expand_relative_or_check_absolute aborted [illegal_arg_exception].");
            // The run ends here, and the user must learn which setting to mend.
            throw ZeltIllegalArgumentException(
                kSource, "The private key file " + search_.places.file + " must be absolute or begin with ~.");
        }
        path = _rt::KivFile(search_.home_directory, path).get_path();
        zelt_log_debug(kSource, "expand_relative_or_check_absolute relative_expanded (%s).", printable(path).c_str());
    }
    zelt_log_debug(kSource, "expand_relative_or_check_absolute done.");
    return path;
}

std::vector<std::string> KivsaKeyFileFinder::resolver_command_line() {
    const KeyResolver& resolver = search_.resolver;
    if (resolver.arguments.empty())
        return {resolver.command, search_.user_name};

    // Splitting comes first, so that a blank in a name makes no new argument.
    setup_home_dir();
    std::vector<std::string> words{resolver.command};
    std::string_view rest = resolver.arguments;
    for (std::string_view word; zelt::_rt::zelt_strsep_any(rest, " ", word);) {
        if (word.empty())
            continue;
        if (words.size() > kMaxResolverArguments)
            throw ZeltIllegalArgumentException(kSource);
        words.push_back(expand_authorized_keys_tokens("expand_authorized_keys_cmd_arg_tokens", std::string(word)));
    }
    return words;
}

}  // namespace _kiv::auth
