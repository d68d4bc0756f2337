#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <ranges>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "product/services/util/sequence_generator.h"
#include "protocol/base/reason.h"
#include "runtime/core/adaptive_mutex.h"
#include "runtime/core/cache_line.h"
#include "runtime/core/wakeup.h"

namespace _kiv::driver {

using proto::Reason;

/// The longest that a driver's thread waits for room before it looks whether the operation was aborted.
inline constexpr std::chrono::milliseconds kAbortCheckInterval{16};

/// The base of an operation's entry for one file: how far it has come, and with what outcome. The operation gives the
/// states their meaning and adds the path, in the form that it needs. Entries are held by `shared_ptr`, by the map and
/// by whichever stage works on them, and any thread may use the state.
class KivdOperationFile {
public:
    using State = std::uint8_t;

    KivdOperationFile(const KivdOperationFile&) = delete;
    KivdOperationFile& operator=(const KivdOperationFile&) = delete;

    State get_state() const noexcept { return state_.load(std::memory_order_acquire); }
    Reason get_reason() const noexcept { return reason_.load(std::memory_order_relaxed); }

    /// The reason goes first, so that a thread that sees the state sees its reason too.
    void set_state(State state, Reason reason) noexcept {
        reason_.store(reason, std::memory_order_relaxed);
        state_.store(state, std::memory_order_release);
    }

    /// The path without one leading "./". Throws `ZeltIllegalArgumentException` when nothing else is there.
    static std::string_view strip_dot_slash(std::string_view path);

protected:
    KivdOperationFile() = default;
    ~KivdOperationFile() = default;

private:
    std::atomic<State> state_ = 0;
    std::atomic<Reason> reason_ = reason::kNone;
};

/// The hand-over of entries from one stage to the next, in their order, under one lock for many. It needs no bound,
/// since the map bounds what is under way. While the taker keeps up, the two sides swap whole vectors, so that no
/// entry is moved on its own and both vectors keep their room.
template <class File>
class KivdOperationFileHandover {
public:
    using Ref = std::shared_ptr<File>;

    /// The consumer, if given, is woken by every hand-over.
    explicit KivdOperationFileHandover(zelt::Wakeup* consumer = nullptr) noexcept : consumer_(consumer) {}

    /// Takes all of `files`, and leaves it empty.
    void offer_all(std::vector<Ref>& files) {
        if (files.empty())
            return;
        {
            const std::lock_guard lock(mutex_);
            if (handed_.empty())
                handed_.swap(files);
            else
                handed_.insert(handed_.end(), std::make_move_iterator(files.begin()),
                               std::make_move_iterator(files.end()));
        }
        files.clear();
        if (consumer_)
            consumer_->notify();
    }

    /// Replaces what `into` holds with the oldest of the entries, at most `limit` of them, and answers how many.
    std::size_t take(std::vector<Ref>& into, std::size_t limit) {
        into.clear();
        const std::lock_guard lock(mutex_);
        const std::size_t left = handed_.size() - next_;
        if (next_ == 0 && left <= limit) {
            into.swap(handed_);
            return into.size();
        }
        const auto first = handed_.begin() + static_cast<std::ptrdiff_t>(next_);
        const std::size_t count = std::min(left, limit);
        into.assign(std::make_move_iterator(first),
                    std::make_move_iterator(first + static_cast<std::ptrdiff_t>(count)));
        next_ += count;
        // The taken ones go once they are as many as those left, so that each entry is moved out of the way once at
        // most, and the vector holds no more than twice what is under way.
        if (next_ >= handed_.size() - next_) {
            handed_.erase(handed_.begin(), handed_.begin() + static_cast<std::ptrdiff_t>(next_));
            next_ = 0;
        }
        return count;
    }

private:
    zelt::AdaptiveMutex mutex_;
    std::vector<Ref> handed_;
    /// Where those that are still to be taken begin; the ones before it have been moved out.
    std::size_t next_ = 0;
    zelt::Wakeup* const consumer_;
};

/// The entries that are under way, by file id. Its capacity bounds the memory of the operation. Any thread may use it,
/// and the producer and the thread that ends the entries both change it for every file, so it shares no cache line
/// with its neighbours.
template <class File>
class alignas(zelt::kCacheLineSize) KivdOperationFileMap {
public:
    using Ref = std::shared_ptr<File>;

