#include "protocol/session/negotiation/negotiation.h"

#include "protocol/messages/session/envelope.h"
#include "protocol/messages/session/signal.h"
#include "tests/protocol/session/whole/fixture.h"
#include "tests/support/thrown.h"

namespace test {
namespace {

using msg::KivpHelloMessage;
using msg::KivpResponseMessage;
using msg::KivpWelcomeMessage;
using msg::MessageLevel;
using testing::ElementsAre;
using testing::HasSubstr;
using version::KivpProtocolVersion;

// The numbers of the messages in their directions.
constexpr int kHello = 0;
constexpr int kRequest = 1;
constexpr int kWelcome = 0;
constexpr int kFirstResponse = 1;
constexpr int kSecondResponse = 2;

struct Told : interaction::listener::KivpSessionEventListener, interaction::listener::KivpAuthenticationEventListener {
    using Login = interaction::KivpAuthenticationEvent;

    void on_negotiating(const interaction::KivpSessionEvent&) override { events.emplace_back("negotiating"); }
    void on_established(const interaction::KivpSessionEvent& event) override {
        events.push_back(event.get_security_description() + " " + event.get_host_key_fingerprint().substr(0, 7));
    }
    void on_failed(const interaction::KivpSessionEvent& event) override {
        events.push_back("failed " + std::to_string(event.get_reason()));
    }
    void on_authenticating(const Login&) override {}
    void on_authenticated(const Login& event) override {
        events.push_back(event.get_user_name() + " with " + std::string(event.get_passphrase()->view()));
    }
    void on_authentication_failed(const Login& event) override { events.push_back("not " + event.get_user_name()); }

