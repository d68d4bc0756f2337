// Somebody on the path who tampers, and a server that lies or falls silent.

#include <signal.h>

#include <map>
#include <mutex>
#include <regex>
#include <set>
#include <tuple>

#include "crypto/cipher.h"
#include "protocol/messages/file/file_request.h"
#include "protocol/messages/file/file_response.h"
#include "protocol/messages/session/hello.h"
#include "protocol/messages/session/request.h"
#include "protocol/messages/session/response.h"
#include "protocol/messages/session/signal.h"
#include "protocol/messages/session/welcome.h"
#include "runtime/core/strings.h"
#include "tests/e2e/chance.h"
#include "tests/e2e/fixture.h"
#include "tests/e2e/wire_tap.h"
#include "tests/support/eventually.h"
#include "tests/support/hex.h"

namespace test {
namespace {

namespace msg = _kiv::proto::msg;
using enum Direction;
using enum Passage::Then;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing::Not;
using testing::Pair;
using testing::StartsWith;
using RemoveRequest = msg::_struct::body::KivpStructRemoveFileRequestExtensionBody;
using msg::_struct::body::digest_id::kMd5;

// The client greets and logs in; the server greets and responds to both. Then come the entries.
constexpr int kHello = 0;
constexpr int kFirstAnswer = 2;
constexpr int kFirstEntry = 3;

class OnThePath : public EndToEnd {
protected:
    OnThePath() { tree.write("bystander"); }
    ~OnThePath() override { EXPECT_TRUE(tree.has("bystander")); }

    void use_cipher(const std::string& cipher) {
        start_server({"--auth=plain", "--ciphers=" + cipher});
        client_options = {std::string("--password=") + kPassword, "--config-option=AcceptableCryptMethod " + cipher};
    }

    std::string tapped(const std::string& name) {
        return "alice@" + std::string(WireTap::kAddress) + ":" + std::to_string(port()) + ":" + (tree / name);
    }

