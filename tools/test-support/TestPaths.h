#pragma once

#include <QString>

#include <filesystem>

namespace veltrane::testing_support {

// Build outputs and source files are named to the tests relative to the test program's
// own folder (bin/ of the build), never by absolute path: a compiled test then holds
// nothing of the clone it was built in, and a fresh clone reuses the compiler cache.
inline QString besideTestProgram(const char* relative)
{
    static const std::filesystem::path folder = std::filesystem::read_symlink("/proc/self/exe").parent_path();
    return QString::fromStdString((folder / relative).lexically_normal().string());
}

} // namespace veltrane::testing_support
