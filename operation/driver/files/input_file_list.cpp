#include "operation/driver/files/input_file_list.h"

#include "runtime/core/exception.h"

namespace _kiv::driver {
namespace {

constexpr char kSource[] = "_kiv::driver::KivdInputFileList";

}  // namespace

void KivdInputFileList::add(std::unique_ptr<KivdInputFile> target) {
    if (!target)
        throw zelt::_rt::ZeltNullPointerException(kSource);
    const std::lock_guard lock(mutex_);
    targets_.add(std::move(target));
}

void KivdInputFileList::set_finished() {
    const std::lock_guard lock(mutex_);
    finished_ = true;
}

bool KivdInputFileList::is_finished() const {
    const std::lock_guard lock(mutex_);
    return finished_;
}

KivdInputFileList::Next KivdInputFileList::take_next() {
    const std::lock_guard lock(mutex_);
    if (targets_.has_next())
        return {.file = targets_.next().get()};
    return {.exhausted = finished_};
}

void KivdInputFileList::rewind() {
    const std::lock_guard lock(mutex_);
    targets_.rewind();
}

bool KivdInputFileList::has_next() const {
    const std::lock_guard lock(mutex_);
    return targets_.has_next();
}

KivdInputFile& KivdInputFileList::next() {
    KivdInputFile* target = take_next().file;
    if (!target)
        throw zelt::_rt::ZeltIllegalStateException(kSource);
    return *target;
}

std::uint32_t KivdInputFileList::get_position() const {
    const std::lock_guard lock(mutex_);
    return static_cast<std::uint32_t>(targets_.position() - 1);
}

std::size_t KivdInputFileList::size() const {
    const std::lock_guard lock(mutex_);
    return targets_.size();
}

void KivdInputFileList::clear() {
    const std::lock_guard lock(mutex_);
    targets_.clear();
    finished_ = false;
}

}  // namespace _kiv::driver
