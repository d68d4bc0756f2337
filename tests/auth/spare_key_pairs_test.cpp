#include "auth/key_exchange/spare_key_pairs.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>

#include <gmock/gmock.h>

#include "auth/primitives.h"
#include "crypto/key/key_pair.h"
#include "tests/support/eventually.h"
#include "tests/support/hex.h"

namespace _kiv::security {
namespace {

using namespace std::chrono_literals;
using zelt::security::key::ZeltKeyPair;

// A wait for a condition: a loaded machine may give the idle generator no time for a while.
constexpr auto kPatience = 300s;
// Quicker to make than a session's, and handled alike.
constexpr std::uint32_t kBits = 1024;

bool belong_together(const ZeltKeyPair& pair) {
    const zelt::Bytes message = zelt::copy_of(zelt::bytes_of("made ahead"));
    const zelt::Bytes signature = auth::make_signature(auth::kSha256WithRsa, pair.get_private(), message);
    return auth::is_signed_by(auth::kSha256WithRsa, pair.get_public(), message, signature);
}

std::string public_hex(const ZeltKeyPair& pair) {
    return test::to_hex(pair.get_public().get_encoded());
}

TEST(SpareKeyPairs, HandsOutWholeDistinctPairsAndMakesMoreAsTheyAreTaken) {
    KivsSpareKeyPairs pairs(2, kBits);
    std::set<std::string> seen;
    for (int i = 0; i < 5; ++i) {
        const auto [pair, signature] = pairs.take(kPatience);
        ASSERT_NE(pair, nullptr) << "pair " << i;
        EXPECT_TRUE(belong_together(*pair));
        EXPECT_TRUE(signature.empty());
        EXPECT_TRUE(seen.insert(public_hex(*pair)).second) << "pair " << i << " came twice";
    }
}

TEST(SpareKeyPairs, HandEachPairOutWithItsOwnSignatureOrWithoutWhenTheSignerFails) {
    // Every other signature fails, beginning with the first; the pairs come in the order in which they were made.
    const auto sign = [calls = 0](zelt::ByteView public_key) mutable {
        if (++calls % 2 != 0)
            throw zelt::_rt::ZeltIllegalStateException("test");
        return zelt::Bytes(public_key.rbegin(), public_key.rend());
    };
    KivsSpareKeyPairs pairs(2, kBits, sign);
    for (int i = 0; i < 4; ++i) {
        const auto [pair, signature] = pairs.take(kPatience);
        ASSERT_NE(pair, nullptr) << "pair " << i;
        EXPECT_TRUE(belong_together(*pair));
        const zelt::ByteView public_key = pair->get_public().get_encoded();
        EXPECT_EQ(test::to_hex(signature),
                  i % 2 == 0 ? "" : test::to_hex(zelt::Bytes(public_key.rbegin(), public_key.rend())));
    }
}

TEST(SpareKeyPairs, GivesForkedProcessesPairsOfTheirOwn) {
    KivsSpareKeyPairs pairs(3, kBits);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    std::vector<pid_t> children;
    for (int i = 0; i < 2; ++i) {
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            const auto pair = pairs.take(kPatience).pair;
            const std::string line = (pair ? public_hex(*pair) : "none") + "\n";
            _exit(write(report[1], line.data(), line.size()) == static_cast<ssize_t>(line.size()) ? 0 : 1);
        }
        children.push_back(child);
    }
    close(report[1]);

    std::set<std::string> seen;
    const auto own = pairs.take(kPatience).pair;
    ASSERT_NE(own, nullptr);
    seen.insert(public_hex(*own));
    for (const pid_t child : children) {
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::string lines;
    char buffer[4096];
    for (ssize_t got; (got = read(report[0], buffer, sizeof buffer)) > 0;)
        lines.append(buffer, static_cast<std::size_t>(got));
    close(report[0]);
    for (std::size_t start = 0, end; (end = lines.find('\n', start)) != std::string::npos; start = end + 1) {
        const std::string line = lines.substr(start, end - start);
        EXPECT_NE(line, "none");
        EXPECT_TRUE(seen.insert(line).second) << "two processes got one pair";
    }
    EXPECT_EQ(seen.size(), 3u);
}

/// The generator's state letter: 'S' once it waits in its socket for a note.
char state_of(pid_t process) {
    std::FILE* stat = std::fopen(("/proc/" + std::to_string(process) + "/stat").c_str(), "r");
    if (!stat)
        return '?';
    char state = '?';
    const int read = std::fscanf(stat, "%*d (%*[^)]) %c", &state);
    std::fclose(stat);
    return read == 1 ? state : '?';
}

TEST(SpareKeyPairs, KeepsOnlyHalfReadyWhileSessionsRunAndTheRestOnceTheyEnd) {
    // Slow enough to make that no further pair turns up while the ready ones are counted.
    KivsSpareKeyPairs pairs(4, 2048);
    pairs.set_busy(true);
    // It waits in its socket only once it has made all that it means to.
    ASSERT_TRUE(test::eventually([&] { return state_of(pairs.generator()) == 'S'; }));
    int ready = 0;
    while (pairs.take().pair)
        ++ready;
    EXPECT_EQ(ready, 2);

    pairs.set_busy(false);
    for (int i = 0; i < 4; ++i)
        ASSERT_NE(pairs.take(kPatience).pair, nullptr) << "pair " << i;
}

TEST(SpareKeyPairs, EndsItsGeneratorInTheMiddleOfAPair) {
    pid_t generator = 0;
    {
        // Far from done with its first pair when it is destroyed.
        KivsSpareKeyPairs pairs(1, 2048);
        generator = pairs.generator();
        ASSERT_GT(generator, 0);
    }
    // Gone and reaped: no zombie is left behind either.
    EXPECT_EQ(kill(generator, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
}  // namespace _kiv::security
