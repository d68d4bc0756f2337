#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace test {

/// A fresh folder that other users may enter, removed with all it holds when the test ends.
class TempDir {
public:
    TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    ~TempDir();

    const std::string& path() const noexcept { return path_; }
    std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

    // These make the parents too, and return the full path.
    std::string write(std::string_view name, std::string_view content = {}) const;
    std::string make_dir(std::string_view name) const;
    std::string make_link(std::string_view name, const std::string& target) const;

    /// Empty for a file that is not there.
    std::string read(std::string_view name) const;
    /// True for a dangling link too.
    bool has(std::string_view name) const;
    /// Everything below `name`, relative to it and sorted; directories end in "/", links are not followed.
    std::vector<std::string> list(std::string_view name = {}) const;

private:
    std::string path_;
};

std::string read_file(const std::string& path);
std::vector<std::string> lines_of(std::string_view text);

}  // namespace test
