/*
 * Drives the evaluation dialog without running it modally: the tests find its child widgets,
 * change them and read the result through currentSpec(). They cover the preset shown on opening,
 * the switch between preset and custom numbers, and the default first session, which follows the
 * session count. The schedule builder is static and is tested without a dialog.
 */
#include "panels/duzatools/EvalGymDialog.h"

#include "DuzaToolsTestKit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeZone>

namespace veltrane {
namespace {

using EvalGymDialogTest = test::DuzaToolsTest;

// Steps back a day at a time from the given date, itself included, and returns the count-th Monday
// to Friday. From Sunday 8 March 2026 with count 5 it passes over Sunday and Saturday, then counts
// Friday to Monday and returns 2 March. Holidays are not skipped, and a count of 0 gives a null
// date.
QDate weekdaysBack(QDate from, int count)
{
    QDate found;
    for (int seen = 0; seen < count; from = from.addDays(-1)) {
        if (from.dayOfWeek() <= 5) {
            found = from;
            ++seen;
        }
    }
    return found;
}

TEST_F(EvalGymDialogTest, OpensOnTheFirstPresetWithTheFifthWeekdayBack)
{
    EvalGymDialog dialog;
    const EvalAccountRules spec = dialog.currentSpec();
    EXPECT_EQ(spec.name, QStringLiteral("50K"));
    EXPECT_EQ(spec.startingBalance, 50000);
    EXPECT_EQ(spec.profitTarget, 3000);
    EXPECT_EQ(spec.dailyLossLimit, 1000);
    EXPECT_FALSE(spec.dailyLossFailsRun);
    EXPECT_EQ(spec.trailingDrawdown, 2000);
    EXPECT_TRUE(spec.trailingIntraday);
    EXPECT_EQ(spec.maxContracts, 5);
    EXPECT_EQ(spec.minZorevavDays, 2);
    EXPECT_EQ(spec.sessions, 5);
    auto* first = dialog.findChild<QDateEdit*>(QStringLiteral("evalFirstSession"));
    // The day is taken in New York, since a machine in another zone may already be on a different
    // date.
    const QDate yesterday =
        QDateTime::currentDateTime().toTimeZone(QTimeZone(QByteArrayLiteral("America/New_York"))).date().addDays(-1);
    EXPECT_EQ(first->date(), weekdaysBack(yesterday, 5));
    dialog.findChild<QSpinBox*>(QStringLiteral("evalSessions"))->setValue(7);
    EXPECT_EQ(first->date(), weekdaysBack(yesterday, 7));
}

TEST_F(EvalGymDialogTest, AnEditedNumberMarksCustomAndAPresetRestoresItsNumbers)
{
    EvalGymDialog dialog;
    auto* account = dialog.findChild<QComboBox*>(QStringLiteral("evalAccount"));
    // The boxes are reached by child order: 0 is the starting balance and 1 the profit target.
    // Reordering them in the dialog breaks this test.
    const QList<QSpinBox*> boxes = dialog.findChildren<QSpinBox*>();
    dialog.findChild<QCheckBox*>()->setChecked(true);
    EXPECT_EQ(account->currentText(), QStringLiteral("50K")) << "the check box keeps the preset";
    QSpinBox* profit = boxes.at(1);
    profit->setValue(profit->value() + 250);
    EXPECT_EQ(account->currentText(), QStringLiteral("Custom"));
    // Choosing a preset writes into the same boxes, replacing 3250 with 6000. Those writes must
    // not count as edits, or the name would fall back to Custom.
    account->setCurrentIndex(account->findText(QStringLiteral("100K")));
    EXPECT_EQ(profit->value(), 6000);
    EXPECT_EQ(boxes.at(0)->value(), 100000);
    dialog.accept();
    EXPECT_EQ(dialog.currentSpec().name, QStringLiteral("100K"));
    EXPECT_EQ(dialog.currentSpec().profitTarget, 6000);
}

TEST_F(EvalGymDialogTest, FirstHourWindowsFollowNewYorkAcrossDaylightSaving)
{
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    QStringList labels;
    // Friday 6 March 2026; the clocks move on Sunday 8 March.
    const QList<SessionWindow> windows = EvalGymDialog::buildSchedule(
        QDate(2026, 3, 6), SessionSpan::FirstHour, 3, QDateTime(QDate(2026, 3, 20), QTime(0, 0), newYork).toMSecsSinceEpoch(),
        &labels);
    ASSERT_EQ(windows.size(), 3);
    EXPECT_EQ(labels, (QStringList{"2026-03-06", "2026-03-09", "2026-03-10"}));
    // 09:30 in New York is 14:30 UTC on Friday but 13:30 UTC on Monday, so adding a fixed 24 hours
    // per day would miss the later windows by an hour.
    for (int i = 0; i < windows.size(); ++i) {
        const QDate day = QDate::fromString(labels.at(i), Qt::ISODate);
        EXPECT_EQ(windows.at(i).startMs, QDateTime(day, QTime(9, 30), newYork).toMSecsSinceEpoch());
        EXPECT_EQ(windows.at(i).endMs, QDateTime(day, QTime(10, 30), newYork).toMSecsSinceEpoch());
    }
    EXPECT_TRUE(EvalGymDialog::buildSchedule(QDate(), SessionSpan::FullCash, 3, 0, nullptr).isEmpty());
}

} // namespace
} // namespace veltrane
