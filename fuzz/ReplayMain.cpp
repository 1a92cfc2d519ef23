// The plain driver of a fuzz target: every file named, and every file in every folder
// named, is handed to the target once. A folder that is not there is passed over (a target
// with no recorded crash has no crash folder); a run that replays nothing fails.

#include "FuzzTarget.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> fileBytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void replay(const std::filesystem::path& path)
{
    const std::vector<uint8_t> bytes = fileBytes(path);
    std::printf("replaying %s (%zu bytes)\n", path.c_str(), bytes.size());
    std::fflush(stdout);
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
}

std::vector<std::filesystem::path> inputsUnder(const std::filesystem::path& given)
{
    std::vector<std::filesystem::path> inputs;
    if (std::filesystem::is_regular_file(given)) {
        inputs.push_back(given);
        return inputs;
    }
    if (!std::filesystem::is_directory(given))
        return inputs;
    for (const auto& entry : std::filesystem::directory_iterator(given)) {
        if (entry.is_regular_file() && entry.path().filename().string().front() != '.')
            inputs.push_back(entry.path());
    }
    std::sort(inputs.begin(), inputs.end());
    return inputs;
}

} // namespace

int main(int argc, char** argv)
{
    std::size_t replayed = 0;
    for (int i = 1; i < argc; ++i) {
        for (const std::filesystem::path& input : inputsUnder(argv[i])) {
            replay(input);
            ++replayed;
        }
    }
    std::printf("%zu input(s) replayed\n", replayed);
    return replayed > 0 ? 0 : 1;
}
