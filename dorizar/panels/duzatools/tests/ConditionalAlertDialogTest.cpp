// The conditional-alert editor: its rows, the timeframe availability, loading and saving.
#include "alerts/tests/AlertStudyFixtures.h"
#include "alerts/tests/AlertsRulesTestApp.h"
#include "panels/duzatools/ConditionalAlertDialog.h"

#include "alerts/AlertsWindow.h"
#include "marketdata/tests/TypedPriceCases.h"

#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

namespace veltrane {
namespace {

// Reports a missing part by its object name and returns null; ASSERT_NE cannot be used in a
// function that returns a value. Where several rows share a name this gives a single match, so
// tests with more rows use findChildren instead.
template <typename T>
T* conditionalPart(const QDialog& dialog, const char* name)
{
    T* part = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(part, nullptr) << name;
    return part;
}

TEST(ConditionalAlertDialogTest, NewRuleOnAStudyOutputCarriesItsIdentity)
{
    test::alertsRulesApp();
    // Registered before the dialog is built, so that the field list it fills contains the test
    // study's outputs.
    test::registerAlertTestStudies();
    ConditionalAlertDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Conditional Alert"));
    auto* timeframe = conditionalPart<QComboBox>(dialog, "conditionalTimeframe");
    EXPECT_EQ(timeframe->count(), 7);
    EXPECT_EQ(timeframe->currentText(), QStringLiteral("1D"));
    auto* field = conditionalPart<QComboBox>(dialog, "conditionalField");
    EXPECT_EQ(field->itemText(0), QStringLiteral("Price"));
    const int range = field->findText(QStringLiteral("Alert Triple · range"));
    // findText gives -1 when the text is missing and index 0 is Price, so a valid study output is
    // above 0.
    ASSERT_GT(range, 0);
    field->setCurrentIndex(range);
    conditionalPart<QComboBox>(dialog, "conditionalOp")->setCurrentIndex(1);
    conditionalPart<QDoubleSpinBox>(dialog, "conditionalValue")->setValue(2.5);
    // Typed with blanks and in lower case; the saved symbol must be NQ and the note must lose its
    // blanks.
    conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QStringLiteral(" nq "));
    conditionalPart<QLineEdit>(dialog, "conditionalNote")->setText(QStringLiteral(" squeeze "));
    // Set after a study output has been chosen, because a rule with only price conditions is
    // always saved as 1D.
    timeframe->setCurrentIndex(timeframe->findText(QStringLiteral("5m")));

