#include <cstdio>

#include <boost/version.hpp>
#include <cryptopp/config_ver.h>
#include <openssl/opensslv.h>
#include <unicode/uversion.h>
#include <xxhash.h>
#include <zlib.h>

#include "cli/utility.h"
#include "engines/ws/ws_api.h"
#include "engines/xarn/src/xarn_api.h"
#include "runtime/core/strings.h"

namespace _kiv::_cli::_common {
namespace {

using zelt::_rt::format_text;

std::string libraries_text() {
    UVersionInfo icu{};
    u_getVersion(icu);
    char icu_text[U_MAX_VERSION_STRING_LENGTH]{};
    u_versionToString(icu, icu_text);

    return format_text("\nlinked libraries:\nboost %s\ncryptopp %u\nxxhash %u.%u.%u\nicu %s\nzlib %s\n%s",
                       BOOST_LIB_VERSION, CRYPTOPP_VERSION, XXH_VERSION_MAJOR, XXH_VERSION_MINOR, XXH_VERSION_RELEASE,
                       icu_text, ZLIB_VERSION, OPENSSL_VERSION_TEXT);
}

}  // namespace

std::string KivCLIUtility::version_text(int verbosity, const Tool& tool, bool without_place) {
    return format_text("%s %s / %s (Xarn2 %s WSAPI %s WS %s)", tool.name, tool.version, tool.platform,
                       xarn_get_version(), ws_get_api_version(), ws_get_version()) +
           (without_place ? "" : place_text()) + (verbosity > 1 ? libraries_text() : "");
}

void KivCLIUtility::print_version(int verbosity, const Tool& tool) {
    std::puts(version_text(verbosity, tool).c_str());
}

}  // namespace _kiv::_cli::_common
