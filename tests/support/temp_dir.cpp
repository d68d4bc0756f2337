#include "tests/support/temp_dir.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "runtime/core/strings.h"

namespace test {
namespace {

namespace fs = std::filesystem;

fs::path with_parents(fs::path path) {
    fs::create_directories(path.parent_path());
    return path;
}

// A test may leave directories that their owner cannot enter or empty.
void open_up(const fs::path& directory) {
    std::error_code ignored;
    fs::permissions(directory, fs::perms::owner_all, fs::perm_options::add, ignored);
    for (const auto& entry : fs::directory_iterator(directory, ignored)) {
        if (fs::is_directory(entry.symlink_status(ignored)))
            open_up(entry.path());
    }
}

}  // namespace

TempDir::TempDir() : path_(fs::canonical(fs::temp_directory_path()) / "kiv-test-XXXXXX") {
    if (!mkdtemp(path_.data()))
        throw std::system_error(errno, std::generic_category(), path_);
    fs::permissions(path_, fs::perms(0755));
}

TempDir::~TempDir() {
    open_up(path_);
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string TempDir::write(std::string_view name, std::string_view content) const {
    std::ofstream file;
    file.exceptions(std::ios::failbit | std::ios::badbit);
    file.open(with_parents(*this / name), std::ios::binary);
    file << content << std::flush;
    return *this / name;
}

std::string TempDir::make_dir(std::string_view name) const {
    fs::create_directories(*this / name);
    return *this / name;
}

std::string TempDir::make_link(std::string_view name, const std::string& target) const {
    fs::create_symlink(target, with_parents(*this / name));
    return *this / name;
}

std::string TempDir::read(std::string_view name) const {
    return read_file(*this / name);
}

bool TempDir::has(std::string_view name) const {
    return fs::exists(fs::symlink_status(*this / name));
}

std::vector<std::string> TempDir::list(std::string_view name) const {
    const fs::path top = *this / name;
    std::vector<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(top))
        names.push_back(entry.path().lexically_relative(top).string() +
                        (fs::is_directory(entry.symlink_status()) ? "/" : ""));
    std::ranges::sort(names);
    return names;
}

std::string read_file(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path, std::ios::binary).rdbuf();
    return content.str();
}

std::vector<std::string> lines_of(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string_view line; zelt::_rt::zelt_strsep_any(text, "\n", line);)
        lines.emplace_back(line);
    return lines;
}

}  // namespace test
