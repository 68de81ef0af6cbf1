// Runs a fuzz target once on every file named on the command line and on
// every file inside the folders named there, so that the seed corpus and the
// regression inputs are tested by the ordinary test suite without libFuzzer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::vector<std::filesystem::path> inputs_named_by(const char* argument)
{
    const std::filesystem::path path = std::filesystem::absolute(argument);
    std::vector<std::filesystem::path> inputs;
    if (!std::filesystem::is_directory(path)) {
        inputs.push_back(path);
        return inputs;
    }
    for (const auto& entry : std::filesystem::directory_iterator(path)) {
        if (entry.is_regular_file()) {
            inputs.push_back(entry.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

}  // namespace

int main(int argc, char** argv)
{
    // All names are made absolute before the first input runs: a target may
    // change the current folder while an input runs.
    std::vector<std::filesystem::path> inputs;
    for (int index = 1; index < argc; ++index) {
        const auto named = inputs_named_by(argv[index]);
        inputs.insert(inputs.end(), named.begin(), named.end());
    }
    const std::filesystem::path start = std::filesystem::current_path();
    for (const auto& input : inputs) {
        std::ifstream stream(input, std::ios::binary);
        if (!stream) {
            std::fprintf(stderr, "cannot read %s\n", input.string().c_str());
            return 1;
        }
        const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(stream),
                                              std::istreambuf_iterator<char>()};
        std::printf("%s\n", input.string().c_str());
        std::fflush(stdout);
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
        // libFuzzer reads its corpus and writes its findings by the paths it
        // was given, often relative ones, between the inputs.
        if (std::filesystem::current_path() != start) {
            std::fprintf(stderr, "the input left the current folder changed\n");
            return 1;
        }
    }
    std::printf("%zu inputs replayed\n", inputs.size());
    // A replay that found nothing to run has tested nothing.
    return inputs.empty() ? 1 : 0;
}