    /// Holds whatever the capacity says.
    static constexpr std::size_t kMaxFiles = 100'000;

    /// The producer, if given, is woken when a map that was full has been half emptied: waking it for each free place
    /// would cost a switch of threads for each file.
    explicit KivdOperationFileMap(std::size_t capacity = 0, zelt::Wakeup* producer = nullptr)
        : capacity_(std::min(capacity, kMaxFiles)), producer_(producer) {}

    void set_capacity(std::size_t capacity) {
        const std::lock_guard lock(mutex_);
        capacity_ = std::min(capacity, kMaxFiles);
        room_.notify_all();
    }
    void set_producer(zelt::Wakeup* producer) {
        const std::lock_guard lock(mutex_);
        producer_ = producer;
    }

    std::size_t size() const {
        const std::lock_guard lock(mutex_);
        return files_.size();
    }
    bool has_room() const {
        const std::lock_guard lock(mutex_);
        return !is_full();
    }

    enum class Insertion { kInserted, kTaken, kFull };

    /// Refuses an id that is under way already and, while the map is full, every other.
    [[nodiscard]] Insertion insert(std::uint32_t file_id, Ref file) {
        // Released after the lock.
        Ref retired;
        return insert(file_id, std::move(file), retired);
    }
    /// The same, but what the reused place held is handed to `spare` rather than released, so that the producer can
    /// make its next entry there; where the place held nothing, the entry that `release_all` handed back first is.
    /// Whatever `spare` held before is released.
    [[nodiscard]] Insertion insert(std::uint32_t file_id, Ref file, Ref& spare) {
        // Released after the lock.
        const Ref previous = std::exchange(spare, nullptr);
        Ref released;
        const std::lock_guard lock(mutex_);
        if (is_full())
            return files_.contains(file_id) ? Insertion::kTaken : Insertion::kFull;
        Ref* place = place_for(file_id, spare);
        if (!place)
            return Insertion::kTaken;
        *place = std::move(file);
        was_full_ |= is_full();
        if (!released_.empty()) {
            (spare ? released : spare) = std::move(released_.back());
            released_.pop_back();
        }
        return Insertion::kInserted;
    }

    /// Null for an unknown id.
    Ref find(std::uint32_t file_id) const {
        const std::lock_guard lock(mutex_);
        const auto found = files_.find(file_id);
        return found == files_.end() ? nullptr : found->second;
    }
    /// Appends the entry under the id of each item, or null for an unknown one, and takes out those that `ends(item,
    /// entry)` says the item ends, all under one lock. A later item with the id of one taken out finds nothing. What
    /// the map held of those is moved into `into`, not copied: hand it back with `release_all`.
    template <std::ranges::input_range Items, class Projection, class Ends>
    void find_all(const Items& items, std::vector<Ref>& into, Projection id_of, Ends ends) {
        const std::lock_guard lock(mutex_);
        const std::size_t count = files_.size();
        for (const auto& item : items) {
            const auto found = files_.find(std::invoke(id_of, item));
            if (found == files_.end()) {
                into.emplace_back();
            } else if (ends(item, std::as_const(*found->second))) {
                into.push_back(std::move(found->second));
                retired_.push_back(files_.extract(found));
            } else {
                into.push_back(found->second);
            }
        }
        if (files_.size() != count)
            made_room();
    }
    /// Keeps the entries that `find_all` has handed out until later inserts release them, one each, and leaves
    /// `files` empty. So the thread that allocates the entries also frees them, and the map holds no more of them
    /// than it would have held in their places.
    void release_all(std::vector<Ref>& files) {
        {
            const std::lock_guard lock(mutex_);
            for (Ref& file : files) {
                if (file)
                    released_.push_back(std::move(file));
            }
        }
        files.clear();
    }
    /// False for an unknown id. The entry is released by a later `insert`, not here.
    bool remove(std::uint32_t file_id) {
        const std::lock_guard lock(mutex_);
        auto node = files_.extract(file_id);
        made_room();
        if (!node)
            return false;
        retired_.push_back(std::move(node));
        return true;
    }
    /// The same for the id of each item, under one lock.
    template <std::ranges::input_range Items, class Projection = std::identity>
    void remove_all(const Items& items, Projection id_of = {}) {
        const std::lock_guard lock(mutex_);
        for (const auto& item : items) {
            if (auto node = files_.extract(std::invoke(id_of, item)))
                retired_.push_back(std::move(node));
        }
        made_room();
    }

