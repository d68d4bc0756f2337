// A configuration file, on its way through to the request. Its first line is also tried as a --config-option.

#include "cli/kdel/remove_configuration.h"
#include "kiv/command/remove_command_properties.h"
#include "tests/fuzz/harness.h"

namespace fuzz {
namespace {

using _kiv::_cli::_common::prop::ConfigError;
using _kiv::_cli::_common::prop::Form;
using _kiv::_cli::_common::prop::Rule;
using Configuration = _kiv::_cli::kdel::KivCLIRemoveConfigurationProperties;

constexpr int kPrintAll = 3;

/// For the keys that the table has no value for, and the longer forms.
constexpr char kExamples[] = R"(AcceptableCryptMethod AES256/GCM AES128/CTR/VMAC PLAIN
AcceptableDigestMethod SHA256 XXH3
TransportCharEncoding UTF8 UTF16
# a comment
PrivateKeyFile "~/my keys/id_rsa"
WSSOptions 'SSL_OP_NO_TLSv1'
MaxSendRate 1Gbit
MaxSendFileSize 2TB
ApplicationLog DEBUG yes FileSize 1M 3 kdel.log
ApplicationStatLog yes DatePattern yyyy-MM-dd
TransportStatLog yes
Include included.conf
)";

}  // namespace

bool take(ByteView input) {
    // Being static, this is written once, on the first call, so that the example's Include line
    // has a file to name.
    [[maybe_unused]] static const std::string included = folder().write("included.conf", "FileLock yes\n");
    const std::string_view text = text_of(input);

    Configuration configuration;
    configuration.load(folder().write("kdel.conf", text), {.must_exist = true});
    // Without a newline, find gives npos and substr takes the whole text, so a one-line input is
    // tried in full both ways.
    configuration.apply_config_option(std::string(text.substr(0, text.find('\n'))));
    configuration.validate();
    // Looked at once, after the file, the option and the validation have all run; a configuration
    // with an error is neither printed nor applied to a request.
    if (configuration.get_error_code() != ConfigError::kNone)
        return false;

    configuration.print(kPrintAll);
    kiv::command::KivRemoveCommandProperties request;
    configuration.apply_to_command(request);
    return true;
}

std::vector<Bytes> make_seeds() {
    std::vector<Bytes> seeds{copy_of(bytes_of(kExamples))};
    const Configuration defaults;
    for (const auto* key : defaults.keys()) {
        const auto& row = key->row();
        // The null check on initial has to come first, as the line below joins it to a string.
        // Each key that passes gives a one-line seed, its name and initial value with a space
        // between; keys without a value rely on kExamples.
        if (row.initial && row.rule != Rule::kNotAccepted && row.form != Form::kFileSize)
            seeds.push_back(copy_of(bytes_of(std::string(row.name) + " " + row.initial)));
    }
    return seeds;
}

}  // namespace fuzz
