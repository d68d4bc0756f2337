#include "operation/remove/session/file_request_form.h"

#include <gtest/gtest.h>

namespace _kiv::driver::remove::session {
namespace {

constexpr std::uint16_t kUtf8 = 65001;

struct Converting final : KivdResponder {
    Converting() : KivdResponder(&converter) {}

    void start() override {}
    void abort(Reason, Notify) override {}
    void join() override {}
    bool is_running() override { return false; }
    void wait_while_running(std::chrono::nanoseconds) override {}
    Reason get_result_reason() const override { return reason::kNone; }

    KivdStringConverter converter{"UTF-8", kUtf8};
};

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
    for (const auto& [trait, in_confirmation, in_notification] : cases) {
        EntryTraits traits;
        traits.*trait = true;
        KivdrFile file(0, 7, "./a", traits);

        const FileRequestEntry confirmation = make_confirmation(file, reason::kNone, driver);
        EXPECT_EQ(bits_of(confirmation), in_confirmation);
        EXPECT_FALSE(confirmation.has_source_indicator() || confirmation.has_abort());
        EXPECT_TRUE(read_file_request(confirmation, driver).traits.*trait);

        file.set_outcome({.deleted = true});
        EXPECT_EQ(bits_of(make_notification(file, reason::kNone)), in_notification | 0x0200);
        file.set_outcome({.parent_deleted = true});
        EXPECT_EQ(bits_of(make_notification(file, reason::kNone)), in_notification | 0x0400);
    }
}

TEST(FileRequestForm, ReadsASingleRequestOfAPeerWithAnotherSeparator) {
    const auto message = proto::msg::KivpSingleFileRequestMessage::create(9);
    message->set_remove_file_request_kind(1);
    message->set_remove_file_request_path('\\', zelt::bytes_of(".\\sub\\b"));
    message->set_source_indicator_source_index(3);
    message->set_abort(reason::kPermissionDenied);

    Converting driver;
    const FileRequest request = read_file_request(*message, driver);
    EXPECT_EQ(request.kind, FileRequest::Kind::kConfirmation);
    EXPECT_EQ(request.file_id, 9U);
    EXPECT_EQ(request.source_index, 3U);
    EXPECT_EQ(request.path, "./sub/b");
    EXPECT_EQ(request.reason, reason::kPermissionDenied);
}

}  // namespace
}  // namespace _kiv::driver::remove::session
