#pragma once

#include <cstdint>
#include <memory>
#include <mutex>

#include "operation/driver/files/driver_file.h"
#include "runtime/core/cursor_list.h"

namespace _kiv::driver {

/// A file that enters an operation: a target that the user has named.
class KivdInputFile : public KivdFile {
public:
    using KivdFile::KivdFile;
};

/// An operation's targets, added by the session's thread as they arrive and read by the runner that walks them. It
/// owns them, and their addresses stay valid until `clear`.
class KivdInputFileList {
public:
    /// What the reader finds: a target, or that there is none now, or that none will come.
    struct Next {
        KivdInputFile* file = nullptr;
        bool exhausted = false;
    };

    /// Throws `ZeltNullPointerException` for null.
    void add(std::unique_ptr<KivdInputFile> target);
    /// No further target will be added.
    void set_finished();
    bool is_finished() const;

    /// The reader's one step. Asking `has_next` and `is_finished` apart would miss targets that come in between.
    Next take_next();

    void rewind();
    bool has_next() const;
    /// Throws `ZeltIllegalStateException` when there is none.
    KivdInputFile& next();
    /// The index of the target returned last; all ones before the first.
    std::uint32_t get_position() const;

    std::size_t size() const;
    void clear();

private:
    mutable std::mutex mutex_;
    zelt::CursorList<std::unique_ptr<KivdInputFile>> targets_;
    bool finished_ = false;
};

}  // namespace _kiv::driver