    // Called directly, without running the dialog; entry() is read afterwards from what accept()
    // stored.
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    const AlertEntry entry = dialog.entry();
    EXPECT_EQ(entry.symbol, QStringLiteral("NQ"));
    EXPECT_EQ(entry.note, QStringLiteral("squeeze"));
    EXPECT_EQ(entry.timeframe, QStringLiteral("5m"));
    EXPECT_EQ(entry.id.size(), 36);
    EXPECT_TRUE(entry.armed);
    EXPECT_TRUE(entry.created.isValid());
    ASSERT_EQ(entry.conditions.size(), 1u);
    const AlertCondition& condition = entry.conditions[0];
    // 4 marks a study condition, which carries a type id, an output number and a label; a price
    // condition has 0.
    EXPECT_EQ(condition.field, 4);
    EXPECT_EQ(condition.studyTypeId, QString::fromLatin1(test::kTripleStudyId));
    // Outputs are numbered from 0 within their study: "close" is 0 and "range" is 1.
    EXPECT_EQ(condition.studyOutput, 1);
    EXPECT_EQ(condition.studyLabel, QStringLiteral("Alert Triple · range"));
    EXPECT_EQ(condition.op, 1);
    EXPECT_EQ(condition.value, 2.5);
}

TEST(ConditionalAlertDialogTest, EditCarriesStateAndShowsTheCondition)
{
    test::alertsRulesApp();
    test::registerAlertTestStudies();
    AlertEntry edited;
    edited.id = QStringLiteral("kept-id");
    edited.symbol = QStringLiteral("ES");
    // Disarmed and already fired, the opposite of a new rule's armed state, so the checks below
    // fail if the dialog builds a fresh entry instead of carrying this one over.
    edited.armed = false;
    edited.fired = true;
    edited.created = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    edited.next_eligible_ms = 99;
    edited.cooldown_secs = 60;
    edited.timeframe = QStringLiteral("15m");
    // No studyLabel is set, so the text shown in the field box has to be found through the type id
    // and the output number.
    AlertCondition condition;
    condition.field = 4;
    condition.studyTypeId = QString::fromLatin1(test::kTripleStudyId);
    condition.studyOutput = 0;
    condition.op = 0;
    condition.value = 5000;
    edited.conditions = {condition};
    // The entry is passed by pointer and declared before the dialog, so it outlives it.
    ConditionalAlertDialog dialog(nullptr, &edited);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Edit Conditional Alert"));
    EXPECT_EQ(conditionalPart<QComboBox>(dialog, "conditionalField")->currentText(), QStringLiteral("Alert Triple · close"));
    EXPECT_EQ(conditionalPart<QSpinBox>(dialog, "conditionalRearm")->value(), 60);
    dialog.accept();
    const AlertEntry entry = dialog.entry();
    EXPECT_EQ(entry.id, QStringLiteral("kept-id"));
    EXPECT_FALSE(entry.armed);
    EXPECT_TRUE(entry.fired);
    EXPECT_EQ(entry.created, edited.created);
    EXPECT_EQ(entry.next_eligible_ms, 99);
    EXPECT_EQ(entry.timeframe, QStringLiteral("15m"));
    ASSERT_EQ(entry.conditions.size(), 1u);
    EXPECT_EQ(entry.conditions[0].value, 5000.0);
}

// The Alerts window's editor opens the dialog without a nested loop: the call returns with
// it on screen; an accepted rule is stored, a rejected one is not.
TEST(ConditionalAlertDialogTest, TheWindowsEditorOpensTheDialogAndStoresOnlyAnAcceptedRule)
{
    test::alertsRulesApp();
    AlertsWindow window(nullptr, nullptr);
    window.setConditionalAlertEditor(openConditionalAlertDialog);
    // A dialog that was closed may still be a child of the window, so only a visible one counts as
    // open.
    const auto openDialog = [&window]() -> ConditionalAlertDialog* {
        for (auto* dialog : window.findChildren<ConditionalAlertDialog*>()) {
            if (dialog->isVisible())
                return dialog;
        }
        return nullptr;
    };
    window.onNewConditionalAlert();
    ConditionalAlertDialog* dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // The rejection must leave the model empty, so the single row counted later can come only from
    // the second dialog.
    dialog->reject();
    EXPECT_EQ(window.model()->rowCount(), 0);

    window.onNewConditionalAlert();
    // The second call shows a dialog of its own, so the pointer is fetched again rather than
    // reused.
    dialog = openDialog();
    ASSERT_NE(dialog, nullptr);
    // Accepted untouched: the defaults alone form a valid rule, with symbol ES and one price
    // condition.
    dialog->accept();
    ASSERT_EQ(window.model()->rowCount(), 1);
    const AlertEntry& stored = window.model()->entries().front();
    EXPECT_EQ(stored.symbol, QStringLiteral("ES"));
    ASSERT_EQ(stored.conditions.size(), 1u);
    EXPECT_EQ(stored.conditions[0].field, 0);
}

// One box per row. The tests index this list by row number, so they rely on the boxes being
// created in row order.
QList<QComboBox*> fieldBoxes(const QDialog& dialog)
{
    return dialog.findChildren<QComboBox*>(QStringLiteral("conditionalField"));
}

// Starts at 1 because index 0 is Price. A study's item data is a list of two values with the type
// id first; other items are passed over. A study with several outputs gives its first one in the
// list, and an unknown id gives -1.
int indexOfStudy(const QComboBox* field, const char* typeId)
{
    for (int i = 1; i < field->count(); ++i) {
        const QVariantList data = field->itemData(i).toList();
        if (data.size() == 2 && data[0].toString() == QLatin1String(typeId))
            return i;
    }
    return -1;
}

// QComboBox has no query for a single item's enabled state, so it is read from the item model
// behind the box. The text must be in the list, since a failed findText leaves no item to ask.
bool timeframeEnabled(const QComboBox* box, const char* text)
{
    const auto* model = qobject_cast<const QStandardItemModel*>(box->model());
    return model->item(box->findText(QString::fromLatin1(text)))->isEnabled();
}

// The first row on a test study output and the timeframe combo on `timeframe`.
QComboBox* onATestStudyAt(ConditionalAlertDialog& dialog, const char* timeframe)
{
    // The study is chosen before the timeframe, because the timeframe box is disabled while every
    // condition is a price. Callers must register the test studies before they build the dialog.
    QComboBox* field = fieldBoxes(dialog)[0];
    field->setCurrentIndex(indexOfStudy(field, test::kTripleStudyId));
    auto* box = conditionalPart<QComboBox>(dialog, "conditionalTimeframe");
    box->setCurrentText(QString::fromLatin1(timeframe));
    return box;
}

// Operator, joiner and label stay at their defaults; a test that needs one sets it on the result.
AlertCondition studyCondition(const char* typeId, int output, double value)
{
    AlertCondition condition;
    condition.field = AlertCondition::Study;
    condition.studyTypeId = QString::fromLatin1(typeId);
    condition.studyOutput = output;
    condition.value = value;
    return condition;
}

TEST(ConditionalAlertDialogTest, RowsGrowToSixAndNeverShrinkBelowOne)
{
    test::alertsRulesApp();
    ConditionalAlertDialog dialog;
    auto* add = dialog.findChild<QPushButton*>(QStringLiteral("addCondition"));
    auto* remove = dialog.findChild<QPushButton*>(QStringLiteral("danger"));
    ASSERT_NE(add, nullptr);
    ASSERT_NE(remove, nullptr);
    // The button is found by the object name "danger", so its caption is checked to make sure it
    // is the one that removes rows.
    EXPECT_EQ(remove->text(), QStringLiteral("\u2212 Remove last"));
    EXPECT_EQ(dialog.rowCount(), 1);
    // With a single row left the click changes nothing, so a rule cannot lose its last condition.
    remove->click();
    EXPECT_EQ(dialog.rowCount(), 1);
    // Six clicks on top of the first row would make seven; the last one must be ignored.
    for (int i = 0; i < 6; ++i)
        add->click();
    EXPECT_EQ(dialog.rowCount(), 6);
    const QList<QComboBox*> joiners = dialog.findChildren<QComboBox*>(QStringLiteral("conditionalJoiner"));
    // Every row owns a joiner box, the first included, so joiner indexes match row numbers.
    ASSERT_EQ(joiners.size(), 6);
    EXPECT_FALSE(joiners[0]->isEnabled()) << "the first row has no joiner";
    EXPECT_TRUE(joiners[1]->isEnabled());
    remove->click();
    EXPECT_EQ(dialog.rowCount(), 5);
}

TEST(ConditionalAlertDialogTest, MultiRowRuleSavesEveryRowWithItsJoiner)
{
    test::alertsRulesApp();
    ConditionalAlertDialog dialog;
    dialog.addRow();
    dialog.addRow();
    const QList<QComboBox*> fields = fieldBoxes(dialog);
    ASSERT_EQ(fields.size(), 3);
    // Only the middle row becomes a study; rows 0 and 2 stay price conditions, so the saved order
    // can be told apart.
    fields[1]->setCurrentIndex(indexOfStudy(fields[1], "rsi"));
    dialog.findChildren<QComboBox*>(QStringLiteral("conditionalJoiner"))[2]->setCurrentIndex(1);
    // Each row has both a price box and a value box, so both lists are indexed by row. A price
    // condition is saved from the first and a study from the second: row 0 gives 5000 and row 1
    // gives 70.
    dialog.findChildren<QDoubleSpinBox*>(QStringLiteral("conditionalPrice"))[0]->setValue(5000);
    dialog.findChildren<QDoubleSpinBox*>(QStringLiteral("conditionalValue"))[1]->setValue(70);
    dialog.accept();
    ASSERT_EQ(dialog.result(), QDialog::Accepted);
    const AlertEntry entry = dialog.entry();
    ASSERT_EQ(entry.conditions.size(), 3u);
    EXPECT_EQ(entry.conditions[0].field, AlertCondition::Price);
    EXPECT_EQ(entry.conditions[1].field, AlertCondition::Study);
    EXPECT_EQ(entry.conditions[1].studyTypeId, QStringLiteral("rsi"));
    EXPECT_EQ(entry.conditions[1].value, 70.0);
    EXPECT_EQ(entry.conditions[2].comb, AlertCondition::Or);
    EXPECT_EQ(entry.threshold, 5000.0) << "the entry's own threshold is the first condition's";
}

// A price condition is typed on the symbol's tick and in its format; a study's number is not.
TEST(ConditionalAlertDialogTest, APriceConditionLandsOnTheSymbolsTick)
{
    test::alertsRulesApp();
    // The records are noted before any dialog exists, so each symbol's tick and format are known
    // when its price is typed.
    test::noteTypedPriceRecords();
    for (const test::TypedPriceCase& c : test::kTypedPriceCases) {
        SCOPED_TRACE(c.name);
        ConditionalAlertDialog dialog;
        // The symbol comes first, since it decides the tick and the format of the price typed
        // next.
        conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QString::fromLatin1(c.symbol));
        auto* price = conditionalPart<QDoubleSpinBox>(dialog, "conditionalPrice");
        ASSERT_NE(price, nullptr);
        // Selects the present text so that the typed digits replace it instead of being added to
        // it.
        price->selectAll();
        QTest::keyClicks(price->findChild<QLineEdit*>(), QString::fromLatin1(c.offGrid));
        // Commits the typed text as leaving the box would; the shown text is then already the
        // snapped price.
        price->interpretText();
        EXPECT_EQ(price->text().toStdString(), c.shown);
        dialog.accept();
        ASSERT_EQ(dialog.entry().conditions.size(), 1u);
        EXPECT_EQ(dialog.entry().conditions[0].value, c.snapped);
    }
    // The catalogue is shared by the process, so the noted records are dropped before other tests
    // run.
    InstrumentCatalogue::instance().forget();

