/*
 * Tests random access files on a real file system: positions, buffering, locks, and what a failure
 * leaves behind. The fixture gives each test an empty file in a folder of its own, and each `open`
 * makes an independent object on that path, so that one test can play several parties. The last
 * test covers the hex dump.
 */
#include "runtime/io/random_access_file.h"

#include <future>

#include <gmock/gmock.h>

#include "runtime/io/file.h"
#include "runtime/io/utilities.h"
#include "tests/support/captured_log.h"
#include "tests/support/eventually.h"
#include "tests/support/hex.h"
#include "tests/support/thrown.h"

namespace zelt::io {
namespace {

using _util::ZeltFileUtility;

class RandomAccessFile : public testing::Test {
protected:
    std::unique_ptr<ZeltRandomAccessFile> open(const char* mode = "r+") const {
        return ZeltRandomAccessFile::create(path, mode);
    }
    static std::string failure_of(auto work) { return test::thrown_by<ZeltIOException>(work).get_message(); }

    test::TempDir folder;
    std::string path = folder.write("f");
};

TEST_F(RandomAccessFile, ReadsWhatWasWritten) {
    const auto file = open();
    file->write(bytes_of("0123456789"));
    // Four back from the end of ten bytes is position 6, so the 8-byte read below gets only
    // "6789".
    file->seek(-4, ZeltRandomAccessFile::Whence::kEnd);
    EXPECT_EQ(file->length(), 10);
    EXPECT_EQ(file->get_file_pointer(), 6);

    Bytes buffer(8);
    ASSERT_EQ(file->read(buffer), 4);
    EXPECT_EQ(text_of(buffer).substr(0, 4), "6789");
    // The end of the file gives 0 and does not stick: once another object has appended a byte, the
    // same reader gets it.
    EXPECT_EQ(file->read(buffer), 0);
    open("a")->write(bytes_of("x"));
    EXPECT_EQ(file->read(buffer), 1);
}

TEST_F(RandomAccessFile, IsClosedByAFailure) {
    const auto file = open("r");
    // Writing to a file opened with "r" fails, and that failure closes it. The calls after it
    // therefore report the closed state, while an explicit `close` still passes without an
    // exception.
    EXPECT_EQ(failure_of([&] { file->write(bytes_of("x")); }), "Writing data to a file was failed by an error.");
    EXPECT_EQ(failure_of([&] { file->length(); }), "File already closed.");
    EXPECT_EQ(failure_of([&] { file->unlock(); }), "Channel already closed.");
    EXPECT_THROW(file->try_lock(), ZeltClosedChannelException);
    file->close();
}

TEST_F(RandomAccessFile, ReportsBufferedDataThatIsLostAtTheClose) {
    for (const bool locked : {false, true}) {
        // Linux lets `/dev/full` be opened but fails each write to it for lack of space. The
        // single byte stays in the buffer, so the error shows only when `close` flushes it.
        const auto file = ZeltRandomAccessFile::create("/dev/full", "w");
        if (locked)
            file->lock({.shared = true});
        file->write(bytes_of("x"));
        EXPECT_EQ(failure_of([&] { file->close(); }), "Closing a file was failed.");
    }
}

TEST_F(RandomAccessFile, LocksShareOnlyWithSharedLocks) {
    const auto first = open();
    const auto second = open();
    const auto writer = open();
    ASSERT_TRUE(first->try_lock({.shared = true}));
    const auto* lock = second->get_channel().try_lock({.shared = true});
    ASSERT_TRUE(lock);
    EXPECT_FALSE(writer->try_lock());

    lock->release();
    // `first` still holds its shared lock, and a second request on the same object is an error,
    // not an upgrade. That error closes `first`, and as `second` has released its lock, nothing
    // stands in the way of `writer`.
    EXPECT_EQ(failure_of([&] { first->try_lock(); }), "Already locked.");
    EXPECT_TRUE(writer->try_lock()) << "the failure closed the last holder";

    writer->write(bytes_of("data"));
    // The file is read while `writer` is still open, so the data must have left the buffer by the
    // time the lock is given up.
    writer->unlock();
    EXPECT_EQ(folder.read("f"), "data");

    writer->get_channel().clear();
    EXPECT_THROW(writer->get_channel().lock(), _rt::ZeltIllegalStateException);
}

TEST_F(RandomAccessFile, WaitsForALockUntilItIsFreeOrTheFileClosed) {
    const test::CapturedLog log;
    const auto holder = open();
    const auto patient = open();
    const auto closed = open();
    holder->lock();
    auto granted = std::async(std::launch::async, [&] { patient->lock(); });
    auto ended = std::async(std::launch::async, [&] { closed->lock(); });
    // Two lines in the log show that the waiting threads have met the held lock, so the close and
    // the unlock below reach calls that already wait.
    EXPECT_TRUE(test::eventually([&] { return test::lines_of(log.text()).size() >= 2; }));
    EXPECT_THAT(log.text(), testing::HasSubstr("rejected at the first trial."));

    closed->close();
    EXPECT_THROW(ended.get(), ZeltClosedChannelException);
    holder->unlock();
    granted.get();
    // `patient` was granted the lock and never gave it up, so the former holder is now refused.
    EXPECT_FALSE(holder->try_lock());
}

TEST_F(RandomAccessFile, ReadsAWholeFile) {
    // The last of the 20,000 bytes differs from the rest, so a lost tail would show.
    const std::string content = std::string(19'999, 'a') + 'z';
    EXPECT_TRUE(text_of(ZeltFileUtility::read_all(ZeltFile(folder.write("large", content)))) == content);
    EXPECT_TRUE(ZeltFileUtility::read_all(ZeltFile(path)).empty());
    EXPECT_EQ(failure_of([] { ZeltFileUtility::read_all(ZeltFile("/no/such")); }),
              "Open a path as a file was failed (/no/such, r).");
}

TEST(HexDump, GroupsByEightAndSixteen) {
    testing::internal::CaptureStdout();
    _util::ZeltByteArrayUtility::print_hex("title", test::from_hex("000102030405060708090a0b0c0d0e0f ff"));
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "title\n0000  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f\n0010  ff \n");
}

}  // namespace
}  // namespace zelt::io
