#include "tests/fuzz/harness.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "runtime/core/exception.h"
#include "runtime/core/std/log.h"

namespace fuzz {
namespace {

using zelt::_std::LogChannel;

/// libFuzzer leaves options with two dashes to the target.
constexpr std::string_view kWriteSeeds = "--write-seeds=";

/// Log lines quote the input, so they are still formatted.
void discard_output() {
    static zelt::_std::LogWriterTable writers;
    writers.fill([](const zelt::_std::LogRecord&) {});
    for (const LogChannel channel : {LogChannel::kApplication, LogChannel::kInvestigation}) {
        state_of(channel).writers = &writers;
        state_of(channel).threshold = zelt::_std::LogLevel::kDebug;
    }
    state_of(LogChannel::kInvestigation).enabled = false;
    require(std::freopen("/dev/null", "w", stdout) != nullptr, "the output can be discarded");
}

/// A seed that its reader has come to refuse would leave the fuzzer knocking at the first check, unnoticed.
void write_seeds(const std::filesystem::path& directory) {
    std::filesystem::create_directories(directory);
    int number = 0;
    for (const Bytes& seed : make_seeds()) {
        const std::filesystem::path path = directory / ("seed-" + std::to_string(number++));
        std::ofstream(path, std::ios::binary) << text_of(seed);
        require(take(seed), (path.string() + " is accepted").c_str());
    }
}

}  // namespace

void require(bool holds, const char* claim) {
    if (holds)
        return;
    std::fprintf(stderr, "It does not hold that %s.\n", claim);
    std::abort();
}

const test::TempDir& folder() {
    static const test::TempDir made;
    return made;
}

}  // namespace fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::discard_output();
    for (const std::string_view argument : std::span(*argv, *argc)) {
        if (argument.starts_with(fuzz::kWriteSeeds))
            fuzz::write_seeds(argument.substr(fuzz::kWriteSeeds.size()));
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        if (size != 0)
            fuzz::take({data, size});
    } catch (const zelt::_rt::ZeltException&) {
        // A refusal.
    }
    return 0;
}
