/*
 * Exercises the journal voice, gamma expiry, filing sheet, callout log and import modes through
 * the check functions behind them. Most tests follow one path: run the checks into a captured
 * stream, expect zero failures, count the PASS lines and compare the closing summary. Where a mode
 * also saves a picture or a report, the file is read back and compared with the stream or
 * measured. The shared fixture supplies the application and guards two environment variables that
 * the runs share.
 */
#include "selftest/CalloutLogMode.h"

#include "SelftestTestApp.h"
#include "selftest/EdgarSheetMode.h"
#include "selftest/GexExpiryMode.h"
#include "selftest/IpsImportMode.h"
#include "selftest/JournalVoiceMode.h"
#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "services/tests/LogTestSupport.h"

#include "panels/gamma/GexExpiriesWindow.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTimeZone>

#include <gtest/gtest.h>

namespace veltrane {
namespace {


// The modes set process-wide switches for the panels they drive; a test puts them back.
class EarlyPanelModesTest : public ::testing::Test {
protected:
    // googletest builds a new fixture for each test and calls this before the body, so the
    // application exists before a mode creates widgets.
    void SetUp() override { testing_support::selftestTestApp(); }

private:
    // Each guard is started with the value the variable already has, so setting it up changes
    // nothing for the test itself.
    testing_support::ScopedEnv noNet_{"VELTRANE_SHOT_NO_NET", testing_support::ScopedEnv::current("VELTRANE_SHOT_NO_NET")};
    testing_support::ScopedEnv silent_{"VELTRANE_SILENT", testing_support::ScopedEnv::current("VELTRANE_SILENT")};
};

TEST_F(EarlyPanelModesTest, DictationProbeTellsANoteFromEverythingElse)
{
    // The probe has three answers: the note's text in brackets, empty brackets when the sentence
    // asks for an entry but carries no text, and "no" when it is not a note at all. Mentioning the
    // journal is therefore not enough.
    EXPECT_EQ(dictationProbe(QStringLiteral("add to my journal: held")), QStringLiteral("[held]"));
    EXPECT_EQ(dictationProbe(QStringLiteral("log this trade in my journal")), QStringLiteral("[]"));
    EXPECT_EQ(dictationProbe(QStringLiteral("open the journal")), QStringLiteral("no"));
}

TEST_F(EarlyPanelModesTest, JournalVoicePassesEveryCheckAndSavesTheDialog)
{
    QTemporaryDir temp;
    const QString picture = temp.path() + QStringLiteral("/dialog.png");
    CapturedStream out;
    EXPECT_EQ(runJournalVoiceChecks(&testing_support::selftestTestApp(), picture, out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("journalvoice: PASS "), 18) << text.constData();
    EXPECT_TRUE(text.endsWith("JOURNALVOICETEST fails=0\n"));
    const QImage image(picture);
    // A missing or unreadable picture loads as a null image; stopping here keeps the width check
    // from reporting a misleading 0.
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 400);
}

TEST_F(EarlyPanelModesTest, GexExpiryFixtureExpiresAtTheNewYorkClose)
{
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    // 2026-03-08 is the day New York springs forward: the close is still 16:00 there.
    const int64_t now = QDateTime(QDate(2026, 3, 8), QTime(9, 0), newYork).toMSecsSinceEpoch();
    const QList<GexExpiryRow> rows = parseGexExpiries(gexExpiryFixture(now));
    ASSERT_EQ(rows.size(), 3);
    // The time is read back in New York's zone, not the machine's. On this day the clock jumps
    // from 2:00 to 3:00, so adding 16 hours to midnight would read 17:00; the check for 16:00
    // catches such arithmetic.
    const QDateTime today = QDateTime::fromMSecsSinceEpoch(rows[0].expMs, newYork);
    EXPECT_EQ(today.date(), QDate(2026, 3, 8));
    EXPECT_EQ(today.time(), QTime(16, 0));
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(rows[1].expMs, newYork).date(), QDate(2026, 3, 9));
    // The last expiry lies 24 days after the first, across the end of March, so it also covers the
    // change of month.
    EXPECT_EQ(QDateTime::fromMSecsSinceEpoch(rows[2].expMs, newYork).date(), QDate(2026, 4, 1));
}

TEST_F(EarlyPanelModesTest, GexExpiryPassesEveryCheckAndDrawsThePanel)
{
    QTemporaryDir temp;
    const QString picture = temp.path() + QStringLiteral("/gexexp.png");
    CapturedStream out;
    EXPECT_EQ(runGexExpiryChecks(&testing_support::selftestTestApp(), picture, out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("gexexp: PASS "), 6) << text.constData();
    EXPECT_TRUE(text.endsWith("GEXEXPTEST fails=0\n"));
    const QImage image(picture);
    ASSERT_EQ(image.size(), QSize(560, 260));
    // A picture of the right size can still be blank; more than four percent of ink is asked for
    // to rule that out.
    EXPECT_GT(shotCensus(image).inkFraction, 0.04) << "title, rows and footer drawn";
}

TEST_F(EarlyPanelModesTest, GexExpiryWithoutAPictureValueSavesNothing)
{
    CapturedStream out;
    // The value "1" is just the switch that starts the mode, not a path. The check below uses the
    // same relative name, so it looks in the current working folder.
    EXPECT_EQ(runGexExpiryChecks(&testing_support::selftestTestApp(), QStringLiteral("1"), out.file()), 0);
    EXPECT_FALSE(QFile::exists(QStringLiteral("1")));
}

TEST_F(EarlyPanelModesTest, EdgarSheetPassesEveryCheck)
{
    CapturedStream out;
    EXPECT_EQ(runEdgarSheetChecks(&testing_support::selftestTestApp(), QStringLiteral("1"), out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("edgarsheet: PASS "), 10) << text.constData();
    // A source without an answer must show a dash, because 0 would claim that it was asked and
    // found nothing. The two other counts stay at 2 beside it.
    EXPECT_TRUE(text.contains("edgarsheet: PASS a tape that never answered is '-', not 0: BUYBACKS 2 · SPIN-OFFS 2 · "
                              "GOING CONCERN -\n"));
    EXPECT_TRUE(text.endsWith("EDGARSHEETTEST fails=0\n"));
}

TEST_F(EarlyPanelModesTest, CalloutLogReportGoesToStandardErrorAndTheNamedFile)
{
    QTemporaryDir temp;
    const QString reportPath = temp.path() + QStringLiteral("/calloutlog.txt");
    CapturedStream out;
    EXPECT_EQ(runCalloutLogChecks(reportPath, out.file()), 0);
    // The whole output is compared here, so an added, missing or reordered line fails the test.
    // Unlike the other modes' lines, these carry no mode name in front of PASS.
    const QByteArray expected = "PASS empty-at-start\nPASS echo-kept-once\nPASS newest-on-top\n"
                                "PASS session-mark-logged-without-voice\nCALLOUTLOGTEST fails=0\n";
    EXPECT_EQ(out.text(), expected);
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    // The file must hold the same bytes as the stream, including the closing summary.
    EXPECT_EQ(report.readAll(), expected);
}

TEST_F(EarlyPanelModesTest, IpsImportPassesEveryCheckAndLeavesNothingBehind)
{
    QTemporaryDir temp;
    const QString reportPath = temp.path() + QStringLiteral("/ipsimport.txt");
    CapturedStream out;
    EXPECT_EQ(runIpsImportChecks(reportPath, out.file()), 0);
    const QByteArray text = out.text();
    // These lines are counted by "PASS " alone, so the text must not contain that word and space
    // anywhere else.
    EXPECT_EQ(text.count("PASS "), 10) << text.constData();
    EXPECT_TRUE(text.endsWith("IPSIMPORTTEST fails=0\n"));
    QFile report(reportPath);
    ASSERT_TRUE(report.open(QIODevice::ReadOnly));
    EXPECT_EQ(report.readAll(), text);
}

} // namespace
} // namespace veltrane