    bool wait_for_room(std::chrono::nanoseconds timeout = kAbortCheckInterval) {
        std::unique_lock<std::mutex> lock(mutex_);
        return room_.wait_for(lock, timeout, [&] { return !is_full(); });
    }

    void purge() {
        const std::lock_guard lock(mutex_);
        files_.clear();
        retired_.clear();
        released_.clear();
        room_.notify_all();
    }
    void purge_and_close() {
        set_capacity(0);
        purge();
    }

private:
    using Files = std::unordered_map<std::uint32_t, Ref>;

    bool is_full() const noexcept { return files_.size() >= capacity_; }

    /// With the lock held, after entries have left.
    void made_room() {
        room_.notify_all();
        if (was_full_ && files_.size() <= capacity_ / 2) {
            was_full_ = false;
            if (producer_)
                producer_->notify();
        }
    }

    /// An empty place for the id, or null when the id is taken. It reuses the latest retired node, if there is one,
    /// and hands out the entry that the node held.
    Ref* place_for(std::uint32_t file_id, Ref& retired) {
        if (retired_.empty()) {
            const auto [place, inserted] = files_.try_emplace(file_id);
            return inserted ? &place->second : nullptr;
        }
        typename Files::node_type& node = retired_.back();
        node.key() = file_id;
        auto [place, inserted, refused] = files_.insert(std::move(node));
        if (!inserted) {
            node = std::move(refused);
            return nullptr;
        }
        retired_.pop_back();
        retired = std::move(place->second);
        return &place->second;
    }

    mutable zelt::AdaptiveMutex mutex_;
    std::condition_variable room_;
    Files files_;
    /// Removed entries, each of which a later `insert` releases. So the thread that allocates them also frees them;
    /// any other would fight with it over the allocator's lock for every file. A stack, whose room is made once.
    std::vector<typename Files::node_type> retired_;
    /// Handed back by `release_all`, each for a later `insert` to release, as the retired nodes are.
    std::vector<Ref> released_;
    std::size_t capacity_;
    bool was_full_ = false;
    zelt::Wakeup* producer_;
};

/// Whether `file` is the only reference to its entry, which may then be changed freely: no other can appear, since it
/// would have to be copied from this one. What the other holders did to the entry before they let go of it is seen
/// once the fence is passed; the copy's increment reads the count as their releases left it, which is how a thread
/// checker, blind to fences, sees it too.
template <class File>
bool is_sole_holder(const std::shared_ptr<File>& file) noexcept {
    // NOLINTNEXTLINE(performance-unnecessary-copy-initialization): the copy is the point.
    const std::shared_ptr<File> probe = file;
    if (probe.use_count() != 2)
        return false;
    std::atomic_thread_fence(std::memory_order_acquire);
    return true;
}

/// The driver's sequence generator. A clone is one of the same kind, with the same counter.
class KivdSequenceGenerator : public util::KivuSequenceGenerator {
public:
    KivdSequenceGenerator() = default;
    KivdSequenceGenerator(std::uint32_t maximum, std::uint32_t prefix) : KivuSequenceGenerator(maximum, prefix) {}

    std::unique_ptr<util::KivuSequenceGenerator> clone() const override {
        return std::make_unique<KivdSequenceGenerator>(*this);
    }
};

/// Hands out the file ids of one operation: 1, 2, 3 and so on.
class KivdOperationFileSequenceGenerator final : public KivdSequenceGenerator {
public:
    KivdOperationFileSequenceGenerator() = default;
    KivdOperationFileSequenceGenerator(std::uint32_t maximum, std::uint32_t prefix)
        : KivdSequenceGenerator(maximum, prefix) {}

    std::unique_ptr<util::KivuSequenceGenerator> clone() const override {
        return std::make_unique<KivdOperationFileSequenceGenerator>(*this);
    }
};

}  // namespace _kiv::driver
