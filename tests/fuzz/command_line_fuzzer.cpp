// The options and targets of kdel, with a NUL between two words, on their way through to the request. Nothing is run.

#include <getopt.h>

#include <algorithm>

#include "cli/kdel/command_line.h"
#include "cli/kdel/failure.h"
#include "kiv/command/remove_command_properties.h"
#include "tests/fuzz/harness.h"

namespace fuzz {
namespace {

namespace kdel = _kiv::_cli::kdel;

// Single spaces stand for the breaks between words, since make_seeds turns each one into a NUL; an
// example therefore cannot hold a word with a space in it.
constexpr const char* kExamples[] = {
    "-Rf alice@srv.example:874:old/logs :more :*.tmp",
    "-di --host=10.0.0.1 --port=874 --user=alice --password=secret one two",
    "-I -n 10:1K [::1]:874:/one [::1]:874:/two",
    "--xarn --xarn-cong=A --xarn-mss=1400 --xarn-sndbuf=1M --xarn-rcvbuf=1M srv:one",
    "--udp=D:D:D:D:D srv:one",
    "--wss --wss-no-check-certificate --ws-proxy=proxy:3128 --no-earlier-serv-compat srv:one",
    "--ws --ws-proxy-direct --investigation --multi-run=records:ATRL --kiv-out=out srv:one",
    "--config-test --config-file=a --config-option=b --log-file=c --stat-log-file=d --include-conf-from-cwd srv:one",
};

}  // namespace

bool take(ByteView input) {
    // The first word takes the place of the program's name, which getopt skips.
    std::string line = std::string("kdel") + '\0' + std::string(text_of(input));
    std::vector<char*> words;
    // The bound is inclusive because line[size()] is a readable NUL: empty input still gives two
    // words, "kdel" and "". The pointers lead into line, which must not be resized after this.
    for (std::size_t at = 0; at <= line.size(); at += std::string_view(&line[at]).size() + 1)
        words.push_back(&line[at]);
    // Counted before the closing null pointer is added, as argc leaves out argv[argc].
    const int count = static_cast<int>(words.size());
    words.push_back(nullptr);

    kdel::KivCLIRemoveCommandProperties options;
    try {
        // Zero makes glibc's getopt start afresh; state left from the previous input would
        // otherwise carry over into this one.
        optind = 0;
        opterr = 0;
        const std::span<char*> targets = kdel::parse_options(count, words.data(), options);
        kdel::parse_targets(targets, options);
        require(options.get_target_count() == targets.size(), "each word is one target");
        require(targets.empty() || std::string_view(targets.front()).ends_with(options.get_first_target().get_path()),
                "a target's path is as it was written");
    } catch (const kdel::Failure&) {
        return false;
    }
    options.print();
    kiv::command::KivRemoveCommandProperties request;
    options.apply_to_command(request);
    return true;
}

std::vector<Bytes> make_seeds() {
    std::vector<Bytes> seeds;
    for (const char* example : kExamples)
        std::ranges::replace(seeds.emplace_back(copy_of(bytes_of(example))), ' ', '\0');
    return seeds;
}

}  // namespace fuzz
