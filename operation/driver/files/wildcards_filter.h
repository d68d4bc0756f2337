#pragma once

#include <memory>
#include <string>

#include "product/services/file.h"

namespace _kiv::driver {

/// Lists the entries of a directory whose names match the wildcards at the tail of a path. One thread at a time.
class KivdWildcardsFilenameFilter final : public _rt::KivFilenameFilter {
public:
    KivdWildcardsFilenameFilter();
    ~KivdWildcardsFilenameFilter() override;

    /// Begins a listing of `directory`. False, with nothing loaded, for a pattern without wildcards. Throws
    /// `ZeltIllegalArgumentException` unless the specifier ends with the pattern.
    bool load_wcard_pattern(const std::string& pattern, const std::string& specifier, const _rt::KivFile& directory);
    /// Only the matching, for a walk that lists its directories itself: compiles the pattern, wildcards or not, and
    /// leaves any listing alone. Throws `ZeltIllegalArgumentException` for a pattern that makes no expression.
    void load_pattern(const std::string& pattern);

    /// Whether the whole name matches; false while nothing is loaded.
    bool matches(const std::string& name) const;
    bool accept(const _rt::KivFile&, const std::string& name) override { return matches(name); }

    /// The next entry that matches, or null.
    std::unique_ptr<_rt::KivFile> advance_iterator();
    /// The specifier with this name in place of the pattern.
    std::string get_specifier(const std::string& name) const;

private:
    struct Expression;

    std::unique_ptr<Expression> expression_;
    std::unique_ptr<_rt::KivFile> listing_;
    std::string base_specifier_;
};

}  // namespace _kiv::driver