    AlertEntry saved;
    saved.symbol = QStringLiteral("ES");
    saved.conditions.push_back(AlertCondition{});
    saved.conditions[0].value = 7500.1;
    ConditionalAlertDialog edit(nullptr, &saved);
    edit.accept();
    ASSERT_EQ(edit.entry().conditions.size(), 1u);
    EXPECT_EQ(edit.entry().conditions[0].value, 7500.1) << "a saved price left as it was is never rounded";
}

TEST(ConditionalAlertDialogTest, PriceOnlyRuleStoresTheDailyTimeframe)
{
    test::alertsRulesApp();
    test::registerAlertTestStudies();
    ConditionalAlertDialog dialog;
    QComboBox* timeframe = onATestStudyAt(dialog, "5m");
    // Back to Price after 5m was picked for the study. The box is disabled and the earlier choice
    // must not be saved with the rule.
    fieldBoxes(dialog)[0]->setCurrentIndex(0);
    EXPECT_FALSE(timeframe->isEnabled());
    dialog.accept();
    EXPECT_EQ(dialog.entry().timeframe, QStringLiteral("1D"));
}

TEST(ConditionalAlertDialogTest, DailyOnlySymbolLeavesOnlyTheDailyTimeframe)
{
    test::alertsRulesApp();
    test::registerAlertTestStudies();
    ConditionalAlertDialog dialog;
    QComboBox* timeframe = onATestStudyAt(dialog, "15m");
    // Lower case and a trailing blank, so the lookup has to work on the normalised symbol DXY. The
    // 15m chosen before is no longer possible and the box moves to 1D.
    conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QStringLiteral("dxy "));
    EXPECT_EQ(timeframe->currentText(), QStringLiteral("1D"));
    EXPECT_FALSE(timeframeEnabled(timeframe, "5m"));
    EXPECT_TRUE(timeframeEnabled(timeframe, "1D"));
    const QList<QLabel*> hints = dialog.findChildren<QLabel*>(QStringLiteral("hint"));
    // Several labels may share the object name "hint", so it is enough that one of them explains
    // the missing timeframes.
    EXPECT_TRUE(std::any_of(hints.begin(), hints.end(), [](QLabel* l) { return l->text().startsWith("DXY has no"); }));
    conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QStringLiteral("ES"));
    EXPECT_TRUE(timeframeEnabled(timeframe, "5m"));
    // The other timeframes are enabled again, but the box stays on 1D: the 15m that was forced out
    // is not brought back.
    EXPECT_EQ(timeframe->currentText(), QStringLiteral("1D"));
}

