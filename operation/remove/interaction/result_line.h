#pragma once

// The line of a result file that says how an entry ended.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "operation/remove/driver/entry.h"

namespace _kiv::driver::remove::interaction {

/// "OK 0000 FR 0000002A name": the status, the reason, the kind ("DE", "DX" or "FR") and the entry's id in upper-case
/// hexadecimal, "TARGET2 " where the operation has several targets, then the name as `printable` shows it, and the
/// newline that ends the line. Every entry writes one, so a line that has room there, whatever its name holds, is put
/// together on the stack.
class ResultLine {
public:
    ResultLine(std::string_view status, Reason reason, std::string_view kind, FileId file_id,
               std::optional<std::uint32_t> target_index, std::string_view path);
    ResultLine(const ResultLine&) = delete;
    ResultLine& operator=(const ResultLine&) = delete;

    std::string_view text() const noexcept { return text_; }

private:
    std::array<char, 1024> storage_;
    /// For a line that may not fit there.
    std::string spilled_;
    std::string_view text_;
};

}  // namespace _kiv::driver::remove::interaction
