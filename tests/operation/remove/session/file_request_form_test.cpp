#include "operation/remove/session/file_request_form.h"

#include <cstring>
#include <map>
#include <optional>
#include <tuple>

#include <gtest/gtest.h>

#include "runtime/core/printable.h"
#include "tests/protocol/messages/wire.h"
#include "tests/support/hex.h"

namespace _kiv::driver::remove::session {
namespace {

using namespace std::string_literals;

constexpr std::uint16_t kUtf8 = 65001;
constexpr std::uint16_t kUtf16 = 1200;
constexpr std::uint16_t kUtf32 = 12000;
constexpr std::uint16_t kAscii = 1;

struct Converting final : KivdResponder {
    explicit Converting(std::uint16_t code_page = kUtf8, std::string_view host = "UTF-8")
        : KivdResponder(&converter), converter{host, code_page} {}

    void start() override {}
    void abort(Reason, Notify) override {}
    void join() override {}
    bool is_running() override { return false; }
    void wait_while_running(std::chrono::nanoseconds) override {}
    Reason get_result_reason() const override { return reason::kNone; }

    KivdStringConverter converter;
};

FileRequestEntry confirmation_of(const KivdrFile& file, Driver& converter) {
    FileRequestEntry entry;
    fill_confirmation(entry, file, reason::kNone, converter);
    return entry;
}

FileRequestEntry notification_of(const KivdrFile& file) {
    FileRequestEntry entry;
    fill_notification(entry, file, reason::kNone);
    return entry;
}

/// The flags in the high byte, the extra flags in the low one.
unsigned bits_of(const FileRequestEntry& entry) {
    unsigned bits = 0;
    for (std::uint8_t bit = 0x80; bit != 0; bit >>= 1)
        bits |= (entry.has_remove_file_request_flags(bit) ? bit << 8U : 0U) |
                (entry.has_remove_file_request_extra_flags(bit) ? bit : 0U);
    return bits;
}

// Both of our sides would agree on any numbers; a peer agrees only on these.
TEST(FileRequestForm, EachTraitHasItsBitOnTheWire) {
    const struct {
        bool EntryTraits::*trait;
        unsigned in_confirmation;
        unsigned in_notification;
    } cases[] = {{&EntryTraits::directory, 0x4000, 0x4000},          {&EntryTraits::walk_mark1, 0xA000, 0xA000},
                 {&EntryTraits::walk_mark2, 0x9000, 0x9000},         {&EntryTraits::asks_confirmation, 0x8100, 0x8000},
                 {&EntryTraits::entering_directory, 0x8080, 0x8080}, {&EntryTraits::leaving_directory, 0x8040, 0x8040},
                 {&EntryTraits::write_protected, 0x8001, 0x8001}};

    Converting driver;
    std::string buffer;
    for (const auto& [trait, in_confirmation, in_notification] : cases) {
        EntryTraits traits;
        traits.*trait = true;
        KivdrFile file(0, 7, "./a", traits);

        const FileRequestEntry confirmation = confirmation_of(file, driver);
        EXPECT_EQ(bits_of(confirmation), in_confirmation);
        EXPECT_FALSE(confirmation.has_source_indicator() || confirmation.has_abort());
        EXPECT_TRUE(read_file_request(confirmation, driver, buffer).traits.*trait);

        file.set_outcome({.deleted = true});
        EXPECT_EQ(bits_of(notification_of(file)), in_notification | 0x0200);
        file.set_outcome({.parent_deleted = true});
        EXPECT_EQ(bits_of(notification_of(file)), in_notification | 0x0400);
    }
}

TEST(FileRequestForm, ReadsASingleRequestOfAPeerWithAnotherSeparator) {
    const auto message = proto::msg::KivpSingleFileRequestMessage::create(9);
    message->set_remove_file_request_kind(1);
    message->set_remove_file_request_path('\\', zelt::bytes_of(".\\sub\\b"));
    message->set_source_indicator_source_index(3);
    message->set_abort(reason::kPermissionDenied);

    Converting driver;
    std::string buffer;
    const FileRequest request = read_file_request(*message, driver, buffer);
    EXPECT_EQ(request.kind, FileRequest::Kind::kConfirmation);
    EXPECT_EQ(request.file_id, 9U);
    EXPECT_EQ(request.source_index, 3U);
    EXPECT_EQ(request.path, "./sub/b");
    EXPECT_EQ(request.reason, reason::kPermissionDenied);
}

// The path is handed on where the message holds it unless it has to change, and then it is put together in the buffer.
TEST(FileRequestForm, ReadsAPathWhereItLiesOrIntoTheBuffer) {
    const struct {
        const char* name;
        std::uint16_t code_page;
        char separator;
        std::string sent;
        std::string read;
        bool in_buffer;
    } cases[] = {
        {"as it came", kUtf8, '/', "./sub/b", "./sub/b", false},
        {"with another separator", kUtf8, '\\', ".\\sub\\b", "./sub/b", true},
        {"converted", kUtf16, '/', "a\0/\0b\0"s, "a/b", true},
        {"converted, with another separator", kUtf16, '\\', "a\0\\\0b\0"s, "a/b", true},
        // What a narrow conversion cannot read stays as the bytes that came; in a wide one it is marked.
        {"unreadable", kAscii, '/', "d/\xFF", "d/\xFF", false},
        {"unreadable, with another separator", kAscii, '\\', "d\\\xFF", "d/\xFF", true},
        {"unreadable and wide", kUtf16, '/', "d\0/\0x"s, "d/\0u??78"s, true},
        {"unreadable and wide, with another separator", kUtf16, '\\', "d\0\\\0x"s, "d/\0u??78"s, true},
    };
    for (const auto& [name, code_page, separator, sent, read, in_buffer] : cases) {
        SCOPED_TRACE(name);
        const auto message = proto::msg::KivpSingleFileRequestMessage::create(9);
        message->set_remove_file_request_kind(1);
        message->set_remove_file_request_path(separator, zelt::bytes_of(sent));
        Converting driver(code_page);
        // What an earlier request left there.
        std::string buffer = "./an/earlier/path/that/the/heap/holds";
        const FileRequest request = read_file_request(*message, driver, buffer);
        EXPECT_EQ(request.path, read);
        EXPECT_EQ(request.path.data() == buffer.data(), in_buffer);
    }
}

// A server other than ours may send a path in UTF-16 or UTF-32 that is no text. The client makes no name of it, and
// shows each unit that no name can hold by its value.
TEST(FileRequestForm, ShowsTheUnitsOfAPathThatIsNoTextByTheirValue) {
    const struct {
        const char* name;
        std::uint16_t code_page;
        const char* host;
        char separator;
        const char* sent;
        const char* shown;
    } cases[] = {
        {"a name beside it reads as it always does", kUtf16, "UTF-8", '/', "3dd8 2f00 4100 d8dc", "\\uD83D/A\\xD8"},
        {"bytes that would read as another character", kUtf16, "UTF-8", '/', "4100 c3dc a9dc", "A\\uDCC3\\uDCA9"},
        {"another separator", kUtf16, "UTF-8", '\\', "6400 5c00 41d8", "d/\\uD841"},
        {"characters that the host cannot hold", kUtf16, "ISO-8859-1", '/', "e900 0001 41d8 2f00 e900",
         "\\u00E9\\u0100\\uD841/\\xE9"},
        {"a value beyond Unicode", kUtf32, "UTF-8", '/', "41000000 00001100", "A\\U00110000"},
    };
    for (const auto& [name, code_page, host, separator, sent, shown] : cases) {
        SCOPED_TRACE(name);
        const auto message = proto::msg::KivpSingleFileRequestMessage::create(9);
        message->set_remove_file_request_kind(1);
        message->set_remove_file_request_path(separator, test::from_hex(sent));
        Converting driver(code_page, host);
        std::string buffer;
        EXPECT_EQ(interaction::printable(read_file_request(*message, driver, buffer).path), shown);
    }
}

// Every path of a few units, whole or cut short, among them those that hold the bytes, the characters, the
// separator and the letters that the marks are made of: one that converts reads as it always has, and no two are
// shown alike.
TEST(FileRequestForm, ShowsNoTwoPathsThatItReceivesAlike) {
    const struct {
        std::uint16_t code_page;
        std::size_t unit_size;
        std::size_t most_units;
        std::vector<std::uint32_t> units;
    } encodings[] = {
        {kUtf16, 2, 4, {'A', 'u', '/', 0, 0xE9, 0xD841, 0xDCD8, 0xDCC3, 0xDCA9, 0xD83D, 0xDE00}},
        {kUtf32, 4, 3, {'A', 'u', '/', 0, 0xE9, 0xD841, 0xDCD8, 0xDCC3, 0xDCA9, 0x1F600, 0x110000}},
    };
    for (const auto& [code_page, unit_size, most_units, units] : encodings) {
        SCOPED_TRACE(code_page);
        Converting driver(code_page);
        std::map<std::string, std::string> sent_of;  // By the path as shown.
        const auto receive = [&](const std::string& sent) {
            const auto message = proto::msg::KivpSingleFileRequestMessage::create(9);
            message->set_remove_file_request_kind(1);
            message->set_remove_file_request_path('/', zelt::bytes_of(sent));
            std::string buffer;
            const std::string path(read_file_request(*message, driver, buffer).path);
            std::string converted;
            try {
                EXPECT_EQ(path,
                          driver.from_transfer_text(zelt::bytes_of(sent), Driver::Conversion::kBytesKept, converted));
            } catch (const KivdException&) {
                EXPECT_NE(path.find('\0'), std::string::npos) << test::to_hex(zelt::bytes_of(sent));
            }
            const auto [other, added] = sent_of.emplace(interaction::printable(path), sent);
            EXPECT_TRUE(added) << test::to_hex(zelt::bytes_of(sent)) << " and "
                               << test::to_hex(zelt::bytes_of(other->second)) << " as " << other->first;
        };
        std::vector<std::string> paths = {""};
        for (std::size_t size = 0; size <= most_units; ++size) {
            std::vector<std::string> longer;
            for (const std::string& path : paths) {
                receive(path);
                for (std::size_t cut = 1; cut < unit_size; ++cut)
                    receive(path + std::string("\xD8\xDC\x00", cut));
                for (const std::uint32_t unit : units) {
                    std::string bytes(unit_size, '\0');
                    std::memcpy(bytes.data(), &unit, unit_size);
                    if (size < most_units)
                        longer.push_back(path + bytes);
                }
            }
            paths = std::move(longer);
        }
    }
}

// A peer reads what it knows of each code page: the lone surrogates that stand for bytes that are no UTF-8 are no
// characters to it, and it drops them, as its own conversion drops such bytes.
TEST(FileRequestForm, SendsEachNameSoThatItReadsBackToTheSameBytes) {
    const struct {
        std::uint16_t code_page;
        std::string path;
        const char* sent;
    } cases[] = {
        {kUtf8,
         "./a\x80"
         "b/",
         "2e2f6180622f"},
        {kUtf16, "./\xC3\xA9t\xC3\xA9/\xF0\x9F\x98\x80", "2e002f00e9007400e9002f003dd800de"},
        {kUtf16,
         "./a\x80"
         "b/\xFF\xFE",
         "2e002f00610080dc62002f00ffdcfedc"},
        {kUtf16, "./\xC0\x80/", "2e002f00c0dc80dc2f00"},
        {kUtf32, "./\xE9t\xC3\xA9", "2e0000002f000000e9dc000074000000e9000000"},
        // In a narrow code page a name that it cannot carry goes as its bytes.
        {kAscii, "./\xC3\xA9/a", "2e2fc3a92f61"},
    };
    for (const auto& [code_page, path, sent] : cases) {
        SCOPED_TRACE(sent);
        Converting driver(code_page);
        const FileRequestEntry entry = confirmation_of(KivdrFile(0, 7, path, {}), driver);
        EXPECT_EQ(test::to_hex(entry.get_remove_file_request_path()), sent);
        std::string buffer;
        EXPECT_EQ(read_file_request(entry, driver, buffer).path, path);
    }

    // Raw bytes would run into the characters around them, and whatever reads them back would name another entry.
    Converting unknown(kUtf16, "Shift_JIS");
    EXPECT_THROW(confirmation_of(KivdrFile(0, 7, "./\x81", {}), unknown), KivdException);
}

auto tied(const EntryTraits& traits) {
    return std::tie(traits.directory, traits.entering_directory, traits.leaving_directory, traits.asks_confirmation,
                    traits.write_protected, traits.walk_mark1, traits.walk_mark2);
}

// Peers read these bytes, so they are worked out by hand: a file indicator (68), a source indicator (78) unless the
// target is the first, the remove request (77) with the path only when it asks, and an abort (126) for a reason.
TEST(FileRequestForm, SendsEachKindOfEntryInTheBytesThatPeersRead) {
    using proto::msg::encode;
    using proto::msg::from_hex;
    using proto::msg::KivpMultipleFileRequestMessage;
    using proto::msg::sent;
    using proto::msg::to_hex;

    const struct {
        const char* name;
        std::uint32_t target_index;
        EntryTraits traits;
        std::optional<EntryOutcome> outcome;  ///< A notification's; a confirmation has none.
        Reason reason;
        const char* sent_alone;
    } cases[] = {
        {"confirmation", 0, {}, {}, reason::kNone, "4D000001 00000007 | 00010002 01800000 2F000003 2E2F6100"},
        {"protected confirmation of a second target, with a reason",
         2,
         {.asks_confirmation = true, .write_protected = true},
         {},
         reason::kPermissionDenied,
         "4E000001 00000007 | 4D000001 00000002 | 7E010002 01810001 2F000003 2E2F6100 | 00000001 A0030000"},
        {"notification",
         0,
         {.directory = true, .leaving_directory = true},
         EntryOutcome{.deleted = true},
         reason::kNone,
         "4D000001 00000007 | 00040002 02420040 00000000 00000000"},
        {"notification of a second target, with a reason",
         1,
         {.entering_directory = true, .walk_mark1 = true},
         EntryOutcome{.parent_deleted = true},
         reason::kFileNotFound,
         "4E000001 00000007 | 4D000001 00000001 | 7E040002 02A40080 00000000 00000000 | 00000001 A0010000"},
    };

    Converting driver;
    std::string buffer;
    const auto together = KivpMultipleFileRequestMessage::create();
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        KivdrFile file(tested.target_index, 7, "./a", tested.traits);
        if (tested.outcome)
            file.set_outcome(*tested.outcome);
        const auto fill = [&](FileRequestEntry& entry) {
            if (tested.outcome)
                fill_notification(entry, file, tested.reason);
            else
                fill_confirmation(entry, file, tested.reason, driver);
        };
        together->append_file_request(fill);

        const auto alone = KivpMultipleFileRequestMessage::create();
        alone->append_file_request(fill);
        const std::string body = std::string("44000000 00000000 | ") + tested.sent_alone;
        const std::string header = zelt::_rt::format_text("13120000 C2%06zX 00000000 | ", 12 + from_hex(body).size());
        EXPECT_EQ(to_hex(encode(*alone)), to_hex(from_hex(header + body)));

        // The request's path points into the message.
        const auto received = sent(alone);
        const FileRequest request = read_file_request(received->next(), driver, buffer);
        EXPECT_EQ(request.kind, tested.outcome ? FileRequest::Kind::kNotification : FileRequest::Kind::kConfirmation);
        EXPECT_EQ(request.file_id, 7U);
        EXPECT_EQ(request.path, tested.outcome ? "" : "./a");
        EXPECT_EQ(request.source_index, tested.target_index);
        EXPECT_EQ(request.reason, tested.reason);
        EXPECT_EQ(tied(request.traits), tied(tested.traits));
        const EntryOutcome outcome = tested.outcome.value_or(EntryOutcome{});
        EXPECT_EQ(std::tie(request.outcome.deleted, request.outcome.parent_deleted),
                  std::tie(outcome.deleted, outcome.parent_deleted));
    }

    // Every entry but the last announces the next one's file indicator.
    const std::string all =
        "13120000 C2000094 00000000 | 44000000 00000000 |"
        "4D000001 00000007 | 44010002 01800000 2F000003 2E2F6100 |"
        "4E000001 00000007 | 4D000001 00000002 | 7E010002 01810001 2F000003 2E2F6100 |"
        "44000001 A0030000 |"
        "4D000001 00000007 | 44040002 02420040 00000000 00000000 |"
        "4E000001 00000007 | 4D000001 00000001 | 7E040002 02A40080 00000000 00000000 |"
        "00000001 A0010000";
    EXPECT_EQ(to_hex(encode(*together)), to_hex(from_hex(all)));
    EXPECT_EQ(to_hex(encode(*sent(together))), to_hex(from_hex(all)));
}

}  // namespace
}  // namespace _kiv::driver::remove::session
