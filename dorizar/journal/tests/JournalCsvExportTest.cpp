// The journal window's CSV export: the visible trades written on a worker of their own,
// the button held while it runs, and the headless rule of the journal's exports.
#include "journal/JournalCsv.h"

#include "journal/JournalSaveFileName.h"
#include "journal/JournalWindow.h"

#include "JournalViewsTestSupport.h"
#include "LogTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using testing_support::closedTradeFixture;
using testing_support::ScopedEnv;

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<unreadable>")};
    QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    lines.removeLast();
    return lines;
}

class JournalCsvExportTest : public testing_support::JournalViewsTest {
protected:
    void SetUp() override
    {
        JournalViewsTest::SetUp();
        setJournalSaveFileNameHookForTests([this](const QString& caption, const QString& proposed, const QString& filter) {
            asked << caption + u'|' + proposed + u'|' + filter;
            return answer;
        });
    }
    void TearDown() override
    {
        setJournalSaveFileNameHookForTests({});
        JournalViewsTest::TearDown();
    }
    // Clicks EXPORT CSV and waits for the worker's completion to give the button back.
    void exportAndWait(JournalWindow& window)
    {
        window.exportCsvButton->click();
        ASSERT_TRUE(QTest::qWaitFor([&] { return window.exportCsvButton->isEnabled(); }));
    }

    QTemporaryDir folder;
    QString answer;
    QStringList asked;
};

TEST_F(JournalCsvExportTest, VisibleTradesAreWrittenInTheBlottersOrder)
{
    JournalTrade es = closedTradeFixture(1, 10);
    JournalTrade nq = closedTradeFixture(2, -4);
    nq.symbol = QStringLiteral("NQ");
    JournalTrade later = closedTradeFixture(3, 7);
    store->storeTrade(es);
    store->storeTrade(nq);
    store->storeTrade(later);
    JournalWindow window;
    window.periodCombo->setCurrentIndex(3);
    window.symbolEdit->setText(QStringLiteral("ES"));
    answer = folder.filePath(QStringLiteral("journal_trades.csv"));

    exportAndWait(window);
    EXPECT_EQ(asked, QStringList{QStringLiteral("Export trades|journal_trades.csv|CSV files (*.csv)")});
    const QStringList lines = fileLines(answer);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QString::fromLatin1(kJournalCsvHeader));
    EXPECT_TRUE(lines[1].contains(QStringLiteral(",7.00,"))) << "newest close first: " << lines[1].toStdString();
    EXPECT_TRUE(lines[2].contains(QStringLiteral(",10.00,"))) << lines[2].toStdString();

    window.symbolEdit->setText(QStringLiteral("YM"));
    exportAndWait(window);
    EXPECT_EQ(fileLines(answer), QStringList{QString::fromLatin1(kJournalCsvHeader)}) << "no trade: the header alone";
}

TEST_F(JournalCsvExportTest, CancelledDialogDoesNothingAndAFailedWriteGivesTheButtonBack)
{
    JournalWindow window;
    answer.clear();
    window.exportCsvButton->click();
    EXPECT_TRUE(window.exportCsvButton->isEnabled());
    EXPECT_EQ(asked.size(), 1);

    answer = folder.filePath(QStringLiteral("no-such-folder/journal_trades.csv"));
    exportAndWait(window);
    EXPECT_FALSE(QFile::exists(answer));
}

TEST_F(JournalCsvExportTest, WorkerRunsOnItsOwnNamedThreadAndReportsWhileTheContextLives)
{
    const QString path = folder.filePath(QStringLiteral("out.csv"));
    QObject context;
    std::optional<bool> result;
    QPointer<QThread> worker =
        startJournalCsvExport(&context, path, {closedTradeFixture(1, 5)}, {}, [&](bool written) { result = written; });
    ASSERT_TRUE(worker);
    EXPECT_EQ(worker->objectName(), QStringLiteral("journal-csv-export"));
    EXPECT_NE(worker.data(), QThread::currentThread());
    ASSERT_TRUE(QTest::qWaitFor([&] { return result.has_value() && worker.isNull(); }));
    EXPECT_TRUE(*result);
    EXPECT_EQ(fileLines(path).size(), 2);

    bool ran = false;
    auto gone = std::make_unique<QObject>();
    worker = startJournalCsvExport(gone.get(), folder.filePath(QStringLiteral("gone.csv")), {}, {},
                                   [&](bool) { ran = true; });
    gone.reset();
    ASSERT_TRUE(QTest::qWaitFor([&] { return worker.isNull(); })) << "the thread deletes itself";
    EXPECT_TRUE(QFile::exists(folder.filePath(QStringLiteral("gone.csv")))) << "the worker still finishes";
    EXPECT_FALSE(ran) << "the completion is dropped with its context";
}

TEST(HeadlessJournalRunTest, SilentOffscreenAndShotRunsAreHeadless)
{
    const struct {
        const char* name;
        std::optional<std::string> silent, platform, shot, lowerShot;
        bool headless;
    } cases[] = {
        {"a desktop run", std::nullopt, "xcb", std::nullopt, std::nullopt, false},
        {"silent, whatever its value", "", "xcb", std::nullopt, std::nullopt, true},
        {"offscreen", std::nullopt, "offscreen", std::nullopt, std::nullopt, true},
        {"Offscreen with options", std::nullopt, "Offscreen:fontengine=freetype", std::nullopt, std::nullopt, true},
        {"a screenshot mode", std::nullopt, "xcb", "1", std::nullopt, true},
        {"the suffix is case-sensitive", std::nullopt, "xcb", std::nullopt, "1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedEnv silent("VELTRANE_SILENT", c.silent);
        ScopedEnv platform("QT_QPA_PLATFORM", c.platform);
        ScopedEnv shot("VELTRANE_PANELSHOT", c.shot);
        ScopedEnv lowerShot("VELTRANE_PANELshot", c.lowerShot);
        EXPECT_EQ(isHeadlessJournalRun(), c.headless);
    }
}

} // namespace
} // namespace veltrane
