// The price-alert and book-alert forms: what they show for a new and an edited rule, and
// the rule they hand back.
#include "AlertsRulesTestApp.h"

#include "alerts/AddAlertDialog.h"
#include "alerts/BookAlertDialog.h"
#include "marketdata/tests/TypedPriceCases.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>

#include <QTest>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Looks a widget up by its object name, which makes those names something the dialogs must keep. A
// missing one is reported by EXPECT, since ASSERT cannot be used in a function that returns a
// value; the caller then still receives the null pointer.
template <typename T>
T* alertDialogPart(const QDialog& dialog, const char* name)
{
    T* part = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(part, nullptr) << name;
    return part;
}

QPushButton* alertDialogOk(const QDialog& dialog)
{
    // Asks for the button by its role, because its text differs between a new rule ("Create") and
    // an edited one ("Save").
    return dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
}

// A rule with state in nearly every field, so that a test can tell a kept value from a default.
// The threshold has more decimals than the form shows for NQ, which would expose any rounding on
// the way through the spin box.
AlertEntry firedOneShot()
{
    AlertEntry entry;
    entry.id = QStringLiteral("9f2c1e0a-0000-4000-8000-000000000001");
    entry.symbol = QStringLiteral("NQ");
    entry.op = 2;
    entry.threshold = 18000.123456;
    entry.armed = true;
    entry.fired = true;
    entry.firedAtMs = 1234;
    entry.firedPrice = 18001;
    entry.firedDetail = QStringLiteral("detail");
    entry.created = QDateTime::fromMSecsSinceEpoch(1700000000123, Qt::UTC);
    entry.note = QStringLiteral("VAH");
    entry.cooldown_secs = 0;
    entry.next_eligible_ms = 77;
    // Left empty so the tests can see the dialogs fill in "1D".
    entry.timeframe = QString();
    return entry;
}

TEST(AddAlertDialogTest, NewAlertStartsOnTheGivenSymbolWithCaretInTheThreshold)
{
    // Comes first in each test, because no widget may be constructed before the QApplication
    // exists.
    test::alertsRulesApp();
    AddAlertDialog dialog(nullptr, nullptr, QStringLiteral(" es "), 0.0);
    // Shown and given a round of events, so that the initial focus and selection are in place when
    // they are checked.
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Alert"));
    EXPECT_EQ(alertDialogOk(dialog)->text(), QStringLiteral("Create"));
    EXPECT_EQ(alertDialogPart<QLineEdit>(dialog, "alertSymbol")->text(), QStringLiteral(" es "));
    auto* threshold = alertDialogPart<QDoubleSpinBox>(dialog, "alertThreshold");
    // Asks the dialog for its focus widget instead of asking the spin box whether it has focus,
    // which would also need the window to be active on the desktop.
    EXPECT_EQ(dialog.focusWidget(), threshold);
    // With the whole text selected, the first key typed replaces the starting value.
    EXPECT_EQ(threshold->findChild<QLineEdit*>()->selectedText(), threshold->text());
    auto* condition = alertDialogPart<QComboBox>(dialog, "alertCondition");
    ASSERT_EQ(condition->count(), 4);
    EXPECT_EQ(condition->itemText(2), QStringLiteral("crosses ↑"));
    auto* rearm = alertDialogPart<QSpinBox>(dialog, "alertRearm");
    EXPECT_EQ(rearm->text(), QStringLiteral("off — fire once"));
    rearm->setValue(30);
    EXPECT_EQ(rearm->text(), QStringLiteral("30 s"));

    // Taken ahead of toEntry, as a lower bound for the creation time.
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const AlertEntry first = dialog.toEntry();
    const AlertEntry second = dialog.toEntry();
    // The field keeps " es " as given; trimming and upper-casing happen only in the entry handed
    // back.
    EXPECT_EQ(first.symbol, QStringLiteral("ES"));
    EXPECT_EQ(first.threshold, 0.0);
    EXPECT_TRUE(first.armed);
    EXPECT_FALSE(first.fired);
    EXPECT_EQ(first.timeframe, QStringLiteral("1D"));
    EXPECT_EQ(first.cooldown_secs, 30);
    // A UUID without braces: 32 hex digits and 4 hyphens.
    EXPECT_EQ(first.id.size(), 36);
    // For a new alert each toEntry call makes another id, so a caller that needs one rule calls it
    // once and keeps the result.
    EXPECT_NE(first.id, second.id);
    EXPECT_EQ(first.created.timeSpec(), Qt::UTC);
    EXPECT_GE(first.created, before);
}

