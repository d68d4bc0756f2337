/*
 * Checks how two umasks are split into common and separate bits, and which digest names
 * KivsHashManager accepts for its secure and its other kind of hash.
 */
#include <gtest/gtest.h>

#include "auth/handlers/privilege_separation_umask.h"
#include "auth/hash_manager.h"

namespace _kiv {
namespace {

using zelt::_rt::ZeltIllegalArgumentException;

TEST(PrivilegeSeparationUmask, SplitsTwoMasksIntoSharedAndExtraBits) {
    proto::security::KivpPrivilegeSeparationUmask mask(0023, 0006);
    // The masks 0023 and 0006 share the bit 0002; what remains is 0021 for files and 0004 for
    // directories.
    EXPECT_EQ(mask.to_string(), "ps_umask[1:0002, f=1:0021, d=1:0004]");
    mask.set_umasks(0022, 0022);
    // Two equal masks set separately still count as separate, unlike one set by set_umask.
    EXPECT_FALSE(mask.is_common_only());
    mask.set_umask(0027);
    EXPECT_EQ(mask.to_string(), "ps_umask[1:0027, f=0:0000, d=0:0000]");
    EXPECT_THROW(mask.get_umask_for_file(), zelt::_rt::ZeltIllegalStateException);
}

TEST(HashManager, AdmitsOnlyListedDigestsForTheSecureKind) {
    using security::KivsHashManager;
    // The same names that fail here as the secure digest are not restricted as the second one.
    for (const char* name : {"sha-256", "MD4", "CRC32"})
        EXPECT_THROW(KivsHashManager(name, ""), ZeltIllegalArgumentException) << name;
    for (const char* name : {"md4", "XXH-64", "CRC32"}) {
        const KivsHashManager manager("Tiger", name);
        EXPECT_EQ(manager.make_hash(KivsHashManager::kSecureKind)->get_algorithm(), "Tiger");
        EXPECT_EQ(manager.make_hash(1)->get_algorithm(), name);
    }
    const KivsHashManager manager("", "nothing");
    // An empty secure name yields no hash instead of an error, while the unknown kind 0 throws.
    EXPECT_FALSE(manager.make_hash(KivsHashManager::kSecureKind));
    EXPECT_THROW(manager.make_hash(0), ZeltIllegalArgumentException);
}

}  // namespace
}  // namespace _kiv
