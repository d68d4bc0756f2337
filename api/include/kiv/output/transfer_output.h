#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kiv/codes.h"

// Last, since each header above ends the macros that it uses.
#include "kiv/detail/field_macros.h"

namespace kiv::output::parser {

/// A line at the head of a transfer's recorded output.
class KivTransferOutputHeader {
public:
    KivTransferOutputHeader(std::uint32_t first, std::uint32_t second, std::string text)
        : first_(first), second_(second), text_(std::move(text)) {}

    static std::unique_ptr<KivTransferOutputHeader> create(std::uint32_t first, std::string text, std::uint32_t second);
    /// "host:port:path", less what is empty.
    static std::string make_target_text(const std::string& host, std::uint16_t port, const std::string& path);

    KIV_READING(std::uint32_t, get_first, first_);
    KIV_READING(std::uint32_t, get_second, second_);
    KIV_READING(std::string, get_text, text_);
};

/// The line of one file.
class KivTransferOutputRecord {
public:
    KivTransferOutputRecord(std::string status, Reason reason, std::string kind, std::uint32_t file_id,
                            std::uint32_t target_index, std::string path);

    static std::unique_ptr<KivTransferOutputRecord> create(std::string status, Reason reason, std::string kind,
                                                           std::uint32_t file_id, std::uint32_t target_index,
                                                           std::string path);

    KIV_READING(std::string, get_status, status_);
    KIV_READING(Reason, get_reason, reason_);
    KIV_READING(std::string, get_kind, kind_);
    KIV_READING(std::uint32_t, get_file_id, file_id_);
    KIV_READING(std::uint32_t, get_target_index, target_index_);
    KIV_READING(std::string, get_path, path_);
};

/// Reads recorded output back, for a transfer that resumes. The application implements it.
class KivTransferOutputParser {
public:
    virtual ~KivTransferOutputParser() = default;

    virtual void rewind() = 0;
    // Null at the end.
    virtual std::unique_ptr<KivTransferOutputHeader> next_header() = 0;
    virtual std::unique_ptr<KivTransferOutputRecord> next_record() = 0;
};

}  // namespace kiv::output::parser

#include "kiv/detail/field_macros_end.h"
