/*
 * Compares the text of a ResultLine with what snprintf() makes of the same fields. Each case goes
 * through both, and the path is passed through printable() for the expected text, so the test
 * covers layout, padding and room but takes the escaping as given.
 */
#include "operation/remove/interaction/result_line.h"

#include <cstdio>

#include <gmock/gmock.h>

#include "runtime/core/printable.h"

namespace test {
namespace {

using _kiv::driver::remove::FileId;
using _kiv::driver::remove::Reason;
using _kiv::driver::remove::interaction::printable;
using _kiv::driver::remove::interaction::ResultLine;

struct Fields {
    const char* status;
    Reason reason;
    const char* kind;
    FileId file_id;
    std::optional<std::uint32_t> target_index;
    std::string path;
};

/// The line as the C library formats it.
std::string formatted(const Fields& fields) {
    const std::string shown = printable(fields.path);
    // The part around the path needs at most 39 bytes, with the ten digits of the largest index,
    // the newline and the final null, so 64 leave room to spare.
    std::vector<char> text(shown.size() + 64);
    const int size =
        fields.target_index
            ? std::snprintf(text.data(), text.size(), "%s %04X %s %08X TARGET%u %s\n", fields.status, fields.reason,
                            fields.kind, fields.file_id, *fields.target_index, shown.c_str())
            : std::snprintf(text.data(), text.size(), "%s %04X %s %08X %s\n", fields.status, fields.reason, fields.kind,
                            fields.file_id, shown.c_str());
    // The size returned by snprintf() leaves out the final null, so the string ends with the
    // newline.
    return {text.data(), static_cast<std::size_t>(size)};
}

TEST(ResultLine, IsWhatTheFormatGivesForEveryField) {
    // The cases cover both ends of each number: 0x2A is padded to 0000002A, and a target index of
    // 0 still prints TARGET0, unlike one that is absent. Long paths come with and without escapes.
    const Fields cases[] = {
        {"OK", 0, "FR", 1, std::nullopt, "target/file-000001.dat"},
        {"NG", 0x2C03, "DE", 0x2A, std::nullopt, "./sub/"},
        {"OK", 0xFFFF, "DX", 0xFFFFFFFF, 0, ""},
        {"NG", 0x00A0, "FR", 0x00ABCDEF, 2, "tab\there \\ new\nline caf\xC3\xA9 bad\xFF"},
        {"OK", 0x1000, "FR", 0x80000000, 4294967295, std::string(3000, 'x')},
        {"OK", 0x0001, "FR", 0x10, 10, std::string(900, '\n') + "end"},
        // Every byte escaped in full, as much as the line's own room holds.
        {"NG", 0x0002, "FR", 0x11, 7, std::string(240, '\x01')},
        {"NG", 0x9008, "FR", 0x10, std::nullopt, std::string(1020, '\xE2') + "\x82\xAC"},
    };
    for (const Fields& fields : cases) {
        const ResultLine line(fields.status, fields.reason, fields.kind, fields.file_id, fields.target_index,
                              fields.path);
        EXPECT_EQ(line.text(), formatted(fields)) << fields.path.substr(0, 40);
    }
}

}  // namespace
}  // namespace test