    Outcome kdel_past(const WireTap::Tamper& tamper, const Words& options, const std::string& name,
                      std::string_view typed = {}) {
        const WireTap tap(port(), tamper);
        return kdel(options + Words{tapped(name)}, typed);
    }
};

struct Damage {
    const char* name;
    void (*inflict)(Passage& passage, std::size_t position);
    /// The message itself comes through whole, so a server may have done all that it asked before it reads on.
    bool after_the_message = false;
};

constexpr Damage kDamages[] = {
    {"flipped bit", [](Passage& passage, std::size_t at) { passage.bytes[at] ^= char(1 << random_below(8)); }},
    {"replay", [](Passage& passage, std::size_t) { passage.bytes += passage.bytes; }, true},
    {"cut", [](Passage& passage, std::size_t at) { passage.bytes.resize(at), passage.then = kCut; }},
};

class Tampering : public OnThePath, public testing::WithParamInterface<std::string> {
protected:
    Tampering() { use_cipher("AES256/" + GetParam()); }
};

INSTANTIATE_TEST_SUITE_P(Cipher, Tampering, testing::Values("GCM", "CBC", "CTR/VMAC"),
                         [](const auto& mode) { return mode.param.substr(0, 3); });

TEST_P(Tampering, AnEavesdropperReadsNeitherPasswordNorNames) {
    tree.write("secret directory/secret file");
    const WireTap tap(port(), [](Passage&) {});
    EXPECT_TRUE(succeeded(kdel({"-R", tapped("secret directory")})));
    EXPECT_THAT(tap.overheard(), AllOf(HasSubstr("alice"), Not(HasSubstr(kPassword)), Not(HasSubstr("secret"))));
}

TEST_P(Tampering, DamageEndsTheRunWithAnError) {
    for (const Damage& damage : kDamages) {
        for (const auto& where : {std::pair{kToServer, kFirstAnswer}, std::pair{kToClient, kFirstEntry}}) {
            SCOPED_TRACE(std::string(damage.name) + (where.first == kToServer ? " to the server" : " to the client"));
            tree.write("a");
            const auto tamper = [&](Passage& passage) {
                if (passage.is(where.first, where.second))
                    damage.inflict(passage, passage.bytes.size() / 2);
            };
            const Outcome outcome = kdel_past(tamper, {}, "a");
            // The client ends its run only after the server's last message, so it always reads on far enough.
            const bool may_be_done = damage.after_the_message && where.first == kToServer;
            EXPECT_TRUE(may_be_done ? is_truthful(outcome, "a") : failed(outcome));
        }
    }
}

TEST_P(Tampering, APlainYesDoesNotOverruleTheUser) {
    const auto yes = msg::KivpSingleFileResponseMessage::create(1);
    yes->add_file_response_flags(msg::KivpFileResponseMessage::kSucceeded);
    tree.write("a");

    // The question stays open, so the server is waiting for just this answer.
    const WireTap tap(port(), [&](Passage& passage) {
        if (passage.is(kToServer, kFirstAnswer))
            passage.bytes.insert(0, bytes_on_the_wire(*yes));
    });
    EXPECT_TRUE(failed(start_kdel({"-i", tapped("a")})->wait()));
    EXPECT_TRUE(tree.has("a"));
}

// The greetings have no protection and the last messages no consequence, so not all damage is an error.
TEST_P(Tampering, DamageAnywhereNeverMakesARunLie) {
    constexpr std::size_t kMessagesEachWay = 9;
    for (int round = 0; round < rounds(4) && !HasFailure(); ++round) {
        const Damage& damage = kDamages[random_below(std::size(kDamages))];
        const Direction direction = random_below(2) ? kToServer : kToClient;
        const int number = static_cast<int>(random_below(kMessagesEachWay));
        std::atomic<std::size_t> position = 0;
        populate("d", 3);

        const auto tamper = [&](Passage& passage) {
            if (passage.is(direction, number))
                damage.inflict(passage, position = random_below(passage.bytes.size()));
        };
        const Outcome outcome = kdel_past(tamper, {"-R", "--config-option=TransportTimeout 3"}, "d");
        EXPECT_TRUE(is_truthful(outcome, "d")) << damage.name << " at byte " << position << " of message " << number
                                               << (direction == kToServer ? " to the server" : " to the client");
    }
}

// Both directions share a key and count from 0. A client with targets left to send says "finished" without being asked.
TEST_F(OnThePath, AClientIsNotFooledByItsOwnEcho) {
    const std::string long_name(200, 'n');
    tree.write(long_name);
    const Words targets = Words{tapped(long_name)} + Words(400, also(long_name));
    const WireTap tap(port(), [](Passage& passage) {
        if (passage.direction == kToServer && passage.number >= kFirstAnswer)
            passage.then = kTurnBack;
        else if (passage.direction == kToClient && passage.number >= kFirstEntry)
            passage.bytes.clear();
    });
    EXPECT_TRUE(failed(kdel(targets)));
    EXPECT_TRUE(tree.has(long_name));
}

TEST_F(OnThePath, TheOptionsInTheGreetingCannotBeChanged) {
    constexpr std::uint32_t kRecursive = 0x02;
    constexpr std::uint32_t kBenchmark = 0x8000'0000;
    const std::pair<Words, std::uint32_t> cases[] = {
        {{"-R", "-n", "0:0"}, kBenchmark},  // Would remove in earnest.
        {{"-R"}, kBenchmark},               // Would succeed and remove nothing.
        {{"-d"}, kRecursive},
    };
    // The oldest versions have no room for the options in a protected message.
    for (const std::uint8_t version : {std::uint8_t{0}, std::uint8_t{1 << 3 | 1}}) {
        for (const auto& [options, flipped] : cases) {
            SCOPED_TRACE(options.back() + ", version " + std::to_string(version));
            tree.write("d/a");
            const auto tamper = [&, bit = flipped](Passage& passage) {
                if (!passage.is(kToServer, kHello))
                    return;
                auto& hello = msg::message_cast<msg::KivpHelloMessage>(*passage.message);
                hello.set_session_options(hello.get_session_options() ^ bit);
                if (version != 0)
                    hello.set_lowest_version(version);
                passage.rewrite();
            };
            EXPECT_TRUE(ended(kdel_past(tamper, options, "d"), "EXIT 79 REASON 9009"));
            EXPECT_TRUE(tree.has("d/a"));
        }
    }
}

TEST_F(OnThePath, EachMessageStatesTheBytesThatCarryIt) {
    start_server();
    tree.write("d/a");
    std::vector<std::string> misstated;
    const auto measure = [&](Passage& passage) {
        const std::uint32_t stated = passage.message->get_header().get_message_length();
        if (stated != passage.bytes.size())
            misstated.push_back(zelt::_rt::format_text(
                "message %d %s, of type %02X: %u for %zu", passage.number,
                passage.direction == kToServer ? "to the server" : "to the client",
                static_cast<unsigned>(passage.message->get_message_type()), stated, passage.bytes.size()));
    };
    EXPECT_TRUE(succeeded(kdel_past(measure, {"-R"}, "d")));
    EXPECT_THAT(misstated, testing::IsEmpty());
}

// The client is told that the first RESPONSE chose a MAC where the server found none to use.
TEST_F(OnThePath, AClientThatTakesAMacThatTheServerHasNotChosenHearsWhyItFails) {
    use_cipher("AES128/CBC");
    client_options.push_back("--config-option=AcceptableDigestMethod MD5");
    tree.write("a");
    std::string answer;
    const auto tamper = [&](Passage& passage) {
        if (passage.is(kToClient, kFirstAnswer - 1)) {
            msg::message_cast<msg::KivpResponseMessage>(*passage.message).set_message_digest(kMd5, 128);
            passage.rewrite();
        } else if (passage.is(kToClient, kFirstAnswer)) {
            answer = test::to_hex(zelt::bytes_of(passage.bytes));
        }
    };
    EXPECT_TRUE(ended(kdel_past(tamper, {}, "a"), "EXIT 79 REASON 9009"));
    // In the clear, with no success bit, and the reason in an Abort body.
    EXPECT_EQ(answer, test::to_hex(test::from_hex("13 12 00 80  A1 00 00 18  00 00 00 00  7E 02 00 00"
                                                  "  00 00 00 01  90 09 00 00")));
    EXPECT_TRUE(tree.has("a"));
}

// A client that wraps a master key of another size in a sound padding learns no more than from a wrong padding: the
// server answers both alike, logs both alike, and neither as a fault of its own.
TEST_F(OnThePath, AMasterKeyOfAnotherSizeIsRefusedAsAWrongPaddingIs) {
    start_server();
    tree.write("a");
    const auto refusal = [&](bool of_another_size) {
        zelt::Bytes session_key;
        std::string answered;
        const auto tamper = [&](Passage& passage) {
            if (passage.is(kToClient, 0)) {
                auto& welcome = msg::message_cast<msg::KivpWelcomeMessage>(*passage.message);
                welcome.rewind_credentials();
                welcome.next_credential();
                session_key = zelt::copy_of(welcome.get_credential_signature_first());
            } else if (passage.is(kToServer, kHello)) {
                auto& hello = msg::message_cast<msg::KivpHelloMessage>(*passage.message);
                zelt::Bytes block = zelt::copy_of(hello.get_key_exchange_key());
                if (of_another_size) {
                    const auto cipher = zelt::crypto::ZeltCipher::get_instance("RSA/ECB/PKCS1Padding");
                    cipher->init(zelt::crypto::CipherMode::ENCRYPT_MODE,
                                 zelt::security::key::_factory::ZeltX509PublicKey(session_key, "RSA"));
                    block.resize(cipher->do_final(zelt::Bytes(63, 7), block));
                } else {
                    block.back() ^= 1;
                }
                hello.set_key_exchange({128, 0, block, 9, zelt::copy_of(hello.get_key_exchange_hash())});
                passage.rewrite();
            } else if (passage.direction == kToClient) {
                answered += passage.bytes;
            }
        };
        const std::size_t logged = server->err().size();
        const Outcome outcome = kdel_past(tamper, {}, "a");
        EXPECT_TRUE(eventually([&] { return server->err().find("has failed", logged) != std::string::npos; }));
        // Without the date and the thread.
        static const std::regex kVarying("(^|\n)[^ ]+ [^ ]+ [^:]+: ");
        const std::string log = std::regex_replace(server->err().substr(logged), kVarying, "$1");
        EXPECT_THAT(log, Not(HasSubstr("Internal error.")));
        return std::tuple(outcome.status, results().back(), to_hex(zelt::bytes_of(answered)), log);
    };
    const auto wrong_padding = refusal(false);
    EXPECT_THAT(std::get<3>(wrong_padding), HasSubstr("The protected master key does not decrypt."));
    EXPECT_EQ(refusal(true), wrong_padding);
    EXPECT_TRUE(tree.has("a"));
}

/// Without a cipher, whoever is on the path can speak for the server.
class LyingServer : public OnThePath {
protected:
    LyingServer() {
        use_cipher("PLAIN");
        tree.write("d/a");
    }

