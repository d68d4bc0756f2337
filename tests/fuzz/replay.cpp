// The main of a target built without libFuzzer: it runs the target once over each input that it is given, as a file
// or as a folder of files, as libFuzzer does with -runs=0. Sanitizer builds replay the seeds with it.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

void run(const std::filesystem::path& input) {
    std::ifstream file(input, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

}  // namespace

int main(int argc, char** argv) {
    LLVMFuzzerInitialize(&argc, &argv);
    for (const std::string_view argument : std::span(argv, static_cast<std::size_t>(argc)).subspan(1)) {
        // Options are libFuzzer's, or the harness's own.
        if (argument.starts_with('-'))
            continue;
        const std::filesystem::path input(argument);
        if (!exists(input)) {
            std::fprintf(stderr, "%s does not exist.\n", input.c_str());
            return 1;
        }
        if (!is_directory(input)) {
            run(input);
            continue;
        }
        for (const auto& entry : std::filesystem::directory_iterator(input))
            run(entry.path());
    }
    return 0;
}
