#include <sys/stat.h>

#include <numeric>
#include <thread>

#include <gmock/gmock.h>

#include "operation/driver/files/access_rights_token.h"
#include "operation/driver/files/attribute_changes.h"
#include "operation/driver/files/input_file_list.h"
#include "operation/driver/files/operation_file.h"
#include "operation/driver/files/utility.h"
#include "operation/driver/files/wildcards_filter.h"
#include "protocol/session/paths/driver_exception.h"
#include "tests/support/temp_dir.h"

namespace _kiv::driver {
namespace {

using namespace std::chrono_literals;
using _rt::KivFile;
using util::KivuUnixModeModifierList;
using zelt::io::ZeltFileAttributes;

struct Entry : KivdOperationFile {
    explicit Entry(std::uint32_t file_id) : id(file_id) {}
    std::uint32_t id;
};

std::vector<std::shared_ptr<Entry>> entries(std::uint32_t first, std::uint32_t last) {
    std::vector<std::shared_ptr<Entry>> made;
    for (std::uint32_t id = first; id <= last; ++id)
        made.push_back(std::make_shared<Entry>(id));
    return made;
}

std::vector<std::uint32_t> ids_of(const std::vector<std::shared_ptr<Entry>>& files) {
    std::vector<std::uint32_t> ids;
    for (const auto& file : files)
        ids.push_back(file->id);
    return ids;
}

TEST(FileHandover, HandsEntriesOverInOrderAtMostTheLimitAtATime) {
    KivdOperationFileHandover<Entry> handover;
    std::vector<std::shared_ptr<Entry>> offered = entries(1, 10);
    handover.offer_all(offered);
    EXPECT_TRUE(offered.empty());

    std::vector<std::shared_ptr<Entry>> taken = entries(90, 91);
    EXPECT_EQ(handover.take(taken, 3), 3U);
    EXPECT_THAT(ids_of(taken), testing::ElementsAre(1, 2, 3));
    EXPECT_EQ(handover.take(taken, 3), 3U);
    EXPECT_THAT(ids_of(taken), testing::ElementsAre(4, 5, 6));
    // Behind those that are left, after the taken ones have made way.
    offered = entries(11, 12);
    handover.offer_all(offered);
    EXPECT_EQ(handover.take(taken, 5), 5U);
    EXPECT_THAT(ids_of(taken), testing::ElementsAre(7, 8, 9, 10, 11));
    EXPECT_EQ(handover.take(taken, 5), 1U);
    EXPECT_THAT(ids_of(taken), testing::ElementsAre(12));
    EXPECT_EQ(handover.take(taken, 5), 0U);
    EXPECT_TRUE(taken.empty());
}

TEST(FileHandover, HandsEveryEntryOverInOrderAcrossThreads) {
    constexpr std::uint32_t kCount = 20'000;
    zelt::Wakeup consumer;
    KivdOperationFileHandover<Entry> handover(&consumer);
    const std::jthread producer([&] {
        for (std::uint32_t first = 1, size = 1; first <= kCount; first += size, size = size % 300 + 7) {
            std::vector<std::shared_ptr<Entry>> batch = entries(first, std::min(first + size - 1, kCount));
            handover.offer_all(batch);
        }
    });

    std::vector<std::uint32_t> taken;
    std::vector<std::shared_ptr<Entry>> batch;
    while (taken.size() < kCount) {
        const std::size_t count = handover.take(batch, 100);
        EXPECT_LE(count, 100U);
        std::ranges::copy(ids_of(batch), std::back_inserter(taken));
        if (count == 0)
            consumer.wait_for(1h);
    }
    std::vector<std::uint32_t> in_order(kCount);
    std::iota(in_order.begin(), in_order.end(), 1U);
    EXPECT_EQ(taken, in_order);
}

TEST(FileMap, IsBoundedAndWakesItsProducerWhenHalfEmpty) {
    zelt::Wakeup producer;
    KivdOperationFileMap<Entry> map(4, &producer);
    const auto entry = std::make_shared<Entry>(0);
    using Insertion = KivdOperationFileMap<Entry>::Insertion;
    for (std::uint32_t id = 1; id <= 4; ++id)
        ASSERT_EQ(map.insert(id, entry), Insertion::kInserted);
    EXPECT_EQ(map.insert(5, entry), Insertion::kFull);

    EXPECT_TRUE(map.remove(1));
    EXPECT_FALSE(map.remove(1));
    EXPECT_FALSE(producer.wait_for(0s));
    map.remove(2);
    EXPECT_TRUE(producer.wait_for(0s));

    map.set_capacity(0xFFFF'FFFF);
    for (std::uint32_t id = 5; map.insert(id, entry) == Insertion::kInserted;)
        ++id;
    EXPECT_EQ(map.size(), 100'000U);
    map.purge_and_close();
    EXPECT_EQ(entry.use_count(), 1);
    EXPECT_FALSE(map.has_room());
}

TEST(FileMap, RefusesAnIdThatIsUnderWayAndKeepsTheEntryThatHasIt) {
    using Insertion = KivdOperationFileMap<Entry>::Insertion;
    KivdOperationFileMap<Entry> map(3);
    const auto first = std::make_shared<Entry>(1);
    const auto second = std::make_shared<Entry>(2);
    ASSERT_EQ(map.insert(1, first), Insertion::kInserted);
    ASSERT_EQ(map.insert(2, second), Insertion::kInserted);
    EXPECT_EQ(map.insert(1, second), Insertion::kTaken);

    // Now a retired place is there to be reused, and it stays there for the next.
    ASSERT_TRUE(map.remove(2));
    EXPECT_EQ(map.insert(1, second), Insertion::kTaken);
    ASSERT_EQ(map.insert(3, second), Insertion::kInserted);
    ASSERT_EQ(map.insert(4, std::make_shared<Entry>(4)), Insertion::kInserted);
    EXPECT_EQ(map.insert(1, second), Insertion::kTaken);
    EXPECT_EQ(map.insert(5, second), Insertion::kFull);

    EXPECT_EQ(map.find(1), first);
    EXPECT_EQ(map.find(3), second);
    EXPECT_EQ(map.find(2), nullptr);
    EXPECT_EQ(map.size(), 3U);
    map.purge();
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 1);
}

TEST(FileMap, HandsTheEntryOfAReusedPlaceToItsProducer) {
    using Insertion = KivdOperationFileMap<Entry>::Insertion;
    KivdOperationFileMap<Entry> map(4);
    const auto ended = std::make_shared<Entry>(1);
    std::shared_ptr<Entry> spare = std::make_shared<Entry>(9);
    const std::weak_ptr<Entry> dropped = spare;
    // No place has been retired yet; what the spare held is let go of all the same.
    ASSERT_EQ(map.insert(1, ended, spare), Insertion::kInserted);
    EXPECT_EQ(spare, nullptr);
    EXPECT_TRUE(dropped.expired());

    ASSERT_TRUE(map.remove(1));
    EXPECT_EQ(map.insert(1, std::make_shared<Entry>(1), spare), Insertion::kInserted);
    EXPECT_EQ(spare, ended);
    EXPECT_EQ(ended.use_count(), 2);
    EXPECT_EQ(map.insert(1, ended, spare), Insertion::kTaken);
    EXPECT_EQ(spare, nullptr);
    EXPECT_EQ(ended.use_count(), 1);
}

TEST(FileMap, HandsAHandedBackEntryToItsProducerWhenTheReusedPlaceHeldNone) {
    using Insertion = KivdOperationFileMap<Entry>::Insertion;
    KivdOperationFileMap<Entry> map(4);
    const auto ended = std::make_shared<Entry>(1);
    ASSERT_EQ(map.insert(1, ended), Insertion::kInserted);
    // Found as ended, the entry leaves its place empty and comes back by itself.
    const std::vector<std::uint32_t> items{1};
    std::vector<std::shared_ptr<Entry>> found;
    map.find_all(items, found, std::identity{}, [](std::uint32_t, const Entry&) { return true; });
    map.release_all(found);

    std::shared_ptr<Entry> spare;
    ASSERT_EQ(map.insert(2, std::make_shared<Entry>(2), spare), Insertion::kInserted);
    EXPECT_EQ(spare, ended);
    EXPECT_EQ(ended.use_count(), 2);
}

TEST(FileMap, FindsAllItemsAndTakesOutThoseThatEndTheirEntryInOneLook) {
    zelt::Wakeup producer;
    KivdOperationFileMap<Entry> map(2, &producer);
    const auto kept = std::make_shared<Entry>(1);
    const auto ended = std::make_shared<Entry>(2);
    ASSERT_EQ(map.insert(1, kept), KivdOperationFileMap<Entry>::Insertion::kInserted);
    ASSERT_EQ(map.insert(2, ended), KivdOperationFileMap<Entry>::Insertion::kInserted);

    // The second item for 2 comes after the first has ended it, and 9 is not under way.
    const std::vector<std::uint32_t> items{2, 1, 2, 9};
    std::vector<std::shared_ptr<Entry>> found;
    map.find_all(items, found, std::identity{}, [](std::uint32_t, const Entry& entry) { return entry.id == 2; });

    EXPECT_THAT(found, testing::ElementsAre(ended, kept, nullptr, nullptr));
    EXPECT_EQ(map.find(2), nullptr);
    EXPECT_EQ(map.find(1), kept);
    EXPECT_TRUE(producer.wait_for(0s));
    // What the map held of the ended entry is what was found of it.
    EXPECT_EQ(ended.use_count(), 2);

    // Handed back, it stays until a later insert releases it.
    std::vector<std::shared_ptr<Entry>> completed{std::move(found[0])};
    map.release_all(completed);
    EXPECT_TRUE(completed.empty());
    EXPECT_EQ(ended.use_count(), 2);
    ASSERT_EQ(map.insert(3, std::make_shared<Entry>(3)), KivdOperationFileMap<Entry>::Insertion::kInserted);
    EXPECT_EQ(ended.use_count(), 1);
}

/// Draws four numbers from a copy, so that each case starts afresh.
template <class Generator>
std::vector<std::uint32_t> first_four(Generator generator) {
    return {generator.next(), generator.next(), generator.next(), generator.next()};
}

template <class Generator>
void expect_generator_of_its_own_kind() {
    SCOPED_TRACE(typeid(Generator).name());
    EXPECT_THAT(first_four(Generator()), testing::ElementsAre(1, 2, 3, 4));
    EXPECT_THAT(first_four(Generator(3, 256)), testing::ElementsAre(257, 258, 259, 257));

    Generator generator(3, 256);
    generator.next();
    const std::unique_ptr<util::KivuSequenceGenerator> clone = generator.clone();
    EXPECT_NE(dynamic_cast<const Generator*>(clone.get()), nullptr);
    EXPECT_EQ(clone->next(), 258U);
    EXPECT_EQ(generator.next(), 258U);
}

TEST(SequenceGenerator, IsBuiltAndClonedAsTheDriversOwn) {
    expect_generator_of_its_own_kind<KivdSequenceGenerator>();
    expect_generator_of_its_own_kind<KivdOperationFileSequenceGenerator>();
}

TEST(InputFileList, LosesNoTargetThatComesLate) {
    KivdInputFileList list;
    list.rewind();
    EXPECT_FALSE(list.take_next().exhausted);
    list.add(std::make_unique<KivdInputFile>("first"));
    EXPECT_EQ(list.next().get_path(), "first");

    list.add(std::make_unique<KivdInputFile>("last"));
    list.set_finished();
    const auto [file, exhausted] = list.take_next();
    ASSERT_TRUE(file && !exhausted);
    EXPECT_EQ(list.get_position(), 1U);
    EXPECT_TRUE(list.take_next().exhausted);
}

TEST(WildcardsFilter, ListsTheNamesThatMatchWhole) {
    const test::TempDir folder;
    for (const char* name : {"a.txt", "b.txt", "a.txt.old", "a_txt"})
        folder.write(name);
    const KivFile directory(folder.path());
    KivdWildcardsFilenameFilter filter;
    EXPECT_FALSE(filter.load_wcard_pattern("a.txt", "dir/a.txt", directory));
    EXPECT_THROW(filter.load_wcard_pattern("*.txt", "dir/*.log", directory), zelt::_rt::ZeltIllegalArgumentException);
    EXPECT_THROW(filter.load_wcard_pattern("[*", "dir/[*", directory), zelt::_rt::ZeltIllegalArgumentException);

    ASSERT_TRUE(filter.load_wcard_pattern("*.txt", "dir/*.txt", directory));
    std::vector<std::string> found;
    while (const auto entry = filter.advance_iterator())
        found.push_back(filter.get_specifier(entry->get_name()));
    EXPECT_THAT(found, testing::UnorderedElementsAre("dir/a.txt", "dir/b.txt"));
}

TEST(DriverUtility, ResolvesATargetWithoutGuessing) {
    const auto resolve = [](const char* path, const char* current = "/work") {
        return KivdUtility::resolve_file(path, "/home/al", current)->get_path();
    };
    EXPECT_EQ(resolve("link/../d"), "/work/link/../d");
    EXPECT_EQ(resolve("~2"), "/work/~2");
    EXPECT_EQ(resolve("~/x", ""), "/home/al/x");
    EXPECT_THROW(resolve(""), KivdException);
    EXPECT_THROW(resolve("x", ""), KivdException);

    const test::TempDir folder;
    EXPECT_TRUE(KivdUtility::is_empty_directory(KivFile(folder.make_dir("empty"))));
    EXPECT_FALSE(KivdUtility::is_empty_directory(KivFile(folder.path())));
    EXPECT_FALSE(KivdUtility::is_empty_directory(KivFile(folder / "missing")));
}

TEST(AccessRightsToken, TakesAllOfItsGroupsOrNone) {
    EXPECT_EQ(KivdAccessRightsToken(1, 2, std::vector<gid_t>(1000, 7)).get_group_at(999), 7U);
    EXPECT_EQ(KivdAccessRightsToken(1, 2, std::vector<gid_t>(1001, 7)).get_group_count(), 0U);
    EXPECT_NE(KivdAccessRightsToken::for_nobody().get_uid(), 0U);
}

TEST(ModeModifiers, ChangeAModeAsChmodDoes) {
    const struct {
        const char* text;
        std::uint32_t before, after;
        bool keep_mask = true;
    } cases[] = {
        {"u+x", 0644, 0744},  {"o-r", 0644, 0640},     {"g=rx", 0777, 0757}, {"g=rx", 0777, 0777, false},
        {"+w", 0444, 0644},   {"a+X", 0644, 0644},     {"a+X", 0744, 0755},  {"Da+x", 0644, 0644},
        {"go=u", 0640, 0666}, {"o=g,u-w", 0750, 0555},
    };
    for (const auto& [text, before, after, keep_mask] : cases) {
        const ModeContext context{.keep_mask = keep_mask, .umask = 022};
        EXPECT_EQ(apply_mod_modifiers(before, KivuUnixModeModifierList(text), context), after) << text;
    }
}

TEST(AttributeChanges, TouchOnlyWhatIsAskedFor) {
    const test::TempDir folder;
    const KivFile file(folder.write("file"));
    const auto mode = [&] { return ZeltFileAttributes::create_by_stat(file.get_path()).get_mode() & ALLPERMS; };

    mod_mode(file, {}, {.substitute = 0640});
    mod_mode(file, {}, {.add = 0100, .remove = 0040});
    EXPECT_EQ(mode(), 0700U);
    mod_mode(KivFile(folder.make_link("link", "file")), {}, {.add = 0100});
    EXPECT_EQ(mode(), 0700U);

    const auto record = ZeltFileAttributes::create_from_values(
        {.flags = ZeltFileAttributes::kMode | ZeltFileAttributes::kMtime, .mode = 0600, .mtime = 1000});
    EXPECT_FALSE(mod_fattr(file, record.get_type(), record.get_buffer(), {.time_stamps = true}));
    EXPECT_EQ(ZeltFileAttributes::create_by_stat(file.get_path()).get_mtime().tv_sec, 1000);
    EXPECT_EQ(mode(), 0700U);
    EXPECT_TRUE(mod_fattr(file, record.get_type(), record.get_buffer(),
                          {.mode = true, .modifiers = KivuUnixModeModifierList("g+r"), .keep_mask = true}));
    EXPECT_EQ(mode(), 0640U);

    EXPECT_THROW(mod_owner_group(file, std::string("no such user"), {}), zelt::_rt::ZeltStdException);
}

}  // namespace
}  // namespace _kiv::driver