TEST(ConditionalAlertDialogTest, EditingKeepsSixConditionsAndLoadsFixedIndicatorsAsStudies)
{
    test::alertsRulesApp();
    AlertEntry edited;
    edited.id = QStringLiteral("eight");
    edited.symbol = QStringLiteral("ES");
    // The record of the last firing is filled in to show that saving an edit resets it, unlike the
    // fired flag, which the earlier edit test expects to survive.
    edited.firedAtMs = 123;
    edited.firedPrice = 5000;
    edited.firedDetail = QStringLiteral("fired");
    AlertCondition rsi;
    // A fixed indicator rather than a catalogue study. Loading turns it into output 0 of the study
    // "rsi", and its value and joiner go along.
    rsi.field = AlertCondition::Rsi14;
    rsi.value = 70;
    rsi.comb = AlertCondition::Or;
    edited.conditions.push_back(rsi);
    // Seven price conditions valued 1 to 7 follow the RSI, eight in all. The dialog keeps the
    // first six, so the last one saved has the value 5, and 6 and 7 are dropped.
    for (int i = 1; i < 8; ++i) {
        AlertCondition price;
        price.value = i;
        edited.conditions.push_back(price);
    }
    ConditionalAlertDialog dialog(nullptr, &edited);
    EXPECT_EQ(dialog.rowCount(), 6);
    dialog.accept();
    const AlertEntry entry = dialog.entry();
    ASSERT_EQ(entry.conditions.size(), 6u);
    EXPECT_EQ(entry.conditions[0].field, AlertCondition::Study);
    EXPECT_EQ(entry.conditions[0].studyTypeId, QStringLiteral("rsi"));
    EXPECT_EQ(entry.conditions[0].studyOutput, 0);
    EXPECT_EQ(entry.conditions[0].comb, AlertCondition::Or) << "the hidden first joiner still carries OR";
    EXPECT_EQ(entry.conditions[5].value, 5.0);
    EXPECT_EQ(entry.id, QStringLiteral("eight"));
    EXPECT_EQ(entry.firedAtMs, 0);
    EXPECT_EQ(entry.firedDetail, QString());
}

