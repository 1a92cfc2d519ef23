#include "selftest/SymbolSearchAudioModes.h"

#include "SelftestTestApp.h"

#include "CapturedStream.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(SymbolSearchModeTest, TheCatalogueSearchPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runSymbolSearchTestMode(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("symsearch: PASS "), 9);
    EXPECT_TRUE(text.endsWith("symsearch: ALL PASS (0 failure(s))\n"));
}

TEST(AudioWireModeTest, TheShippedBedAndBootVoiceAreBesideTheProgramAndNothingPlays)
{
    testing_support::selftestTestApp();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString report = dir.filePath(QStringLiteral("audiowire.txt"));
    CapturedStream out;
    EXPECT_EQ(runAudioWireMode(report, out.file()), 0) << out.text().toStdString();
    const QByteArray text = out.text();
    EXPECT_TRUE(text.contains("audiowire: boot voice path = " + QCoreApplication::applicationDirPath().toUtf8()
                              + "/audio/voice/01-online.mp3\n"));
    EXPECT_EQ(text.count("audiowire: PASS "), 8);
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray kept = file.readAll();
    EXPECT_TRUE(kept.startsWith("audiowire: PASS bed-path-nonempty\n"));
    EXPECT_TRUE(kept.endsWith("audiowire: ALL PASS (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
