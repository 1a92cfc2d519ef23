/*
 * Tests the load-test mode in three layers: the formatting of its result line, the generated order
 * book, and two complete runs. The runs take their size from environment variables and write to
 * the current folder, which is process-wide state, so the test moves into a temporary folder and
 * back. Timings vary between runs, so after real runs just the fixed start of each line is
 * compared.
 */
#include "selftest/DomLoadTestMode.h"

#include "IsolatedHomeFixture.h"
#include "SelftestTestApp.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::ScopedEnv;

TEST(DomLoadTestModeTest, TheResultLineCarriesEveryFigureInItsPrecision)
{
    // The figures are chosen to show rounding: 77.6 ms prints as 78ms, and spread over 250000
    // prints it gives 0.3104, shown as 0.310 us/trade. The body figure agrees with warmFull minus
    // warmPaint, 2.5 - 1.745, to the printed precision.
    DomLoadFigures f;
    f.mtf = false;
    f.prints = 250000;
    f.ingestMs = 77.6;
    f.coldPaintMs = 29.64;
    f.warmPaintMs = 1.745;
    f.warmFullMs = 2.5;
    f.idleMs = 1.3;
    f.warmPaintRegens = 1;
    f.warmFullRegens = 20;
    f.warmFullInvalidations = 3;
    f.idleRegens = 0;
    EXPECT_EQ(domLoadResultLine(f).toStdString(),
              "DOMLOADTEST mtf=off N=250000 : ingest=78ms (0.310 us/trade)  coldPaint=29.6ms  warmPaint=1.75ms "
              "(regen 1/20)  warmFull=2.50ms (regen 20/20, S3-inval 3/20)  idle=1.30ms (regen 0/20)  bodyRegen~=0.75ms");
    // With no prints there is nothing to divide by; the per-trade figure must read 0.000 instead
    // of inf or nan.
    f.prints = 0;
    EXPECT_TRUE(domLoadResultLine(f).contains(QStringLiteral("(0.000 us/trade)")));
}

TEST(DomLoadTestModeTest, TheBookHasItsDepthOnBothSidesAroundTheSpread)
{
    const QJsonObject book = domLoadDepthSnapshot(350, 50, 1.0, 0);
    const QJsonArray bids = book.value(QStringLiteral("bids")).toArray();
    const QJsonArray asks = book.value(QStringLiteral("asks")).toArray();
    // Both sizes are asserted first because the checks below index into the arrays, as far as bid
    // 201.
    ASSERT_EQ(bids.size(), 350);
    ASSERT_EQ(asks.size(), 350);
    EXPECT_DOUBLE_EQ(bids[0].toObject().value(QStringLiteral("price")).toDouble(), 4511.5);
    EXPECT_DOUBLE_EQ(asks[1].toObject().value(QStringLiteral("price")).toDouble(), 4512.0);
    EXPECT_DOUBLE_EQ(bids[201].toObject().value(QStringLiteral("size")).toDouble(), 51.0);
}

class DomLoadTestModeRunTest : public testing_support::IsolatedHomeFixture {
protected:
    // The base fixture is constructed before this body runs, so the application is obtained after
    // the base's own construction and before the test asks for the program's folder.
    DomLoadTestModeRunTest() { testing_support::selftestTestApp(); }
};

// Beside the program may be read-only and is shared by parallel runs.
TEST_F(DomLoadTestModeRunTest, TheResultIsAppendedInTheWorkingFolder)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(folder.path()));
    const QString besideProgram = QCoreApplication::applicationDirPath() + QLatin1Char('/') + kDomLoadResultFile;
    // Recorded before the runs, because an earlier file may already lie there; the last check then
    // compares existence before and after.
    const bool existedBeside = QFile::exists(besideProgram);
    {
        const ScopedEnv prints("VELTRANE_DOMLOADTEST_N", "500");
        const ScopedEnv depth("VELTRANE_DOMLOADTEST_DEPTH", "40");
        // These are EXPECTs, so a failed run still reaches the line that restores the working
        // folder.
        EXPECT_EQ(runDomLoadTestMode(QStringLiteral("off")), 0);
        EXPECT_EQ(runDomLoadTestMode(QStringLiteral("1")), 0);
    }
    QDir::setCurrent(before);
    QFile result(folder.filePath(QString::fromLatin1(kDomLoadResultFile)));
    ASSERT_TRUE(result.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = result.readAll().split('\n');
    // Two runs must leave at least two entries; the split adds an empty one after a final newline,
    // hence a lower bound.
    ASSERT_GE(lines.size(), 2);
    EXPECT_TRUE(lines[0].startsWith("DOMLOADTEST mtf=off N=500 : ingest=")) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].startsWith("DOMLOADTEST mtf=on N=500 : ")) << "appended, not truncated";
    EXPECT_EQ(QFile::exists(besideProgram), existedBeside) << "nothing written beside the program";
}

} // namespace
} // namespace veltrane
