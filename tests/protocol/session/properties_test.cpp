/*
 * Checks what session properties refuse and derive, how session identifiers compare, how
 * environment commands are answered, and how the default handlers ask questions on a terminal. The
 * dialogue tests fill standard input beforehand, mostly close it, and compare captured standard
 * output with the exact prompts. Closing the input makes a further read meet its end instead of
 * waiting. Answers are used up line by line, so the order of the questions within a test matters.
 */
#include <gmock/gmock.h>

#include "product/services/signals.h"
#include "protocol/base/exception.h"
#include "protocol/session/interaction/default_handlers.h"
#include "protocol/session/properties/session_properties.h"
#include "protocol/session/session_identifier.h"
#include "runtime/core/scope_exit.h"
#include "tests/support/standard_input.h"
#include "tests/support/thrown.h"

namespace _kiv::proto {
namespace {

using namespace interaction;
using testing::ElementsAre;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;
using zelt::_rt::ZeltIllegalArgumentException;
using zelt::_rt::ZeltIllegalStateException;
using Modifier = KivpEnvironmentVariableModifier;
using ModifierSet = KivpEnvironmentVariableModifierSet;

TEST(SessionProperties, RefuseWhatTheyCannotHold) {
    KivpSessionProperties properties;
    EXPECT_EQ(test::thrown_by([&] { properties.get_cipher_at(0); }).get_message(),
              "The given index of a transformation for cipher is over the number of them saved.");
    // One group too many, as 1,001 entries show. The next check proves that the refused user was
    // not stored either.
    EXPECT_THROW(properties.set_unix_user({1, 1, std::vector<gid_t>(1001)}), ZeltIllegalArgumentException);
    EXPECT_THROW(properties.get_unix_user(), ZeltIllegalStateException);
    EXPECT_THROW(properties.add_docroot({"relative", "srv", {}}), ZeltIllegalArgumentException);
    // One byte more than a 16-bit length can express.
    EXPECT_THROW(KivpString(zelt::Bytes(65'536)), ZeltIllegalArgumentException);
}

TEST(SessionProperties, KeepTheHighestPeerVersionAndFollowTheHome) {
    KivpSessionProperties properties;
    properties.set_peer_proto_ver(0x12);
    // A lower version that arrives later must not replace the higher one.
    properties.set_peer_proto_ver(0x0A);
    EXPECT_EQ(properties.get_peer_proto_ver(), 0x12);

    // The script is given before the home is known, so its tilde has to be resolved once
    // set_home_dir has run. The directory's tilde is not at the start and stays.
    properties.set_callback_files({true, "~/notify", "/var/~"});
    properties.set_home_dir("/home/u");
    EXPECT_EQ(properties.get_callback_files().script, "/home/u/notify");
    EXPECT_EQ(properties.get_callback_files().directory, "/var/~");

    EXPECT_EQ(properties.describe_user(), "anonymous");
    properties.set_username("u");
    properties.set_remote_host("h");
    EXPECT_EQ(properties.describe_user(KivpSessionProperties::HostSeparator::kBlank), "u [h]");
}

// Leading zeros do not count, and a longer number is the larger one: FF is 255 and 01 05 is 261,
// although FF is the greater first byte. The padded 00 01 05 is still one more than 01 04.
TEST(SessionIdentifier, ComparesAsANumber) {
    const auto id = [](zelt::Bytes bytes) { return KivpSessionIdentifier(bytes); };
    EXPECT_EQ(id({0, 5}), id({5}));
    EXPECT_TRUE(id({0xFF}).less(id({1, 5})));
    EXPECT_TRUE(id({1, 4}).less(id({0, 1, 5})));
    EXPECT_FALSE(id({1, 5}).less(id({5})));
    EXPECT_NE(KivpSessionIdentifier::generate(), KivpSessionIdentifier::generate());
}

TEST(EnvironmentModifiers, ArePerformedInOrderAndAnswered) {
    using enum Modifier::Command;
    ModifierSet commands;
    // A set accepts commands only between init and fix, as this check and the one after fix show.
    EXPECT_THROW(commands.add({}), ZeltIllegalStateException);
    commands.init(ModifierSet::Content::kCommands);
    // Seven commands give six answers, because the unknown command 7 is passed over. The second
    // set has false for its flag and leaves the existing value alone, so the get after it reads
    // "first". The name "A=B" is invalid and is answered with EINVAL, and the commands after it
    // still run. The unset also keeps the variable from outliving the test.
    for (const Modifier& command :
         {Modifier{kSet, true, "KIV_TEST", "first"}, Modifier{kSet, false, "KIV_TEST", "second"},
          Modifier{kGet, false, "KIV_TEST"}, Modifier{Modifier::Command{7}}, Modifier{kSet, true, "A=B"},
          Modifier{kUnset, false, "KIV_TEST"}, Modifier{kGet, false, "KIV_TEST"}})
        commands.add(command);
    commands.fix();
    EXPECT_THROW(commands.add({}), ZeltIllegalStateException);

    ModifierSet results;
    perform_env_modifier(commands, results);
    std::vector<Modifier> answers;
    while (results.has_next())
        answers.push_back(results.next());
    // The answer to a set repeats its flag and name but not its value, while a get carries the
    // value found, or an empty one after the unset.
    EXPECT_THAT(answers,
                ElementsAre(Modifier{kSet, true, "KIV_TEST"}, Modifier{kSet, false, "KIV_TEST"},
                            Modifier{kGet, false, "KIV_TEST", "first"}, Modifier{kSet, true, "A=B", "", EINVAL},
                            Modifier{kUnset, false, "KIV_TEST"}, Modifier{kGet, false, "KIV_TEST"}));
    EXPECT_TRUE(results.is_fixed() && results.is_response());
}

TEST(TerminalDialogues, TakeOneLineEachHoweverLong) {
    // The first line is longer than the 99 characters that a user name keeps. Its rest must be
    // thrown away up to the line end, or it would be taken for the password.
    test::StandardInput input(std::string(99, 'u') + "yes, the rest of the line\r\nsecret\nphrase\n");
    input.close();
    KivpSessionProperties properties;
    properties.set_remote_host("h");

    CaptureStdout();
    properties.request_username();
    EXPECT_EQ(properties.get_username(), std::string(99, 'u'));
    // Replaces the long name to keep the expected prompt short.
    properties.set_username("u");
    properties.request_passphrase({});
    EXPECT_EQ(properties.get_passphrase().view(), "secret");
    properties.request_passphrase({.prompt = "Pass phrase", .target = "id_rsa", .omit_host_and_user = true});
    // The three lines have been read by now, so this meets the end of the input and yields an
    // empty passphrase rather than an error.
    properties.request_passphrase({.omit_host_and_user = true});
    EXPECT_TRUE(properties.get_passphrase().empty());
    EXPECT_EQ(GetCapturedStdout(), "Login as:u@h's password:\nid_rsa\nPass phrase:\nPassword:\n");
}

// The names in the question come from the command line or the other side, and may hold what moves a terminal.
TEST(TerminalDialogues, ShowTheUserAndHostOfAPasswordInTheOneEscapedForm) {
    test::StandardInput input("secret\n");
    input.close();
    KivpSessionProperties properties;
    properties.set_remote_host("h\x1B[2J");
    // E2 80 AE is the UTF-8 form of U+202E, which reverses the direction of the text after it. The
    // host above holds the sequence that clears a screen.
    properties.set_username("u\n\xE2\x80\xAE");

    CaptureStdout();
    properties.request_passphrase({});
    // The line feed is shown as a backslash and an n, and the other bytes as hexadecimal escapes,
    // so the prompt stays on one line.
    EXPECT_EQ(GetCapturedStdout(), "u\\n\\xE2\\x80\\xAE@h\\x1B[2J's password:\n");
}

TEST(TerminalDialogues, TrustAHostKeyOnlyForAYes) {
    test::StandardInput input("Yes\n yes\n\nno\n");
    input.close();
    KivpKnownHostsKeyConfirmationEvent event;
    auto& handler = handler::KivpKnownHostsKeyConfirmationEventDefaultHandler::get_instance();
    // An event without its names is refused before anything is read, which leaves "Yes" for the
    // first real question.
    EXPECT_THROW(handler.handle_event(event), zelt::util::interaction::ZeltInteractionException);
    event.set_host_name("h");
    event.set_fingerprint_algorithm("SHA256");
    event.set_fingerprint("abc");
    event.set_host_unknown(true);

    CaptureStdout();
    EXPECT_TRUE(handler.handle_event(event)->is_confirmed());
    EXPECT_EQ(GetCapturedStdout(),
              "A secure connection for host h can't be established.\nRSA key fingerprint is SHA256: abc.\n"
              "Are you sure you want to continue connecting [yes/no] ?");
    event.set_key_changed(true);
    CaptureStdout();
    // Four questions meet three remaining lines: " yes" with its leading blank, an empty line and
    // "no". The fourth meets the end of the input, and that is no consent either.
    for (int question = 0; question < 4; ++question)
        EXPECT_FALSE(handler.handle_event(event)->is_confirmed()) << question;
    EXPECT_THAT(GetCapturedStdout(), testing::StartsWith("!![WARNING] A server key might be changed"));
}

TEST(TerminalDialogues, EndWithoutAnAnswerAtASignal) {
    const test::StandardInput silent;
    KivpSessionProperties properties;
    // The input stays open and empty, so only the stored signal can end the wait. It is stored
    // outside the session and would abort later dialogues if it were not reset.
    _std::signal::store_signal(SIGINT);
    const zelt::ScopeExit forget([] { _std::signal::store_signal(0); });

    EXPECT_EQ(test::thrown_by<KivpException>([&] { properties.request_passphrase({}); }).get_reason(),
              reason::kApplicationAborted);
}

TEST(TerminalDialogues, AskForTheProxyOnceASession) {
    test::StandardInput input("me\r\nsecret\r\n");
    input.close();
    KivpWebSocketProxyAuthenticationEvent event;
    event.set_name("squid");
    event.set_realm("office");
    const auto handler = handler::KivpWebSocketProxyAuthenticationEventDefaultHandler::create();

    CaptureStdout();
    handler->handle_event(event);
    // The handler keeps the first answers. The input holds just one name and one password, and the
    // output must show each prompt once.
    const auto again = handler->handle_event(event);
    EXPECT_EQ(GetCapturedStdout(), "Login as for an HTTP proxy (squid) of office:Password for the proxy:\n");
    EXPECT_EQ(again->get_user_name(), "me");
    EXPECT_EQ(again->get_password().view(), "secret");
}

// A proxy's realm comes from the proxy, and a host name may come from the server.
TEST(TerminalDialogues, ShowWhatCameFromAPeerInTheOneForm) {
    test::StandardInput input("me\nsecret\nno\n");
    input.close();
    KivpWebSocketProxyAuthenticationEvent proxy;
    proxy.set_name("squid");
    // E9 alone is not valid UTF-8, while U+202E is valid but invisible. Both must appear as
    // escaped bytes.
    proxy.set_realm("caf\xE9\u202E");
    KivpKnownHostsKeyConfirmationEvent host;
    host.set_host_name("h\x1B[2J");
    host.set_fingerprint_algorithm("SHA256");
    host.set_fingerprint("abc");
    host.set_host_unknown(true);

    CaptureStdout();
    handler::KivpWebSocketProxyAuthenticationEventDefaultHandler::create()->handle_event(proxy);
    // The last input line, "no", answers this question, after the proxy has taken the first two.
    handler::KivpKnownHostsKeyConfirmationEventDefaultHandler::get_instance().handle_event(host);
    EXPECT_EQ(GetCapturedStdout(),
              "Login as for an HTTP proxy (squid) of caf\\xE9\\xE2\\x80\\xAE:Password for the proxy:\n"
              "A secure connection for host h\\x1B[2J can't be established.\nRSA key fingerprint is SHA256: abc.\n"
              "Are you sure you want to continue connecting [yes/no] ?");
}

}  // namespace
}  // namespace _kiv::proto
