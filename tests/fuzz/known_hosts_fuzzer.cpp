// A known_hosts file, which is read and then gets one more host.

#include <algorithm>

#include "auth/known_hosts/known_hosts.h"
#include "tests/fuzz/harness.h"

namespace fuzz {
namespace {

using _kiv::security::KivsKnownHost;
using _kiv::security::KivsKnownHostsFile;

std::vector<KivsKnownHost> entries_of(const std::string& path) {
    std::vector<KivsKnownHost> entries;
    // Keeps the order of the file, which the comparison in take depends on. A refusal is left to
    // the caller.
    for (auto file = KivsKnownHostsFile::load(path); file.has_next();)
        entries.push_back(file.next().value());
    return entries;
}

}  // namespace

bool take(ByteView input) {
    const std::string path = folder().write("known_hosts", text_of(input));
    // Outside the try on purpose: a file refused at this first reading is an ordinary refusal, but
    // after it every failure is a fault.
    std::vector<KivsKnownHost> expected = entries_of(path);

    const KivsKnownHost learnt = KivsKnownHost::parse("srv kiv-rsa bmV3");
    // Works out what saving should leave: entries for the same host give way, and the new one
    // comes last.
    std::erase_if(expected, [&](const KivsKnownHost& entry) { return entry.names_same_host(learnt); });
    expected.push_back(learnt);
    try {
        KivsKnownHostsFile::save_with(path, learnt);
        require(std::ranges::equal(entries_of(path), expected, &KivsKnownHost::equals), "other hosts keep their keys");
    } catch (...) {
        // Catches a ZeltException too, which the harness would otherwise pass over as a refusal.
        require(false, "a file that could be read can be added to, and read again");
    }
    return true;
}

std::vector<Bytes> make_seeds() {
    return {copy_of(bytes_of("one.example kiv-rsa MAoCAwEAAQIDAQAB\nSRV kiv-rsa b2xk\r\n::1  kiv-rsa AAAA"))};
}

}  // namespace fuzz
