#pragma once

#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

#include "runtime/core/exception.h"

namespace zelt {

/// A list that is read by `rewind`, `has_next` and `next`, or as a range. The cursor starts at the first entry, and an
/// entry added after the cursor has reached the end is the next one. Adding may move the entries: hold `unique_ptr`s
/// where their addresses matter.
template <class T>
class CursorList {
public:
    T& add(T&& entry) { return entries_.emplace_back(std::move(entry)); }
    T& add(const T& entry) { return entries_.emplace_back(entry); }
    /// Adds a default entry in place, to be filled there.
    T& add() { return entries_.emplace_back(); }
    /// Takes the last entry out again. The cursor stays at the end when it was there.
    void remove_last() noexcept {
        entries_.pop_back();
        cursor_ = std::min(cursor_, entries_.size());
    }
    void clear() noexcept {
        entries_.clear();
        rewind();
    }
    void reserve(std::size_t count) { entries_.reserve(count); }

    void rewind() noexcept { cursor_ = 0; }
    bool has_next() const noexcept { return cursor_ < entries_.size(); }
    T& next() {
        if (!has_next())
            throw _rt::ZeltNoSuchElementException("zelt::CursorList");
        return entries_[cursor_++];
    }
    /// The index of the entry that `next` would return.
    std::size_t position() const noexcept { return cursor_; }

    std::size_t size() const noexcept { return entries_.size(); }
    bool empty() const noexcept { return entries_.empty(); }
    T& operator[](std::size_t index) { return entries_[index]; }
    const T& operator[](std::size_t index) const { return entries_[index]; }
    T& back() { return entries_.back(); }
    const T& back() const { return entries_.back(); }

    auto begin() noexcept { return entries_.begin(); }
    auto end() noexcept { return entries_.end(); }
    auto begin() const noexcept { return entries_.begin(); }
    auto end() const noexcept { return entries_.end(); }

private:
    std::vector<T> entries_;
    std::size_t cursor_ = 0;
};

}  // namespace zelt
