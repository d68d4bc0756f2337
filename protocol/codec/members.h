#pragma once

// How a structure holds its members: by value, in a `std::optional`, `Boxed`, or as the current entry of an
// `EntryList` or a `SparseEntryList`. `find_member` and `ensure_member` treat them alike.

#include <memory>
#include <optional>
#include <utility>

#include "protocol/codec/exception.h"
#include "runtime/core/cursor_list.h"

namespace _kiv::proto::msg::_struct {

/// An optional value on the heap, for members that are large or seldom there.
template <class T>
class Boxed {
public:
    Boxed() = default;
    Boxed(const Boxed& other) : value_(other ? std::make_unique<T>(*other) : nullptr) {}
    Boxed(Boxed&&) noexcept = default;
    Boxed& operator=(const Boxed& other) { return *this = Boxed(other); }
    Boxed& operator=(Boxed&&) noexcept = default;

    explicit operator bool() const noexcept { return value_ != nullptr; }
    T& operator*() noexcept { return *value_; }
    const T& operator*() const noexcept { return *value_; }
    T* operator->() noexcept { return value_.get(); }
    const T* operator->() const noexcept { return value_.get(); }

    T& emplace() { return *(value_ = std::make_unique<T>()); }
    void reset() noexcept { value_.reset(); }

private:
    std::unique_ptr<T> value_;
};

/// A list with a current entry: either a new one that is being filled and is not listed until `append_current`, or the
/// listed one that `next` chose.
template <class T>
class EntryList : private zelt::CursorList<T> {
    using List = zelt::CursorList<T>;

public:
    using List::add;
    using List::back;
    using List::begin;
    using List::empty;
    using List::end;
    using List::has_next;
    using List::remove_last;
    using List::reserve;
    using List::rewind;
    using List::size;

    const T* current() const noexcept {
        if (pending_)
            return &*pending_;
        return chosen_ == kNone ? nullptr : &(*this)[chosen_];
    }
    T* current() noexcept { return const_cast<T*>(std::as_const(*this).current()); }
    T& ensure_current() { return current() ? *current() : pending_.emplace(); }

    /// Leaves no entry current. One that is listed already is not listed again.
    void append_current() {
        if (pending_)
            add(std::move(*pending_));
        forget_current();
    }

    /// Throws `KivpStructException` at the end of the list.
    T& next(zelt::_rt::Origin origin) {
        if (!has_next())
            throw KivpStructException(origin);
        pending_.reset();
        chosen_ = List::position();
        return List::next();
    }

    void clear() noexcept {
        List::clear();
        forget_current();
    }

private:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    void forget_current() noexcept {
        pending_.reset();
        chosen_ = kNone;
    }

    Boxed<T> pending_;
    std::size_t chosen_ = kNone;
};

/// An `EntryList` for a structure that seldom has one: until an entry is begun it is a null pointer, which costs
/// nothing to make, move or destroy.
template <class T>
class SparseEntryList {
public:
    std::size_t size() const noexcept { return list_ ? list_->size() : 0; }
    auto begin() noexcept { return list_ ? list_->begin() : decltype(list_->begin()){}; }
    auto end() noexcept { return list_ ? list_->end() : decltype(list_->end()){}; }
    auto begin() const noexcept { return list_ ? list_->begin() : decltype(list_->begin()){}; }
    auto end() const noexcept { return list_ ? list_->end() : decltype(list_->end()){}; }
    T& back() { return list_->back(); }

    T& add() { return list().add(); }
    void rewind() noexcept {
        if (list_)
            list_->rewind();
    }
    bool has_next() const noexcept { return list_ && list_->has_next(); }
    /// Throws `KivpStructException` at the end of the list.
    T& next(zelt::_rt::Origin origin) {
        if (!list_)
            throw KivpStructException(origin);
        return list_->next(origin);
    }

    const T* current() const noexcept { return list_ ? list_->current() : nullptr; }
    T* current() noexcept { return list_ ? list_->current() : nullptr; }
    T& ensure_current() { return list().ensure_current(); }
    void append_current() {
        if (list_)
            list_->append_current();
    }
    void clear() noexcept { list_.reset(); }

private:
    EntryList<T>& list() { return list_ ? *list_ : list_.emplace(); }

    Boxed<EntryList<T>> list_;
};

template <class Holder>
concept OptionalMember = requires(Holder holder) {
    holder.emplace();
};

template <class Holder>
concept ListMember = requires(Holder holder) {
    holder.ensure_current();
};

/// The member, or null when it is absent.
template <class Holder>
const auto* find_member(const Holder& holder) noexcept {
    if constexpr (OptionalMember<Holder>)
        return holder ? &*holder : nullptr;
    else if constexpr (ListMember<Holder>)
        return holder.current();
    else
        return &holder;
}

/// An optional member that the caller has made sure of; its absence is an internal error.
template <class Holder>
auto& required_member(zelt::_rt::Origin origin, Holder& holder) {
    if (!holder)
        zelt::_rt::throw_internal_error(origin);
    return *holder;
}

/// The member, created first when it is absent.
template <class Holder>
auto& ensure_member(Holder& holder) {
    if constexpr (OptionalMember<Holder>)
        return holder ? *holder : holder.emplace();
    else if constexpr (ListMember<Holder>)
        return holder.ensure_current();
    else
        return holder;
}

}  // namespace _kiv::proto::msg::_struct