TEST(AddAlertDialogTest, EditKeepsTheRuleStateAndDropsTheLastFire)
{
    test::alertsRulesApp();
    const AlertEntry edited = firedOneShot();
    AddAlertDialog dialog(nullptr, &edited, edited.symbol, edited.threshold);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Alert"));
    EXPECT_EQ(alertDialogOk(dialog)->text(), QStringLiteral("Save"));
    const AlertEntry entry = dialog.toEntry();
    EXPECT_EQ(entry.id, edited.id);
    // Unlike a new alert, an edited one gives the same id on repeated calls.
    EXPECT_EQ(dialog.toEntry().id, edited.id);
    EXPECT_EQ(entry.op, 2);
    EXPECT_EQ(entry.threshold, 18000.123456) << "an edit never rounds the stored threshold";
    EXPECT_TRUE(entry.armed);
    // The fired flag and the cooldown's end survive the edit, while the time, price and detail of
    // the last fire are cleared. The book form treats the flag and the cooldown's end differently.
    EXPECT_TRUE(entry.fired);
    EXPECT_EQ(entry.firedAtMs, 0);
    EXPECT_EQ(entry.firedPrice, 0.0);
    EXPECT_TRUE(entry.firedDetail.isEmpty());
    EXPECT_EQ(entry.created, edited.created);
    EXPECT_EQ(entry.next_eligible_ms, 77);
    EXPECT_EQ(entry.timeframe, QStringLiteral("1D"));
    EXPECT_EQ(entry.note, QStringLiteral("VAH"));

    AlertEntry huge = edited;
    huge.threshold = 5e9;
    // The upper limit of 1e9 wins over the rule that an untouched threshold is kept: 5e9 comes
    // back as 1e9.
    EXPECT_EQ(AddAlertDialog(nullptr, &huge, huge.symbol, huge.threshold).toEntry().threshold, 1e9);
}

// The threshold is shown in the symbol's price precision and steps by its tick, following
// the symbol as it is typed; an edited rule keeps the decimals its threshold has.
TEST(AddAlertDialogTest, TheThresholdShowsTheSymbolsPricePrecision)
{
    test::alertsRulesApp();
    struct Case {
        const char* symbol;
        double threshold;
        int decimals;
        double step;
        const char* shown;
    };
    // The decimals are those the tick needs: 0.25 takes two, 1.0 none and 0.00005 five. The AAPL
    // row shows that the text is padded to them, 187.5 becoming "187.50".
    const Case cases[] = {
        {"ES", 5000.25, 2, 0.25, "5000.25"},  {"YM", 39125.0, 0, 1.0, "39125"},
        {"NG", 2.871, 3, 0.001, "2.871"},     {"6E", 1.08455, 5, 0.00005, "1.08455"},
        {"AAPL", 187.5, 2, 0.01, "187.50"},
    };
    for (const Case& c : cases) {
        AddAlertDialog dialog(nullptr, nullptr, QString::fromLatin1(c.symbol), c.threshold);
        auto* threshold = alertDialogPart<QDoubleSpinBox>(dialog, "alertThreshold");
        EXPECT_EQ(threshold->decimals(), c.decimals) << c.symbol;
        EXPECT_DOUBLE_EQ(threshold->singleStep(), c.step) << c.symbol;
        EXPECT_EQ(threshold->text(), QString::fromLatin1(c.shown)) << c.symbol;
    }

    AddAlertDialog dialog(nullptr, nullptr, QStringLiteral("ES"), 5000.25);
    auto* threshold = alertDialogPart<QDoubleSpinBox>(dialog, "alertThreshold");
    alertDialogPart<QLineEdit>(dialog, "alertSymbol")->setText(QStringLiteral("cl"));
    // ES and CL both show two decimals, so it is the step going from 0.25 to 0.01 that proves the
    // change of symbol took effect. The switch to 6E then moves the decimals as well.
    EXPECT_EQ(threshold->decimals(), 2);
    EXPECT_DOUBLE_EQ(threshold->singleStep(), 0.01);
    alertDialogPart<QLineEdit>(dialog, "alertSymbol")->setText(QStringLiteral("6E"));
    EXPECT_EQ(threshold->decimals(), 5);

}

// What the trader types lands on the instrument's tick and shows in its format; an edited
// rule left as it was keeps its own threshold, off the tick or not.
TEST(AddAlertDialogTest, ATypedThresholdLandsOnTheInstrumentsTickAndAnUnchangedOneStays)
{
    test::alertsRulesApp();
    test::noteTypedPriceRecords();
    for (const test::TypedPriceCase& c : test::kTypedPriceCases) {
        SCOPED_TRACE(c.name);
        AlertEntry saved = firedOneShot();
        saved.symbol = QString::fromLatin1(c.symbol);
        // A third of a tick above a valid price is never on the grid. With a tick of 0.25, 5000.25
        // becomes about 5000.3333, so any snapping of the untouched value would show.
        saved.threshold = c.snapped + c.tick / 3;
        AddAlertDialog edit(nullptr, &saved, saved.symbol, saved.threshold);
        // Compared exactly, not within a tolerance, because the stored double has to pass through
        // the form unchanged.
        EXPECT_EQ(edit.toEntry().threshold, saved.threshold) << "an unchanged threshold is never rounded";

        auto* threshold = alertDialogPart<QDoubleSpinBox>(edit, "alertThreshold");
        EXPECT_DOUBLE_EQ(threshold->singleStep(), c.tick);
        // Selecting everything makes the keystrokes replace the old text instead of being added to
        // it.
        threshold->selectAll();
        QTest::keyClicks(threshold->findChild<QLineEdit*>(), QString::fromLatin1(c.offGrid));
        // Commits the typed text as the value, which otherwise happens on Enter or when the field
        // loses focus.
        threshold->interpretText();
        EXPECT_EQ(threshold->text().toStdString(), c.shown);
        EXPECT_EQ(edit.toEntry().threshold, c.snapped);
    }
    // The catalogue is one instance for the whole process, so it is reset here for the tests that
    // run later. The loop's own checks are EXPECTs, which do not leave the test early and skip
    // this line.
    InstrumentCatalogue::instance().forget();
}

