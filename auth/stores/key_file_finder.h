#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "auth/stores/key_file.h"
#include "product/services/file.h"

namespace _kiv::auth {

/// Picks a user's entries out of a key directory: the prefix, a dot and the suffix, or whichever of them is given.
class KivsaKeyFileFinderFileListFilter final : public _rt::KivFilenameFilter {
public:
    enum class PrefixMatch {
        kLoose,  ///< Letter case does not count, and without a suffix anything may follow.
        kExact,  ///< For files that admit a user: "alice.key" is neither Alice's nor al's.
    };

    KivsaKeyFileFinderFileListFilter(std::string prefix, std::string suffix, PrefixMatch match = PrefixMatch::kLoose)
        : prefix_(std::move(prefix)), suffix_(std::move(suffix)), match_(match) {}

    bool accept(const _rt::KivFile& directory, const std::string& name) override;

private:
    std::string prefix_;
    std::string suffix_;
    PrefixMatch match_;
};

class KivsaUnixGroupsResolver {
public:
    virtual ~KivsaUnixGroupsResolver() = default;
    virtual std::vector<gid_t> resolve_groups(const std::string& user_name) = 0;
};

/// The client's key file when the user names none. Most users have none there, and hear nothing of it.
inline constexpr char kDefaultPrivateKeyFile[] = "~/.kiv/id_rsa";

/// Where a user's keys may be. A place that is left empty is not searched.
struct KeyPlaces {
    std::string directory = {};
    std::string suffix = {};  ///< Of the entries in the directory.
    std::string file = {};    ///< May begin with "~" and hold %-tokens.
};

/// A program that prints a user's authorized keys.
struct KeyResolver {
    std::string command = {};    ///< Its path; it is not searched for.
    std::string arguments = {};  ///< Up to eight words with %-tokens. None: the user name.
    std::string user = {};       ///< Whom it runs as when we are root. Required.
};

/// Yields the files that may hold a user's keys: the matching entries of the directory, then the one file, then the
/// output of the resolver. It serves one search on one thread, and blocks while the resolver runs.
class KivsaKeyFileFinder {
public:
    using KeyFile = security::KivsKeyFile;

    enum class Mode { kAuthorizedKeys = 1, kPrivateKeys = 2 };
    static constexpr uid_t kNoUid = 0xFFFF;

    struct Search {
        Mode mode;
        KeyPlaces places;
        KeyResolver resolver = {};
        std::string user_name = {};
        zelt::SecretText pass_phrase = {};
        uid_t uid = kNoUid;               ///< For authorized keys only.
        std::string home_directory = {};  ///< Empty: that of the user who runs this process.
        std::string remote_user = {};
    };

    /// The client's own keys. The file's path must be absolute, with %d for the home directory, %i the user's id, %r
    /// the remote user, %u the user and %% a percent sign.
    static std::unique_ptr<KivsaKeyFileFinder> create_for_private_keys(KeyPlaces places, std::string user_name,
                                                                       zelt::SecretText pass_phrase,
                                                                       std::string remote_user);

    /// The keys that admit a user, with %h for the home directory, %U the user's id, %u the user and %% a percent sign.
    /// A user name that could change the meaning of a path or an argument throws `ZeltIllegalArgumentException`.
    static std::unique_ptr<KivsaKeyFileFinder> create_for_authorized_keys(KeyPlaces places, KeyResolver resolver,
                                                                          std::string user_name, uid_t uid,
                                                                          std::string home_directory);

    explicit KivsaKeyFileFinder(Search search);
    KivsaKeyFileFinder(const KivsaKeyFileFinder&) = delete;
    KivsaKeyFileFinder& operator=(const KivsaKeyFileFinder&) = delete;

    bool has_next();
    /// Null at the end.
    std::unique_ptr<KeyFile> next();

private:
    std::unique_ptr<KeyFile> load_from_key_dir();
    std::unique_ptr<KeyFile> load_from_key_file();
    std::unique_ptr<KeyFile> load_by_key_resolver();

    void setup_home_dir();
    std::string expand_tilde(const std::string& path) const;
    std::string expand_authorized_keys_tokens(const char* step, std::string text) const;
    std::string expand_private_key_file_tokens(std::string path) const;
    std::string expand_relative_or_check_absolute(std::string path) const;
    std::vector<std::string> resolver_command_line();
    /// Tells a user who has named a key file of theirs that it is skipped.
    void report_skipped_key_file(const std::string& path, const char* reason) const;

    Search search_;
    KivsaKeyFileFinderFileListFilter filter_;
    _rt::KivFile listing_;
    std::unique_ptr<KeyFile> current_;
    bool directory_exhausted_ = false;
    bool key_file_tried_ = false;
    bool resolver_run_ = false;
};

}  // namespace _kiv::auth
