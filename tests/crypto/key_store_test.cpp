#include "crypto/key/key_store.h"

#include <gmock/gmock.h>

#include "tests/crypto/fixtures.h"
#include "tests/support/thrown.h"

namespace zelt::security::key {
namespace {

using namespace test;
using _rt::ZeltIllegalStateException;

// Classes that a later encoding might add: a key of one of them is none of the kinds that the store knows.
class LaterPublicKey : public Cloneable<LaterPublicKey, _factory::ZeltX509PublicKey> {};
class LaterPrivateKey : public Cloneable<LaterPrivateKey, ZeltRSAPrivateKey> {};
class LaterSecretKey : public Cloneable<LaterSecretKey, crypto::key::ZeltSecretKey> {};

TEST(KeyKinds, AreExactClassesAndTheStoreTakesNoOtherKey) {
    enum Kind { kNone, kPrivate, kPublic, kSecret };
    const std::pair<std::shared_ptr<const ZeltKey>, Kind> keys[] = {
        {std::make_shared<_factory::ZeltPKCS8PrivateKey>(), kPrivate},
        {std::make_shared<ZeltRSAPrivateKey>(), kPrivate},
        {std::make_shared<_factory::ZeltX509PublicKey>(), kPublic},
        {std::make_shared<ZeltRSAPublicKey>(), kPublic},
        {std::make_shared<crypto::key::ZeltSecretKey>(), kSecret},
        {std::make_shared<ZeltKey>(), kNone},
        {std::make_shared<ZeltPrivateKey>(), kNone},
        {std::make_shared<ZeltPublicKey>(), kNone},
        {std::make_shared<LaterPrivateKey>(), kNone},
        {std::make_shared<LaterPublicKey>(), kNone},
        {std::make_shared<LaterSecretKey>(), kNone},
    };
    for (const auto& [held, kind] : keys) {
        const ZeltKey& key = *held;
        SCOPED_TRACE(typeid(key).name());
        EXPECT_EQ(ZeltKeyStore::is_private_key(key), kind == kPrivate);
        EXPECT_EQ(ZeltKeyStore::is_public_key(key), kind == kPublic);
        EXPECT_EQ(ZeltKeyStore::is_secret_key(key), kind == kSecret);

        ZeltKeyStore store;
        if (kind == kNone) {
            EXPECT_THROW(store.begin_key_entry("key", key), ZeltKeyStoreException);
        } else {
            store.begin_key_entry("key", key);
            store.commit_key_entry();
            const ZeltKey& stored = store.get_key("key");
            EXPECT_EQ(typeid(stored), typeid(key));
        }
    }
}

class KeyStore : public testing::Test {
protected:
    KeyStore() {
        store_.begin_key_entry("server", _factory::ZeltPKCS8PrivateKey(counting(4), "RSA"));
        store_.add_certificate_to_key_entry(FakeCertificate("leaf"));
        store_.add_certificate_to_key_entry(FakeCertificate("issuer"));
        store_.commit_key_entry();
        store_.begin_key_entry("public", ZeltRSAPublicKey());
        store_.commit_key_entry();
        store_.begin_key_entry("secret", secret_key(counting(16)));
        store_.commit_key_entry();
        store_.set_certificate_entry("root", FakeCertificate("root"));
    }

    ZeltKeyStore store_;
};

TEST_F(KeyStore, HandsOutWhatEachKindOfEntryHolds) {
    EXPECT_TRUE(ZeltKeyStore::is_private_key(store_.get_key("server")));
    EXPECT_TRUE(ZeltKeyStore::is_public_key(store_.get_key("public")));
    EXPECT_TRUE(ZeltKeyStore::is_secret_key(store_.get_key("secret")));
    EXPECT_EQ(store_.get_certificate("server").get_type(), "leaf");
    EXPECT_EQ(store_.get_certificate_chain_length("server"), 2u);
    EXPECT_EQ(store_.get_certificate_chain_element("server", 1).get_type(), "issuer");
    EXPECT_EQ(store_.get_certificate("root").get_type(), "root");
    EXPECT_EQ(store_.get_certificate_chain_length("root"), 0u);

    for (const std::string alias : {"server", "public", "secret", "root", "Server"}) {
        EXPECT_EQ(store_.has_key(alias), alias != "root" && alias != "Server");
        EXPECT_EQ(store_.has_certificate(alias), alias == "root" || alias == "server");
        EXPECT_EQ(store_.is_certificate_entry(alias), alias == "root");
    }
    EXPECT_THROW(store_.get_key("root"), ZeltIllegalStateException);
    EXPECT_THROW(store_.get_certificate("public"), ZeltIllegalStateException);
    EXPECT_THROW(store_.get_certificate_chain_element("server", 2), ZeltIllegalStateException);
    EXPECT_THROW(store_.get_certificate_chain_length("absent"), ZeltIllegalStateException);
}

TEST_F(KeyStore, EnumeratesItsAliasesAndKeepsTheFirstEntryOfEach) {
    store_.set_certificate_entry("root", FakeCertificate("usurper"));
    store_.begin_key_entry("root", secret_key({}));
    store_.commit_key_entry();
    EXPECT_EQ(store_.get_certificate("root").get_type(), "root");

    store_.delete_entry("secret");
    store_.delete_entry("absent");
    std::vector<std::string> seen;
    for (store_.aliases(); store_.has_more_aliases();)
        seen.push_back(store_.next_alias());
    EXPECT_THAT(seen, testing::UnorderedElementsAre("server", "public", "root"));
    EXPECT_THROW(store_.next_alias(), _rt::ZeltNoSuchElementException);
}

TEST_F(KeyStore, CannotBeReadWhileAnEntryIsPendingNorAfterAReset) {
    EXPECT_THROW(store_.begin_key_entry("new", ZeltPrivateKey()), ZeltKeyStoreException);
    store_.begin_key_entry("new", ZeltRSAPublicKey());
    EXPECT_THROW(store_.add_certificate_to_key_entry(FakeCertificate("leaf")), ZeltKeyStoreException);
    EXPECT_EQ(thrown_by([&] { store_.has_key("server"); }).get_message(),
              "The key store is modifying at an key entry.");
    EXPECT_EQ(store_.size(), 4u);
    store_.cancel_key_entry();
    EXPECT_FALSE(store_.contains_alias("new"));

    store_.commit_key_entry();
    EXPECT_EQ(thrown_by([&] { store_.has_key(""); }).get_message(), "Unexpected null key store entry.");

    store_.reset();
    EXPECT_EQ(thrown_by([&] { store_.size(); }).get_message(), "The key store is not initialized yet.");
}

TEST(KeyStoreEntry, ChangesNoMoreOnceItIsReadOnly) {
    struct Attribute : ks::ZeltKeyStoreEntryAttribute {
        std::unique_ptr<ZeltKeyStoreEntryAttribute> clone() const override { return std::make_unique<Attribute>(); }
    };
    ks::ZeltKeyStorePrivateKeyEntry entry;
    entry.add_attribute(Attribute());
    entry.make_read_only();

    EXPECT_THROW(entry.add_attribute(Attribute()), ZeltIllegalStateException);
    EXPECT_THROW(entry.set_key(ZeltRSAPrivateKey()), ZeltIllegalStateException);
    EXPECT_THROW(entry.add_certificate(FakeCertificate("leaf")), ZeltIllegalStateException);
    EXPECT_THROW(entry.get_key(), ZeltIllegalStateException);
    entry.get_attributes().next_attribute();
    EXPECT_THROW(entry.next_attribute(), _rt::ZeltStdException);
}

}  // namespace
}  // namespace zelt::security::key
