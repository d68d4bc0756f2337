#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "cli/target_path.h"
#include "runtime/core/cursor_list.h"

namespace _kiv::_cli::_common {

/// The targets of one command, in order: all on one host, or all local.
class KivUnicastPathList {
public:
    enum class Users { kNotAllowed, kOnFirstOnly, kOnAll };

    explicit KivUnicastPathList(Users users) : users_(users) {}

    /// Throws, and adds nothing, for a text that is no target or does not go with the first one.
    void add(std::string_view text, TargetSyntax syntax);
    /// Adds one target a line.
    void read_file(const std::string& file_name, TargetSyntax syntax);

    void apply_first_remote();
    void set_remote_all(const std::string& host, std::uint16_t port, bool colon_required);
    void set_port_all(std::uint16_t port);

    bool has_first() const noexcept { return !entries_.empty(); }
    const TargetFilePath& get_first() const;
    std::size_t size() const noexcept { return entries_.size(); }

    void rewind() noexcept { entries_.rewind(); }
    bool has_next() const noexcept { return entries_.has_next(); }
    const TargetFilePath& next();

    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }

private:
    void match_with_first(TargetFilePath& entry) const;

    Users users_;
    zelt::CursorList<TargetFilePath> entries_;
};

}  // namespace _kiv::_cli::_common
