#pragma once

// The line of a result file that says how an entry ended.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <optional>
#include <string>
#include <string_view>

#include "operation/remove/driver/entry.h"

namespace _kiv::driver::remove::interaction {

/// "OK 0000 FR 0000002A name": the status, the reason, the kind ("DE", "DX" or "FR") and the entry's id in upper-case
/// hexadecimal, "TARGET2 " where the operation has several targets, then the name as `printable` shows it, and the
/// newline that ends the line. Every entry writes one, so a name of common length is put together on the stack.
class ResultLine {
public:
    ResultLine(std::string_view status, Reason reason, std::string_view kind, FileId file_id,
               std::optional<std::uint32_t> target_index, std::string_view path);
    ResultLine(const ResultLine&) = delete;
    ResultLine& operator=(const ResultLine&) = delete;

    std::string_view text() const noexcept { return text_; }

private:
    std::array<std::byte, 1024> storage_;
    std::pmr::monotonic_buffer_resource arena_{storage_.data(), storage_.size()};
    std::pmr::string text_{&arena_};
};

}  // namespace _kiv::driver::remove::interaction
