#include <gmock/gmock.h>

#include "operation/driver/algorithm_names.h"
#include "operation/driver/properties.h"
#include "operation/driver/session/application_data.h"
#include "operation/driver/session/session_driver.h"
#include "protocol/session/properties/application_attributes.h"
#include "tests/operation/driver/test_adapter.h"
#include "tests/protocol/session/operation/fakes.h"
#include "tests/support/captured_log.h"

namespace _kiv::driver::_session {
namespace {

using proto::KivpSessionProperties;
using proto::version::kCurrentVersion;
using zelt::_rt::ZeltIllegalArgumentException;

class Handler final : public test::Silent<KivdSessionOperationHandler> {
public:
    Handler(KivpSessionProperties& properties, std::uint16_t opseq, const RequestSettings& settings = {})
        : Silent({.opseq = opseq}, {.properties = &properties}, settings, nullptr, nullptr) {}

    bool is_initiator() const noexcept override { return true; }
};

class SessionDriver final : public KivdSessionDriver {
public:
    SessionDriver(KivpSessionProperties& properties, Handler& handler) : KivdSessionDriver(properties, handler) {}

    proto::DriverCallbacks& get_entry_table() override { return adapter_; }
    bool is_server() const override { return true; }
    bool is_responder() const override { return false; }
    bool has_message_filters() const override { return false; }
    bool get_responder_setting_a() const override { return false; }
    bool get_responder_setting_b() const override { return false; }
    transport::ConnectionTexts get_connection_text() const override { return {}; }
    std::string get_user_text() const override { return {}; }

private:
    test::Adapter adapter_;
};

TEST(DriverHandler, CannotWipeTheOptionsThatThePeerHasSent) {
    KivpSessionProperties properties;
    properties.set_sess_opts(0x02);
    const Handler early(properties, 0, {.no_disk_io = true});
    EXPECT_EQ(properties.get_sess_opts(), 0x8000'0000);

    properties.set_code_page(65001);
    EXPECT_THROW(Handler(properties, 0), zelt::_rt::ZeltIllegalStateException);
    Handler numbered(properties, 4, {.resolve_paths = true});
    numbered.set_option(0x01, true);
    EXPECT_EQ(numbered.get_own_options(), 0x2000'0001U);
    EXPECT_FALSE(numbered.is_option_set(0x03));
    EXPECT_EQ(properties.get_sess_opts(), 0x8000'0000);
}

TEST(DriverHandler, RefusesABenchmarkOnASessionThatWouldRunItForReal) {
    KivpSessionProperties properties;
    EXPECT_THROW(Handler(properties, 4, {.no_disk_io = true}), zelt::_rt::ZeltIllegalArgumentException);
    const Handler first(properties, 0, {.no_disk_io = true});
    EXPECT_NO_THROW(Handler(properties, 4, {.no_disk_io = true}));
}

TEST(SessionDriver, ThePeerCannotWeakenTheCheckOfAnEntry) {
    const test::TempDir folder;
    folder.write("outside/file");
    folder.make_link("root/link", folder / "outside");
    KivpSessionProperties properties;
    properties.add_docroot({"main", folder / "root", {.remove = true}});
    Handler handler(properties, 0, {.resolve_paths = false});
    const SessionDriver session(properties, handler);

    const _rt::KivFile file(folder / "root/link/file");
    EXPECT_EQ(session.check_access(file, AccessType::kDelete, PathForm::kEntry), AccessStatus::kOutsideRoots);
    EXPECT_EQ(session.check_access(file, AccessType::kDelete, PathForm::kCanonical), AccessStatus::kGranted);
    handler.set_option(proto::session_option::kResolvePaths, true);
    EXPECT_EQ(session.check_access(file, AccessType::kDelete, PathForm::kCanonical), AccessStatus::kOutsideRoots);
}

TEST(DriverProperties, RoundBlockSizesDown) {
    KivpSessionProperties session_properties;
    session_properties.set_ses_buffer_size_decided(400);
    Handler handler(session_properties, 0);
    SessionDriver session(session_properties, handler);

    const test::CapturedLog log;
    KivdProperties properties;
    properties.setup(session,
                     {.block_sizes = {.init_header = 400, .init_content = 500, .max_header = 900, .max_content = 100}});
    EXPECT_EQ(properties.get_init_header_block_size(), 400U);
    EXPECT_EQ(properties.get_max_header_block_size(), 400U);
    EXPECT_EQ(properties.get_init_content_block_size(), 100U);
    EXPECT_EQ(test::lines_of(log.text()).size(), 3U);
    EXPECT_THAT(log.text(), testing::HasSubstr("Rounding the initial content block size (400 bytes) to 100 bytes of "
                                               "the maximum content block size."));
}

TEST(ApplicationData, TravelsInTheHelloToAPeerThatKnowsIt) {
    using Command = proto::KivpEnvironmentVariableModifier::Command;
    const proto::KivpEnvironmentVariableModifier set{Command::kSet, true, "NAME", "caf\xC3\xA9"};
    const proto::KivpEnvironmentVariableModifier get{Command::kGet, false, "HOME"};
    const KivdStringConverter converter("UTF-8", 1200);

    KivpSessionProperties client;
    client.get_app_attributes().add_received_uint64(70, 1ULL << 40);
    client.get_app_attributes().add_received_string(1, "job 7");
    client.get_env_modifiers().init(proto::KivpEnvironmentVariableModifierSet::Content::kCommands);
    client.get_env_modifiers().add(set);
    client.get_env_modifiers().add(get);
    client.get_env_modifiers().fix();

    const auto exchange = [&](proto::version::Version version, KivpSessionProperties& server) {
        const auto hello = proto::msg::KivpHelloMessage::create(proto::msg::MessageLevel::kSession);
        ApplicationData(client, converter).add_app_attrs_to_hello(*hello, version);
        ApplicationData(client, converter).add_env_modifiers_to_hello(*hello, version);
        ApplicationData(server, converter).read_app_attrs_from_hello(*hello);
        ApplicationData(server, converter).read_env_modifiers_from_hello(*hello);
    };

    KivpSessionProperties server;
    exchange(kCurrentVersion, server);
    EXPECT_EQ(server.get_peer_app_attributes().begin()->get_uint64(), 1ULL << 40);
    EXPECT_EQ(server.get_peer_app_attributes().get_text_attr(), "job 7");
    EXPECT_EQ(server.get_env_modifiers().next(), set);
    EXPECT_EQ(server.get_env_modifiers().next(), get);

    KivpSessionProperties old_server;
    exchange(proto::version::KivpProtocolVersion::make(1, 0), old_server);
    EXPECT_FALSE(old_server.get_peer_app_attributes().has_attrs() || old_server.get_env_modifiers().has_entries());
}

TEST(AlgorithmNames, MapToTheirCodesOnTheWire) {
    EXPECT_EQ(crypt_method_to_code("AES192/CBC"), 4);
    EXPECT_EQ(crypt_method_to_code("AES256/CTR/VMAC64"), 47);
    EXPECT_EQ(code_to_digest(digest_to_code("XXH128")), "XXH128");
    EXPECT_THROW(digest_to_code("sha256"), ZeltIllegalArgumentException);

    for (const auto& [level, code] : {std::pair{-1, 1}, {0, 2}, {6, 128}, {9, 1024}}) {
        EXPECT_EQ(deflate_level_to_code(level), code);
        EXPECT_EQ(code_to_deflate_level(static_cast<std::uint16_t>(code)), level);
    }
    EXPECT_THROW(deflate_level_to_code(10), ZeltIllegalArgumentException);
    EXPECT_THROW(code_to_deflate_level(3), ZeltIllegalArgumentException);
    EXPECT_THROW(code_to_deflate_level(2048), ZeltIllegalArgumentException);
}

}  // namespace
}  // namespace _kiv::driver::_session
