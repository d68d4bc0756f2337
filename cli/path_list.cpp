#include "cli/path_list.h"

#include <fstream>

#include "runtime/core/strings.h"
#include "runtime/io/exception.h"

namespace _kiv::_cli::_common {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;

constexpr char kSource[] = "_kiv::_cli::_common::KivUnicastPathList";

}  // namespace

void KivUnicastPathList::add(std::string_view text, TargetSyntax syntax) {
    TargetFilePath entry(text, syntax, users_ != Users::kNotAllowed);
    if (has_first())
        match_with_first(entry);
    entries_.add(std::move(entry));
}

void KivUnicastPathList::match_with_first(TargetFilePath& entry) const {
    if (users_ == Users::kOnFirstOnly)
        entry.check_no_user();

    const TargetFilePath& first = get_first();
    const bool wants_remote = entry.is_remote() || entry.has_remote_specifier();
    if (first.is_remote() && !wants_remote)
        throw ZeltIllegalArgumentException(kSource,
                                           "The first source entry is remote, but the new target is not remote.");
    if (!first.is_remote() && wants_remote)
        throw ZeltIllegalArgumentException(kSource,
                                           "The first source entry is not remote, but the new target is remote.");
    if (first.is_remote())
        entry.set_remote(first.get_host(), first.get_port(), /*colon_required=*/true);
}

// A line is one target however long it is: each piece of a split line would name something else.
void KivUnicastPathList::read_file(const std::string& file_name, TargetSyntax syntax) {
    if (file_name.empty())
        throw ZeltIllegalArgumentException(kSource);
    std::ifstream file(file_name);
    if (!file)
        throw zelt::io::ZeltFileNotFoundException(kSource);
    for (std::string line; std::getline(file, line);) {
        zelt::_rt::zelt_chomp(line);
        add(line, syntax);
    }
    if (file.bad())
        throw zelt::io::ZeltIOException(kSource);
}

void KivUnicastPathList::apply_first_remote() {
    const TargetFilePath first = get_first();
    if (!first.is_remote())
        throw ZeltIllegalStateException(kSource);
    set_remote_all(first.get_host(), first.get_port(), /*colon_required=*/true);
}

void KivUnicastPathList::set_remote_all(const std::string& host, std::uint16_t port, bool colon_required) {
    for (TargetFilePath& entry : entries_)
        entry.set_remote(host, port, colon_required);
}

void KivUnicastPathList::set_port_all(std::uint16_t port) {
    for (TargetFilePath& entry : entries_)
        entry.set_port(port);
}

const TargetFilePath& KivUnicastPathList::get_first() const {
    if (!has_first())
        throw ZeltIllegalStateException(kSource);
    return entries_[0];
}

const TargetFilePath& KivUnicastPathList::next() {
    if (!has_next())
        throw ZeltIllegalStateException(kSource);
    return entries_.next();
}

}  // namespace _kiv::_cli::_common