TEST(BookAlertDialogTest, RowsAndOkFollowTheMetric)
{
    test::alertsRulesApp();
    BookAlertDialog dialog(nullptr, nullptr, QStringLiteral("ES"));
    // isVisible is true only while the window itself is shown, so the row checks below need the
    // dialog on screen.
    dialog.show();
    QApplication::processEvents();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Book Alert"));
    auto* metric = alertDialogPart<QComboBox>(dialog, "bookMetric");
    auto* threshold = alertDialogPart<QDoubleSpinBox>(dialog, "bookThreshold");
    auto* direction = alertDialogPart<QComboBox>(dialog, "bookDirection");
    auto* symbol = alertDialogPart<QLineEdit>(dialog, "bookSymbol");
    QPushButton* ok = alertDialogOk(dialog);
    ASSERT_EQ(metric->count(), 5);
    // Metric codes start at 1, since 0 in an entry means it is no book rule. The first combo row,
    // index 0, is therefore metric 1.
    EXPECT_EQ(dialog.selectedMetric(), 1);

    const struct {
        const char* name;
        int metricIndex;
        double threshold;
        const char* symbol;
        bool thresholdShown;
        bool directionShown;
        bool okEnabled;
    } cases[] = {
        {"regime flip needs no threshold", 0, 0, "ES", false, false, true},
        {"a wall move needs a threshold", 1, 0, "ES", true, false, false},
        {"a wall move with a threshold", 1, 10, "ES", true, false, true},
        {"0DTE share shows direction too", 4, 30, "ES", true, true, true},
        {"no symbol, whatever the metric", 0, 0, "  ", false, false, false},
    };
    // Each row sets all three inputs, so its result does not rest on the row before. The two
    // wall-move rows differ only in the threshold: 0 keeps Ok disabled and 10 enables it. A symbol
    // of blanks counts as none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        metric->setCurrentIndex(c.metricIndex);
        threshold->setValue(c.threshold);
        symbol->setText(QString::fromLatin1(c.symbol));
        EXPECT_EQ(threshold->isVisible(), c.thresholdShown);
        EXPECT_EQ(direction->isVisible(), c.directionShown);
        EXPECT_EQ(ok->isEnabled(), c.okEnabled);
    }
    // The unit follows the metric, points for a wall move and percent for the 0DTE share, so the
    // same number means something else after a switch.
    metric->setCurrentIndex(1);
    EXPECT_EQ(threshold->suffix(), QStringLiteral(" pts"));
    metric->setCurrentIndex(4);
    EXPECT_EQ(threshold->suffix(), QStringLiteral(" %"));
    EXPECT_EQ(alertDialogPart<QSpinBox>(dialog, "bookRearm")->text(), QStringLiteral("off — fire once"));
}

TEST(BookAlertDialogTest, EntryIsTrimmedAndAnEditKeepsIdArmedAndCreated)
{
    test::alertsRulesApp();
    BookAlertDialog fresh(nullptr, nullptr, QStringLiteral("ES"));
    EXPECT_EQ(fresh.toEntry().threshold, 0.0);
    alertDialogPart<QLineEdit>(fresh, "bookSymbol")->setText(QStringLiteral("  spx "));
    EXPECT_EQ(fresh.toEntry().symbol, QStringLiteral("SPX"));
    EXPECT_FALSE(alertDialogPart<QLabel>(fresh, "bookExplanation")->text().isEmpty());

    AlertEntry edited = firedOneShot();
    edited.book_metric = 5;
    edited.op = 1;
    edited.threshold = 30;
    // False because new rules start armed; a form that fell back to the default would be caught.
    edited.armed = false;
    BookAlertDialog dialog(nullptr, &edited, edited.symbol);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Book Alert"));
    EXPECT_EQ(alertDialogOk(dialog)->text(), QStringLiteral("Save"));
    const AlertEntry entry = dialog.toEntry();
    EXPECT_EQ(entry.id, edited.id);
    EXPECT_FALSE(entry.armed);
    // Saving a book rule resets both the fired flag and the cooldown's end, here from true and 77,
    // where the price form keeps them.
    EXPECT_FALSE(entry.fired);
    EXPECT_EQ(entry.created, edited.created);
    EXPECT_EQ(entry.book_metric, 5);
    EXPECT_EQ(entry.op, 1);
    EXPECT_EQ(entry.threshold, 30.0);
    EXPECT_EQ(entry.next_eligible_ms, 0);
    EXPECT_EQ(entry.timeframe, QStringLiteral("1D"));
}

} // namespace
} // namespace veltrane
