#include "selftest/HeatPodWorkspaceTests.h"

#include "PaintRecording.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace veltrane {
namespace {

QByteArray textOf(std::FILE* file)
{
    std::rewind(file);
    QByteArray text;
    char chunk[1024];
    size_t n;
    while ((n = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        text.append(chunk, static_cast<qsizetype>(n));
    return text;
}

// Passes on standard output with the summary, nothing on standard error, count 0.
TEST(HeatPodWorkspaceTestsTest, BothModesPassOnTheBuiltSubsystemsInTheSplitForm)
{
    testing_support::panelTestApp();
    struct Case {
        const char* tag;
        int (*mode)(std::FILE*, std::FILE*);
        int checks;
        const char* someLine;
    };
    const Case cases[] = {
        {"HEATPODTEST", &runHeatPodTest, 4, "HEATPODTEST ok:   multi-frame JSON-path == POD-path fingerprint\n"},
        {"WORKSPACETEST", &runWorkspaceTest, 55, "WORKSPACETEST ok:   12 hostile file cannot inject an auth token\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        std::FILE* passes = std::tmpfile();
        std::FILE* failures = std::tmpfile();
        EXPECT_EQ(c.mode(passes, failures), 0);
        const QByteArray out = textOf(passes);
        EXPECT_EQ(textOf(failures), QByteArray());
        EXPECT_EQ(out.count(QByteArray(c.tag) + " ok:   "), c.checks) << out.toStdString();
        EXPECT_TRUE(out.contains(c.someLine)) << out.toStdString();
        EXPECT_TRUE(out.endsWith(QByteArray(c.tag) + ": 0 failure(s)\n")) << out.toStdString();
        std::fclose(passes);
        std::fclose(failures);
    }
}

} // namespace
} // namespace veltrane