// An empty symbol was accepted and the caller then dropped the rule without a word.
TEST(ConditionalAlertDialogTest, EmptySymbolRefusesOk)
{
    test::alertsRulesApp();
    ConditionalAlertDialog dialog;
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    // Blanks alone count as an empty symbol.
    conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QStringLiteral("  "));
    EXPECT_FALSE(ok->isEnabled());
    EXPECT_EQ(conditionalPart<QLabel>(dialog, "validation")->text(), QStringLiteral("Symbol required"));
    // A direct call goes around the disabled OK button, so accept() has to refuse by itself as
    // well.
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QStringLiteral("NQ"));
    // The state follows the text as it changes; a refused accept() does not leave the dialog
    // stuck.
    EXPECT_TRUE(ok->isEnabled());
}

// A study that left the catalogue was saved as a price test ("RSI >= 70" became "price >= 70").
TEST(ConditionalAlertDialogTest, MissingStudyIsNeverSavedAsAPriceTest)
{
    test::alertsRulesApp();
    AlertEntry edited;
    edited.id = QStringLiteral("gone");
    edited.symbol = QStringLiteral("ES");
    // This type id is not registered, so the dialog cannot find the study; the stored label is the
    // only readable name left to show.
    AlertCondition gone = studyCondition("test.study.retired", 1, 70);
    gone.studyLabel = QStringLiteral("Retired · line");
    edited.conditions = {gone};
    ConditionalAlertDialog dialog(nullptr, &edited);
    QComboBox* field = fieldBoxes(dialog)[0];
    EXPECT_EQ(field->currentText(), QStringLiteral("Retired · line — study not available"));
    auto* ok = dialog.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok);
    EXPECT_FALSE(ok->isEnabled());
    dialog.accept();
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    // The refused rule leaves no conditions in the entry, so a caller that reads it anyway finds
    // no price test at 70.
    EXPECT_TRUE(dialog.entry().conditions.empty());

    // Choosing Price by hand replaces the lost study, which is the user's own decision, so the
    // same dialog can now be accepted.
    field->setCurrentIndex(0);
    EXPECT_TRUE(ok->isEnabled()) << "a field picked by the user";
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

} // namespace
} // namespace veltrane