    std::vector<std::string> events;
};

TEST(Negotiation, TellsInterceptorsAndListenersOfEachStep) {
    Told told;
    Chat chat;
    chat.interaction = {.authentication = &told, .session = &told};
    ASSERT_TRUE(chat.negotiate());

    EXPECT_EQ(chat.client_interceptor.calls,
              "notify0 notified1 a1 b1 next1 complete1 completed2 notify2 notified4 a4 b4 next4 complete4 completed8 "
              "notify8 notified16 a16 b16");
    EXPECT_EQ(chat.server_interceptor.calls,
              "next0 complete0 completed1 notify1 notified2 a2 b2 next2 complete2 completed4 notify4 notified8 a8 b8 "
              "next8 complete8 completed16");
    EXPECT_THAT(told.events, ElementsAre("negotiating", std::string(kUser) + " with " + kPassword,
                                         "AES/CTR/NoPadding/HmacSHA256 SHA256:"));
    EXPECT_TRUE(chat.client.session->get_properties().get_passphrase().empty());
    EXPECT_EQ(chat.server.session->get_properties().get_auth_user_name(), kUser);
    EXPECT_EQ(chat.server.session->get_curdir(), chat.home.path());
    EXPECT_EQ(thrown_by<KivpException>([&] { chat.server.session->connect(*chat.server_op); }).get_message(),
              "The session is in server side.");
}

TEST(Negotiation, LeavesBothSidesWithTheSameDecisions) {
    constexpr std::uint16_t kUtf16 = 1200, kUtf32 = 12000, kAscii = 1;
    Chat chat;
    KivpSessionProperties& offer = *chat.client.properties;
    KivpSessionProperties& rules = *chat.server.properties;
    // The server's order decides the cipher, the client's the code page.
    chat.offer({cipher_id::kAes128CbcHmac, cipher_id::kAes128CbcVmac},
               {cipher_id::kAes128CbcVmac, cipher_id::kAes128CbcHmac});
    for (const std::uint16_t code_page : {kUtf32, kUtf16, kAscii})
        offer.add_encoding(code_page);
    for (const std::uint16_t code_page : {kAscii, kUtf16})
        rules.add_encoding(code_page);
    offer.set_ses_buffer_size(64 << 10);
    rules.set_ses_buffer_size(1 << 20);
    offer.set_integrity_flags_offer(CipherFlags::kNoIntegrityCheck);
    offer.set_compress_alg_offer(CompressorFields::kDeflate);
    offer.add_compress_levels_offer(0b11);
    offer.set_sess_opts(session_option::kNoApplicationIO | 5);
    offer.set_noaio({.file_count = 3, .file_size = 9, .flag_b = true});
    offer.set_xarn_cong_mode_req(4);
    chat.tamper(changing<KivpHelloMessage>(kHello, [](auto& hello) { hello.set_lowest_version(0x0D); }));
    ASSERT_TRUE(chat.negotiate());

    for (const KivpSessionProperties* side : {&offer, &rules}) {
        EXPECT_EQ(side->get_cipher_spec().cipher, cipher_id::kAes128CbcVmac);
        EXPECT_TRUE(side->get_cipher_spec().mac_disabled);
        EXPECT_EQ(side->get_code_page(), kUtf16);
        EXPECT_EQ(side->get_ses_buffer_size_decided(), 64U << 10);
        EXPECT_EQ(side->get_compress_spec().algorithm, 0) << "Two levels are no request.";
        EXPECT_EQ(side->get_negotiated_proto_ver(), KivpProtocolVersion::make(1, 5));
        EXPECT_EQ(side->get_xarn_cong_mode(), 4);
        EXPECT_EQ(side->get_sess_opts(), session_option::kNoApplicationIO | 5);
        EXPECT_TRUE(side->get_noaio().file_size == 9 && side->get_noaio().flag_b && !side->get_noaio().flag_a);
    }
    EXPECT_TRUE(chat.client.session->is_encrypted() && !chat.client.session->has_integrity());
}

TEST(Negotiation, PassesOverAHashThatIsNoMacOnlyWhenTheCipherNeedsAMac) {
    const std::pair<std::uint8_t, std::uint8_t> cipher_and_digest[] = {{cipher_id::kAes128CbcHmac, digest_id::kSha256},
                                                                       {cipher_id::kPlain, digest_id::kMm32}};
    for (const auto& [cipher, digest] : cipher_and_digest) {
        SCOPED_TRACE(cipher);
        Chat chat;
        chat.offer({cipher}, {cipher});
        for (KivpSessionProperties* side : {chat.client.properties.get(), chat.server.properties.get()}) {
            side->add_digest_alg(digest_id::kMm32);
            side->add_digest_alg(digest_id::kSha256);
        }
        chat.server.properties->set_force_plain(cipher == cipher_id::kPlain);
        ASSERT_TRUE(chat.negotiate());
        for (const KivpSession* side : {chat.client.session.get(), chat.server.session.get()}) {
            EXPECT_EQ(side->get_properties().get_cipher_spec().cipher, cipher);
            EXPECT_EQ(side->get_properties().get_digest_spec().algorithm, digest);
        }
    }
}

TEST(Negotiation, SignsTheWelcomeWithTheOneKindOfSignature) {
    Chat chat;
    std::optional<unsigned> kind;
    chat.tamper({}, changing<KivpWelcomeMessage>(kWelcome, [&](auto& welcome) {
                    welcome.rewind_credentials();
                    welcome.next_credential();
                    kind = welcome.get_credential_signature_kind();
                }));
    ASSERT_TRUE(chat.negotiate());
    EXPECT_EQ(kind, 1U);
}

struct Agreement {
    const char* name;
    void (*arrange)(Chat&);
    bool encrypted;
};

const Agreement kAgreements[] = {
    {"WithoutALogin",
     [](Chat& chat) {
         chat.login.required = false;
         chat.client.properties->set_username("");
     },
     true},
    {"OnPlainForAServerThatForcesIt",
     [](Chat& chat) {
         chat.offer({cipher_id::kAes256Gcm, cipher_id::kPlain}, {cipher_id::kAes256Gcm});
         chat.server.properties->set_force_plain(true);
     },
     false},
    {"OnPlainForAServerWithoutKeys",
     [](Chat& chat) {
         chat.offer({cipher_id::kAes256Gcm, cipher_id::kPlain}, {cipher_id::kAes256Gcm, cipher_id::kPlain});
         chat.server.properties->set_server_cert_option(false);
     },
     false},
    {"OnAMacThatTheClientAcceptsAfterAll",
     [](Chat& chat) {
         chat.client.properties->set_integrity_flags_offer(CipherFlags::kNoIntegrityCheck);
         chat.client.properties->set_accept_integrity_on_rejection(true);
         chat.server.properties->set_reject_integrity_disable(true);
     },
     true},
    {"ForAUserWhoseHomeIsMissing", [](Chat& chat) { chat.login.home += "/missing"; }, true},
};

class NegotiationAgrees : public testing::TestWithParam<Agreement> {};

TEST_P(NegotiationAgrees, AndPassesTheRequestOn) {
    Chat chat;
    GetParam().arrange(chat);
    ASSERT_TRUE(chat.negotiate());
    EXPECT_EQ(chat.client.session->has_integrity(), GetParam().encrypted);
    EXPECT_EQ(chat.server_op->topic, kTopic);
}

INSTANTIATE_TEST_SUITE_P(, NegotiationAgrees, testing::ValuesIn(kAgreements),
                         [](const auto& test) { return test.param.name; });

template <class Change>
void change_first_response(Chat& chat, Change change) {
    chat.tamper({}, changing<KivpResponseMessage>(kFirstResponse, change));
}

Relay::Message plain_success() {
    auto response = KivpResponseMessage::create(MessageLevel::kSession);
    response->add_status_flags(KivpResponseMessage::kNegotiation | KivpResponseMessage::kFinal);
    return response;
}

struct Refusal {
    const char* name;
    void (*arrange)(Chat&);
    /// 0 stands for a failure without a reason, a broken connection among them.
    Reason on_client;
    Reason on_server;
    const char* logged = "";
};

constexpr Reason kFailed = reason::kNegotiationFailed;

const Refusal kRefusals[] = {
    {"AWrongPassword", [](Chat& chat) { chat.client.properties->set_passphrase(zelt::SecretText("guess")); },
     reason::kAuthenticationFailed, reason::kAuthenticationFailed, "user inputs is not successful."},
    {"AnUnknownUser", [](Chat& chat) { chat.client.properties->set_username_bytes(KivpString(zelt::bytes_of("eve"))); },
     reason::kAuthenticationFailed, reason::kAuthenticationFailed, "since no challenge is found."},
    {"NoUserName", [](Chat& chat) { chat.client.properties->set_username(""); }, reason::kAuthenticationRequired,
     reason::kAuthenticationRequired, "No username was found"},
    {"NoCommonCipher", [](Chat& chat) { chat.offer({cipher_id::kAes128Gcm}, {cipher_id::kAes256Gcm}); }, kFailed,
     kFailed, "You could not decide a cipher"},
    {"ADigestThatIsNoMac",
     [](Chat& chat) {
         chat.offer({cipher_id::kAes128CbcHmac}, {cipher_id::kAes128CbcHmac});
         chat.client.properties->add_digest_alg(digest_id::kMm32);
         chat.server.properties->add_digest_alg(digest_id::kMm32);
     },
     kFailed, kFailed, "A cipher is available, but any secure message digest for it is not available."},
    {"NoMacThatTheServerCanUseWhileTheClientTakesOne",
     [](Chat& chat) {
         chat.offer({cipher_id::kAes128CbcHmac}, {cipher_id::kAes128CbcHmac});
         chat.client.properties->add_digest_alg(digest_id::kSha256);
         chat.server.properties->add_digest_alg(digest_id::kMm32);
         change_first_response(chat, [](auto& response) { response.set_message_digest(digest_id::kSha256, 256); });
     },
     kFailed, kFailed, "A cipher is available, but any secure message digest for it is not available."},
    {"AMacThatTheClientDoesNotWant",
     [](Chat& chat) {
         chat.client.properties->set_integrity_flags_offer(CipherFlags::kNoIntegrityCheck);
         chat.server.properties->set_reject_integrity_disable(true);
     },
     kFailed, kFailed, "but it was rejected by the server."},
    {"PlainForcedOnAClientThatDoesNotListIt", [](Chat& chat) { chat.server.properties->set_force_plain(true); },
     kFailed, kFailed},
    {"AServerWithoutTheKeysThatAreRequired",
     [](Chat& chat) {
         chat.client.properties->get_server_verification().policy.security_required = true;
         chat.server.properties->set_server_cert_option(false);
     },
     reason::kKeyExchangeRequired, 0},
    {"AnUnknownHost",
     [](Chat& chat) {
         auto& verification = chat.client.properties->get_server_verification();
         verification.host_key_checking = security::StrictHostKeyChecking::kYes;
         verification.policy.invalid_cert_fatal = true;
     },
     reason::kKeyExchangeRequired, 0},
    {"AClientThatSendsNoKey",
     [](Chat& chat) {
         chat.client.properties->get_server_verification().host_key_checking = security::StrictHostKeyChecking::kYes;
         chat.server.properties->get_server_verification().policy.security_required = true;
     },
     reason::kKeyExchangeRequired, reason::kKeyExchangeRequired, "Key exchange is required"},
    {"AnUnknownClientVersion",
     [](Chat& chat) {
         chat.tamper(changing<KivpHelloMessage>(kHello, [](auto& hello) { hello.set_lowest_version(0x18); }));
     },
     reason::kIncompatibleProtocolVersion, reason::kIncompatibleProtocolVersion},
    {"AnUnknownServerVersion",
     [](Chat& chat) { change_first_response(chat, [](auto& response) { response.set_protocol_version(0x18); }); },
     reason::kIncompatibleProtocolVersion, reason::kIncompatibleProtocolVersion},
    {"AMissingHomeForAnOldClient",
     [](Chat& chat) {
         chat.login.home += "/missing";
         chat.tamper(changing<KivpHelloMessage>(kHello, [](auto& hello) { hello.set_lowest_version(0x09); }));
     },
     0, reason::kFileNotFound},
    {"TheOperation", [](Chat& chat) { chat.server_op->refusal = reason::kPermissionDenied; }, reason::kPermissionDenied,
     0},

    {"ADowngradeToPlain",
     [](Chat& chat) {
         change_first_response(chat,
                               [](auto& response) { response.set_block_cipher_transformation(cipher_id::kPlain); });
     },
     kFailed, kFailed},
    {"ADowngradeToPlainContent",
     [](Chat& chat) {
         change_first_response(
             chat, [](auto& response) { response.remove_block_cipher_flags(CipherFlags::kEncryptContent); });
     },
     kFailed, kFailed},
    {"ADowngradeToNoMac",
     [](Chat& chat) {
         change_first_response(
             chat, [](auto& response) { response.add_block_cipher_flags2(CipherFlags::kNoIntegrityCheck); });
     },
     kFailed, kFailed},
    {"ADowngradeToAWeakerMac",
     [](Chat& chat) {
         change_first_response(chat, [](auto& response) { response.set_message_digest(digest_id::kMd5, 128); });
     },
     kFailed, kFailed},
    {"AResponseStrippedOfItsCipher",
     [](Chat& chat) { change_first_response(chat, [](auto& response) { response.remove_block_cipher(); }); }, kFailed,
     kFailed},
    {"ACipherWithoutAKey",
     [](Chat& chat) {
         chat.server.properties->set_server_cert_option(false);
         change_first_response(chat, [](auto& response) {
             response.set_block_cipher_transformation(cipher_id::kAes256CtrHmac);
             response.add_block_cipher_flags(CipherFlags::kEncryptHeader | CipherFlags::kEncryptContent);
         });
     },
     kFailed, kFailed, "A cipher is chosen, but no protection key for session messages was setup."},
    {"AResponseThatIsNoPartOfIt",
     [](Chat& chat) { change_first_response(chat, [](auto& response) { response.set_status_flags(0); }); }, kFailed, 0},
    {"APlainSecondResponse", [](Chat& chat) { chat.tamper({}, replacing(kSecondResponse, plain_success())); }, kFailed,
     0},
    {"APlainRequest",
     [](Chat& chat) {
         chat.login.required = false;
         chat.tamper(replacing(kRequest, msg::KivpRequestMessage::create(MessageLevel::kSession)));
     },
     0, kFailed},
    {"ToGoOnAfterASignal",
     [](Chat& chat) {
         chat.tamper(
             replacing(kRequest, msg::KivpSignalMessage::create(reason::kApplicationAborted, MessageLevel::kSession)));
     },
     0, reason::kApplicationAborted},
    {"ALoginOfTheWrongKind",
     [](Chat& chat) {
         chat.tamper({}, changing<KivpWelcomeMessage>(kWelcome, [](auto& welcome) {
                         welcome.set_challenge({msg::ChallengeKind::kTwo, true});
                     }));
     },
     reason::kProtocolInternalError, 0},
};

class NegotiationRefuses : public testing::TestWithParam<Refusal> {};

TEST_P(NegotiationRefuses, WithItsReasonAndGivesNothingAway) {
    Chat chat;
    GetParam().arrange(chat);
    if (!chat.relay)
        chat.tamper();
    EXPECT_FALSE(chat.negotiate());

    EXPECT_EQ(chat.client.failure, GetParam().on_client) << chat.client.failure_text;
    EXPECT_EQ(chat.server.failure.value_or(0), GetParam().on_server) << chat.server.failure_text;
    EXPECT_THAT(chat.log.text(), HasSubstr(GetParam().logged));
    EXPECT_FALSE(chat.relay->saw(kPassword));
    EXPECT_FALSE(chat.relay->saw(kTopic));
}

INSTANTIATE_TEST_SUITE_P(, NegotiationRefuses, testing::ValuesIn(kRefusals),
                         [](const auto& test) { return test.param.name; });

TEST(Negotiation, ReportsAFailedLoginBeforeItThrows) {
    Told told;
    Chat chat;
    chat.interaction = {.authentication = &told, .session = &told};
    chat.client.properties->set_passphrase(zelt::SecretText("guess"));
    EXPECT_FALSE(chat.negotiate());
    EXPECT_THAT(told.events, ElementsAre("negotiating", "not alice", "failed " + std::to_string(0x9008)));
}

TEST(Negotiation, SaysSoWhenTheServerHangsUpAtOnce) {
    Chat chat;
    chat.connection.far.reset();
    const auto session = KivpSession::create_tcp(chat.connection.near.release(), std::move(chat.client.properties),
                                                 chat.client_interceptor);
    EXPECT_EQ(thrown_by<KivpException>([&] { session->connect(*chat.client_op); }).get_reason(), reason::kNoWelcome);
}

TEST(Negotiation, TakesTheDirectoriesOfAnAnonymousSessionFromTheFirstDocumentRoot) {
    Chat chat;
    chat.login.required = false;
    chat.server.properties->add_docroot({"first", "/srv//data/", {}});
    chat.server.properties->add_docroot({"second", "/srv/other", {}});
    ASSERT_TRUE(chat.negotiate());
    EXPECT_EQ(chat.server.session->get_home_dir(), "/srv/data");
    EXPECT_EQ(chat.server.session->get_curdir(), "/srv/data");
}

TEST(Negotiation, OffersSecondaryChannelsOnlyToApplicationsThatUseThem) {
    using Address = SecondaryChannelAddress;
    for (const int app_type : {1, 2}) {
        Chat chat;
        chat.client.properties->set_app_type(static_cast<std::uint8_t>(app_type));
        chat.server.properties->add_sch_service_properties({3, {.port = 7000, .xarn = true, .xarn_port = 65534}, true});
        chat.server.properties->add_sch_service_properties({1, {.port = 80, .tcp = true, .ws = true, .hostname = "b"}});
        ASSERT_TRUE(chat.negotiate());

        const auto& offered = chat.server_interceptor.handler->get_negotiation().get_secondary_channels();
        const auto& taken = chat.client_interceptor.handler->get_negotiation().get_secondary_channels();
        EXPECT_EQ(taken.identifier, offered.identifier);
        if (app_type == 2) {
            EXPECT_TRUE(taken.channels.empty() && !taken.identifier);
            continue;
        }
        EXPECT_EQ(taken.identifier.value().get_length(), 128U);
        EXPECT_THAT(taken.channels, ElementsAre(Address{.port = 7001, .xarn = true, .xarn_port = 65535},
                                                Address{.port = 7002, .xarn = true, .xarn_port = 1},
                                                Address{.port = 80, .tcp = true, .ws = true, .hostname = "b"}));
    }
}

TEST(Negotiation, TakesNoMegabytesFromAStranger) {
    const zelt::Bytes ballast(2 << 20);
    const auto long_hello = changing<KivpHelloMessage>(kHello, [&](auto& hello) {
        constexpr std::size_t kAttributeSize = 32 << 10;
        for (std::size_t at = 0; at < ballast.size(); at += kAttributeSize) {
            hello.set_attribute_string(zelt::ByteView(ballast).subspan(at, kAttributeSize));
            hello.append_application_attribute();
        }
    });
    const auto long_envelope =
        changing<msg::KivpSecureMessage>(kRequest, [&](auto& envelope) { envelope.assign_payload(ballast); });

    for (const Relay::Tamper& tamper : {long_hello, long_envelope}) {
        Chat chat;
        chat.tamper(tamper);
        EXPECT_FALSE(chat.negotiate());
        EXPECT_THAT(chat.server.failure_text, HasSubstr("too long for a negotiation"));
    }
}

}  // namespace
}  // namespace test