    static std::string entry(std::uint32_t id, std::uint8_t kind, std::string_view path = {},
                             std::uint8_t extra_flags = 0) {
        const auto request = msg::KivpSingleFileRequestMessage::create(id);
        request->set_remove_file_request_kind(kind);
        request->add_remove_file_request_flags(RemoveRequest::kNonDirectory | RemoveRequest::kRemoved);
        request->add_remove_file_request_extra_flags(extra_flags);
        request->set_remove_file_request_path('/', zelt::bytes_of(path));
        return bytes_on_the_wire(*request);
    }
};

TEST_F(LyingServer, GetsNoResultRecordedForWhatWasNotAllowed) {
    const std::pair<const char*, std::string> lies[] = {
        {"a result for a refused file", entry(1, RemoveRequest::kNotification)},
        {"a result for an unknown file", entry(77, RemoveRequest::kNotification)},
        {"a second file with the same id",
         entry(1, RemoveRequest::kConfirmation, "other") + entry(1, RemoveRequest::kNotification)},
    };
    for (const auto& [name, lie] : lies) {
        const auto add = [&, bytes = lie](Passage& passage) {
            if (passage.is(kToClient, kFirstEntry))
                passage.bytes += bytes;
        };
        EXPECT_TRUE(failed(kdel_past(add, {"-i"}, "d/a", "n\nn\n"))) << name;
        EXPECT_THAT(entries(), Not(Contains(StartsWith("OK 0000")))) << name;
        EXPECT_TRUE(tree.has("d/a")) << name;
    }
}

// A server may signal that it has failed after it has said that it has finished. The user has been shown its reason,
// so the run cannot end as a success.
TEST_F(LyingServer, FailsTheRunWithASignalThatComesAfterItsLastRequest) {
    const std::string signal =
        bytes_on_the_wire(*msg::KivpSignalMessage::create(_kiv::reason::kInternalError, msg::MessageLevel::kSession));
    const auto is_last_request = [](msg::KivpMessage& message) {
        return message.get_message_type() == msg::MessageType::kRequest &&
               msg::message_cast<msg::KivpRequestMessage>(message).has_request_flags(msg::KivpRequestMessage::kFin);
    };
    // As a server that has failed ends the connection once it has signalled.
    const WireTap tap(port(), [&](Passage& passage) {
        if (passage.direction == kToClient && is_last_request(*passage.message)) {
            passage.bytes += signal;
            passage.then = kCut;
        }
    });
    const Outcome outcome = kdel({tapped("d/a")});
    EXPECT_THAT(outcome.out, HasSubstr("(reason=0xFFFE)"));
    EXPECT_TRUE(ended(outcome, "EXIT 90 REASON FFFE"));
}

TEST_F(LyingServer, CannotWriteToTheTerminalThroughAName) {
    // The second sequence begins with the one-character form of "ESC [". The log quotes a name that is out of place.
    const std::string name =
        "\x1B[2J\xC2\x9B"
        "2J\nEXIT 0 REASON 0000";
    const WireTap tap(port(), [&](Passage& passage) {
        if (!passage.is(kToClient, kFirstEntry))
            return;
        passage.bytes = entry(1, RemoveRequest::kConfirmation, "./", RemoveRequest::kEnteringDirectory) +
                        entry(2, RemoveRequest::kConfirmation, "./" + name) +
                        entry(3, RemoveRequest::kConfirmation, name);
        passage.then = kFallSilent;
    });
    const auto client = start_kdel({"-Ri", tapped("d")});
    client->type("y\nn\n");
    ASSERT_TRUE(client->await_output("Unexpected path"));
    client->signal(SIGINT);
    const Outcome outcome = client->wait();
    EXPECT_TRUE(ended(outcome, "EXIT 90 REASON FFFE"));

    for (const std::string& text : {outcome.out + outcome.err, work.read(".kiv.out")}) {
        EXPECT_THAT(text, HasSubstr("./\\x1B[2J\\xC2\\x9B2J\\nEXIT 0"));
        EXPECT_THAT(text, Not(testing::AnyOf(HasSubstr("\x1B"), HasSubstr("\x9B"), HasSubstr("\nEXIT 0"))));
    }
}

// Our server sends no path that is no text, but another may: a lone surrogate, a unit cut short. The client cannot make
// a name of it, and shows it so that it stands for no other path.
TEST_F(LyingServer, ShowsAPathThatIsNoTextAsNoOtherPathIsShown) {
    const struct {
        const char* encoding;
        std::vector<std::pair<const char*, const char*>> paths;  ///< As sent, in hexadecimal, and as shown.
    } sessions[] = {
        {"UTF16",
         {{"4100 41D8", "A\\uD841"},
          {"41D8", "\\uD841"},
          {"4100 D8DC", "A\\xD8"},
          {"4100 41DC", "A\\uDC41"},
          {"00DE 3DD8", "\\uDE00\\uD83D"},
          {"4100 D8", "A\\u??D8"},
          {"6400 2F00 41D8", "d/\\uD841"},
          {"D8DC 2F00 D8DC 41D8", "\\xD8/\\uDCD8\\uD841"},
          {"0000 7500 4400 3800 3400 3100", "\\u0000uD841"}}},
        {"UTF32",
         {{"41000000 00001100", "A\\U00110000"},
          {"FFFFFFFF", "\\UFFFFFFFF"},
          {"41000000 41D80000", "A\\U0000D841"},
          {"41000000 D8DC0000", "A\\xD8"},
          {"41000000 41D800", "A\\U??00D841"}}},
    };
    for (const auto& [encoding, paths] : sessions) {
        SCOPED_TRACE(encoding);
        std::string lies;
        std::string answers;
        for (std::uint32_t id = 1; id <= paths.size(); ++id) {
            lies += entry(id, RemoveRequest::kConfirmation, zelt::text_of(from_hex(paths[id - 1].first)));
            answers += "n\n";
        }
        const WireTap tap(port(), [&](Passage& passage) {
            if (passage.is(kToClient, kFirstEntry))
                passage.bytes = lies, passage.then = kFallSilent;
        });
        const auto client =
            start_kdel({"-i", "--config-option=TransportCharEncoding " + std::string(encoding), tapped("d/a")});
        client->type(answers);
        ASSERT_TRUE(eventually([&] { return entries().size() == paths.size(); }));
        client->signal(SIGINT);
        const Outcome outcome = client->wait();

        std::map<std::string, std::string> shown;  // By the id in the line.
        for (const std::string& line : results()) {
            if (line.starts_with("OK 2C03 FR "))
                shown.emplace(line.substr(11, 8), line.substr(20));
        }
        std::set<std::string> different;
        for (std::uint32_t id = 1; id <= paths.size(); ++id) {
            const std::string expected = paths[id - 1].second;
            const std::string& path = shown[zelt::_rt::format_text("%08X", id)];
            EXPECT_EQ(path, expected);
            EXPECT_THAT(outcome.out, HasSubstr("Remove file : " + expected + " ? [yes/no] "));
            different.insert(path);
        }
        EXPECT_EQ(different.size(), paths.size()) << "Two paths are shown alike.";
    }
}

using Answer = std::pair<std::uint32_t, std::uint16_t>;

/// Adds the answers that a message gives, each as its file id and its reason, to `answers`.
void add_answers(msg::KivpMessage& message, std::vector<Answer>& answers) {
    if (message.get_message_type() == msg::MessageType::kSingleFileResponse) {
        const auto& single = msg::message_cast<msg::KivpSingleFileResponseMessage>(message);
        answers.emplace_back(single.get_file_index(), single.has_error() ? single.get_error_code() : 0);
    } else if (message.get_message_type() == msg::MessageType::kMultipleFileResponse) {
        for (const auto& entry : msg::message_cast<msg::KivpMultipleFileResponseMessage>(message))
            answers.emplace_back(entry.get_file_indicator_file_index(),
                                 entry.has_error() ? entry.get_error_error_code() : 0);
    }
}

// An entry from outside the directory that was entered breaks off the message that brought it. The answers that the
// entries before it were given still go out, and each has its line in the record.
TEST_F(LyingServer, GetsNoAnswerWithoutItsLineFromAMessageThatBreaksOff) {
    // In one message, which the client takes up whole.
    const auto message = msg::KivpMultipleFileRequestMessage::create();
    const auto add = [&](std::uint32_t id, std::string_view path, std::uint8_t extra_flags = 0) {
        message->append_file_request([&](msg::KivpMultipleFileRequestMessage::Entry& request) {
            request.set_file_indicator_file_index(id);
            request.set_remove_file_request_kind(RemoveRequest::kConfirmation);
            request.add_remove_file_request_flags(RemoveRequest::kNonDirectory);
            request.add_remove_file_request_extra_flags(extra_flags);
            request.set_remove_file_request_path('/', zelt::bytes_of(path));
        });
    };
    add(1, "./", RemoveRequest::kEnteringDirectory);
    add(2, "./x");
    add(3, "./y");
    add(4, "elsewhere");

    std::mutex mutex;
    std::vector<Answer> answered;
    const WireTap tap(port(), [&](Passage& passage) {
        if (passage.direction == kToServer) {
            const std::lock_guard lock(mutex);
            add_answers(*passage.message, answered);
        } else if (passage.number == kFirstEntry) {
            passage.bytes = bytes_on_the_wire(*message);
        } else if (msg::kind_of(passage.message->get_message_type()) == msg::MessageKind::kFileRequest) {
            // The server's own entries would take the ids that these have, and be refused for it.
            passage.bytes.clear();
        }
    });
    // The first question declines the directory, and with it the two entries that come in it.
    EXPECT_TRUE(ended(kdel({"-Ri", tapped("d")}, "n\n"), "EXIT 90 REASON FFFE"));

    const auto all_answered = [&] {
        const std::lock_guard lock(mutex);
        return answered.size() >= 3;
    };
    ASSERT_TRUE(eventually(all_answered));
    const std::lock_guard lock(mutex);
    EXPECT_THAT(answered, ElementsAre(Pair(1, 0x2C03), Pair(2, 0x2C03), Pair(3, 0x2C03)));
    EXPECT_THAT(results(), ElementsAre(StartsWith("TARGET "), "OK 2C03 DE 00000001 ./", "OK 2C03 FR 00000002 ./x",
                                       "OK 2C03 FR 00000003 ./y", "EXIT 90 REASON FFFE"));
    EXPECT_TRUE(tree.has("d/a"));
}

/// The parameter is the first message that does not reach the client whole.
class SilentServer : public OnThePath, public testing::WithParamInterface<int> {
protected:
    WireTap falling_silent(std::size_t after_bytes) {
        tree.write("a");
        return {port(), [after_bytes](Passage& passage) {
                    if (passage.is(kToClient, GetParam()))
                        passage.bytes.resize(after_bytes), passage.then = kFallSilent;
                }};
    }
};

INSTANTIATE_TEST_SUITE_P(AtMessage, SilentServer, testing::Range(0, kFirstEntry + 2));

TEST_P(SilentServer, RunsIntoTheTimeOut) {
    const WireTap tap = falling_silent(0);
    const Outcome outcome = kdel({"--config-option=TransportTimeout 1", tapped("a")});
    EXPECT_TRUE(failed(outcome));
    EXPECT_THAT(outcome.out, HasSubstr("timed out"));
}

TEST_P(SilentServer, DoesNotHoldUpAnInterrupt) {
    const std::pair<const char*, std::size_t> cases[] = {{"0", 0}, {"600", 6}};
    for (const auto& [timeout, after_bytes] : cases) {
        SCOPED_TRACE(zelt::_rt::format_text("time-out %s, after %zu bytes", timeout, after_bytes));
        const WireTap tap = falling_silent(after_bytes);
        const auto client = start_kdel({std::string("--config-option=TransportTimeout ") + timeout, tapped("a")});
        ASSERT_TRUE(eventually([&] { return tap.is_silent(); }));
        client->signal(SIGINT);
        EXPECT_TRUE(ended(client->wait(), "EXIT 99 REASON 9FFD"));
    }
}

TEST_P(SilentServer, ItselfStopsWhenToldAlthoughItsClientSaysNothing) {
    const WireTap tap = falling_silent(0);
    const auto client = start_kdel({tapped("a")});
    ASSERT_TRUE(eventually([&] { return tap.is_silent(); }));
    stop_server();
}

}  // namespace
}  // namespace test
