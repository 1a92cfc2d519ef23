// The plug-in self-test modes as the command line runs them, over the two test builds of
// one study and the study market feed.
#include "studies/PluginSelfTests.h"

#include "studies/PluginTrustStore.h"
#include "voice/StudyMarketFeed.h"

#include "StudyPluginTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>
#include <string>

namespace veltrane {
namespace {

struct CapturedRun {
    int failures = 0;
    std::string text;
};

// Hands the run a temporary file to print to and returns its failure count with all it printed.
// The file deletes itself when the pointer closes it.
template <typename Run>
CapturedRun capture(Run run)
{
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::tmpfile(), &std::fclose);
    CapturedRun result;
    result.failures = run(file.get());
    // Besides going back to the start, this is the step C requires between writing to a stream and
    // reading from it.
    std::rewind(file.get());
    char buffer[4096];
    for (std::size_t read = 0; (read = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;)
        result.text.append(buffer, read);
    return result;
}

QString testLibrary(const char* name)
{
    return testing_support::besideTestProgram(name);
}

// The studies folder of the run, whose trust store holds the libraries given.
class TrustedStudies {
public:
    // Writes the digests to trusted.json in a temporary folder and points the environment variable
    // at that folder. The object has to exist before the run starts and outlive it.
    explicit TrustedStudies(const QStringList& libraries)
    {
        QJsonArray digests;
        for (const QString& library : libraries)
            digests.append(studies::fileSha256Hex(library));
        // Being local, the file is flushed and closed when the constructor ends, before a test can
        // load a library.
        QFile file(folder_.filePath(QStringLiteral("trusted.json")));
        if (file.open(QIODevice::WriteOnly))
            file.write(QJsonDocument(QJsonObject{{QStringLiteral("trusted"), digests}}).toJson());
        qputenv("VELTRANE_STUDIES_DIR", folder_.path().toLocal8Bit());
    }
    // Runs before folder_ is deleted, so the variable never names a folder that is gone. It is
    // unset, not put back to an earlier value.
    ~TrustedStudies() { qunsetenv("VELTRANE_STUDIES_DIR"); }

private:
    QTemporaryDir folder_;
};

CapturedRun pluginTest(const QString& value)
{
    return capture([&](std::FILE* out) { return studies::runPluginSelfTest(value, out); });
}

TEST(PluginSelfTestsTest, TheHotSwapOfTwoBuildsPasses)
{
    const QString v1 = testLibrary(testing_support::kSwapV1Plugin);
    const QString v2 = testLibrary(testing_support::kSwapV2Plugin);
    // Both builds have to be listed; the trust check applies to the second as much as to the
    // first.
    const TrustedStudies trusted({v1, v2});
    const CapturedRun run = pluginTest(v1 + QLatin1Char(';') + v2);
    EXPECT_EQ(run.failures, 0);
    EXPECT_EQ(run.text, "PLUGINTEST PASSED\n");
}

TEST(PluginSelfTestsTest, TheHotSwapTestSaysWhatWentWrong)
{
    const QString v1 = testLibrary(testing_support::kSwapV1Plugin);
    const QString v2 = testLibrary(testing_support::kSwapV2Plugin);
    // Only v1 is listed, so putting v2 first brings out the refusal. The cases go on from bad
    // arguments to a failed load and then to v1 given twice, which loads but can't show the
    // doubled output expected of a new build.
    const TrustedStudies trusted({v1});
    const struct {
        const char* name;
        QString value;
        int failures;
        std::string text;
    } cases[] = {
        {"nothing", QString(), 1, "PLUGINTEST FAIL: need two dll paths 'v1;v2'\n"},
        {"one path", v1, 1, "PLUGINTEST FAIL: need two dll paths 'v1;v2'\n"},
        {"an empty second part", v1 + QLatin1Char(';'), 1, "PLUGINTEST FAIL: need two dll paths 'v1;v2'\n"},
        {"a first build that does not load", QStringLiteral("/nowhere/v1.so;") + v1, 1,
         "PLUGINTEST: /nowhere/v1.so: untrusted (not built by you) \xE2\x80\x94 blocked\nPLUGINTEST FAIL: v1 load failed\n"},
        // The libraries named load only through the trust check.
        {"an untrusted first build", v2 + QLatin1Char(';') + v1, 1,
         "PLUGINTEST: " + v2.toStdString() + ": untrusted (not built by you) \xE2\x80\x94 blocked\nPLUGINTEST FAIL: v1 load failed\n"},
        {"a second build that is the first", v1 + QLatin1Char(';') + v1, 1,
         "PLUGINTEST FAIL: v2 output does not reflect the recompiled code (expected exactly 2x)\n"},
    };
    for (const auto& c : cases) {
        const CapturedRun run = pluginTest(c.value);
        EXPECT_EQ(run.failures, c.failures) << c.name;
        // The whole text is compared, so an extra or missing line fails as well.
        EXPECT_EQ(run.text, c.text) << c.name;
    }
}

TEST(PluginSelfTestsTest, TheMarketServicesTestPassesAndLeavesTheFeedClosed)
{
    // The test needs no library and so no trust store.
    const CapturedRun run = capture([](std::FILE* out) { return studies::runStudyMarketSelfTest(out); });
    EXPECT_EQ(run.failures, 0) << run.text;
    EXPECT_EQ(run.text, "STUDYMKTTEST PASSED\n");
    // The feed is shared by the whole process, so a run that left it open or filled would affect
    // whatever comes after it.
    EXPECT_FALSE(studies::StudyMarketFeed::instance().isEnabled());
    EXPECT_EQ(studies::StudyMarketFeed::instance().entryCount(), 0);
}

} // namespace
} // namespace veltrane
