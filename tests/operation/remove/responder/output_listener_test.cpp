#include "operation/remove/responder/output_listener.h"

#include <gmock/gmock.h>

#include "runtime/core/std/log_files/output.h"
#include "tests/support/temp_dir.h"

namespace _kiv::driver::remove::responder {
namespace {

using testing::ElementsAre;

class ResultLines : public testing::Test {
protected:
    /// Writes one record for each (entering, leaving) pair and returns the lines.
    std::vector<std::string> write(std::size_t targets, std::initializer_list<std::pair<bool, bool>> flags) {
        listener.configure(targets, output.get());
        std::uint32_t id = 0x10;
        for (const auto& [entering, leaving] : flags) {
            listener.write_completed({.target_index = 2,
                                      .file_id = id++,
                                      .status = "OK",
                                      .reason = 0x2C03,
                                      .path = path,
                                      .entering_directory = entering,
                                      .leaving_directory = leaving});
        }
        return test::lines_of(test::read_file(folder / "out"));
    }

    test::TempDir folder;
    std::unique_ptr<zelt_log_handler> output = zelt_log_handler_new((folder / "out").c_str());
    KivdrRemoveOutputListenerImpl listener;
    const std::string path = "./sub/";
};

TEST_F(ResultLines, AnEntryThatBothEntersAndLeavesIsWrittenAsEntering) {
    EXPECT_THAT(write(1, {{true, false}, {false, true}, {true, true}, {false, false}}),
                ElementsAre("OK 2C03 DE 00000010 ./sub/", "OK 2C03 DX 00000011 ./sub/", "OK 2C03 DE 00000012 ./sub/",
                            "OK 2C03 FR 00000013 ./sub/"));
}

TEST_F(ResultLines, NameTheTargetOnceThereAreTwo) {
    EXPECT_THAT(write(2, {{true, true}, {false, true}}),
                ElementsAre("OK 2C03 DE 00000010 TARGET2 ./sub/", "OK 2C03 DX 00000011 TARGET2 ./sub/"));
}

TEST_F(ResultLines, TellWhetherTheyReachedTheirFile) {
    const ResultRecord record{.target_index = 0,
                              .file_id = 1,
                              .status = "NG",
                              .reason = 0xA001,
                              .path = path,
                              .entering_directory = false,
                              .leaving_directory = false};
    listener.configure(1, output.get());
    EXPECT_TRUE(listener.write_error(record));
    const auto full = zelt_log_handler_new("/dev/full");
    ASSERT_NE(full, nullptr);
    listener.configure(1, full.get());
    EXPECT_FALSE(listener.write_completed(record));
    EXPECT_FALSE(listener.write_failed(record));
    EXPECT_FALSE(listener.write_error(record));
}

}  // namespace
}  // namespace _kiv::driver::remove::responder
