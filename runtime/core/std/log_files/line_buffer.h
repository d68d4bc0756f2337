#pragma once

#include <array>
#include <cstdarg>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace zelt::_std {

/// `vsnprintf` in the "C" locale: a decimal comma would add a column to a CSV line.
[[gnu::format(printf, 2, 0)]] int format_into(std::span<char> buffer, const char* format,
                                              std::va_list arguments) noexcept;

/// One line of a log file, formatted without allocating. A longer text is cut.
class LineBuffer {
public:
    static constexpr std::size_t kMaxText = 2048;
    static constexpr std::size_t kMaxFileLine = 2047;

    /// A format that cannot be applied stands for its result.
    [[gnu::format(printf, 2, 0)]] void vformat(const char* format, std::va_list arguments) noexcept;
    [[gnu::format(printf, 2, 3)]] void format(const char* format, ...) noexcept;

    const char* c_str() const noexcept { return text_.data(); }
    /// The text and a newline, also when it was cut: the next record must start a line. Spoils `c_str`.
    std::string_view end_line() noexcept;

private:
    std::array<char, kMaxText + 1> text_;
    std::size_t size_ = 0;
};

/// One line of a result or record file, which names what became of an entry and so is never cut. Formatted without
/// allocating when it fits a log line.
class WholeLine {
public:
    WholeLine() = default;
    WholeLine(const WholeLine&) = delete;
    WholeLine& operator=(const WholeLine&) = delete;

    /// A format that cannot be applied stands for its result.
    [[gnu::format(printf, 2, 0)]] void vformat(const char* format, std::va_list arguments);

    const char* c_str() const noexcept { return text_; }
    /// The text and a newline. Spoils `c_str`.
    std::string_view end_line() noexcept;

private:
    std::array<char, LineBuffer::kMaxText + 1> short_;
    std::string long_;
    char* text_ = short_.data();  ///< In one of the two, with a byte for the newline behind its `size_` bytes.
    std::size_t size_ = 0;
};

}  // namespace zelt::_std
