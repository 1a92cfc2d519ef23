// The conditional-alert editor's least form: one condition row on the price or a study
// output, and the rule it hands back.
#include "alerts/tests/AlertStudyFixtures.h"
#include "alerts/tests/AlertsRulesTestApp.h"
#include "panels/duzatools/ConditionalAlertDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QSpinBox>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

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
    test::registerAlertTestStudies();
    ConditionalAlertDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("New Conditional Alert"));
    auto* timeframe = conditionalPart<QComboBox>(dialog, "conditionalTimeframe");
    EXPECT_EQ(timeframe->count(), 7);
    EXPECT_EQ(timeframe->currentText(), QStringLiteral("1D"));
    auto* field = conditionalPart<QComboBox>(dialog, "conditionalField");
    EXPECT_EQ(field->itemText(0), QStringLiteral("Price"));
    const int range = field->findText(QStringLiteral("Alert Triple · range"));
    ASSERT_GT(range, 0);
    field->setCurrentIndex(range);
    conditionalPart<QComboBox>(dialog, "conditionalOp")->setCurrentIndex(1);
    conditionalPart<QDoubleSpinBox>(dialog, "conditionalValue")->setValue(2.5);
    conditionalPart<QLineEdit>(dialog, "conditionalSymbol")->setText(QStringLiteral(" nq "));
    conditionalPart<QLineEdit>(dialog, "conditionalNote")->setText(QStringLiteral(" squeeze "));
    timeframe->setCurrentIndex(timeframe->findText(QStringLiteral("5m")));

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
    EXPECT_EQ(condition.field, 4);
    EXPECT_EQ(condition.studyTypeId, QString::fromLatin1(test::kTripleStudyId));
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
    edited.armed = false;
    edited.fired = true;
    edited.created = QDateTime::fromMSecsSinceEpoch(1700000000000, Qt::UTC);
    edited.next_eligible_ms = 99;
    edited.cooldown_secs = 60;
    edited.timeframe = QStringLiteral("15m");
    AlertCondition condition;
    condition.field = 4;
    condition.studyTypeId = QString::fromLatin1(test::kTripleStudyId);
    condition.studyOutput = 0;
    condition.op = 0;
    condition.value = 5000;
    edited.conditions = {condition};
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

TEST(ConditionalAlertDialogTest, TheWindowsEditorRunsTheDialogModally)
{
    test::alertsRulesApp();
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<ConditionalAlertDialog*>(QApplication::activeModalWidget()))
            dialog->accept();
    });
    AlertEntry out;
    ASSERT_TRUE(runConditionalAlertDialog(nullptr, nullptr, QStringLiteral("NQ"), &out));
    EXPECT_EQ(out.symbol, QStringLiteral("ES"));
    ASSERT_EQ(out.conditions.size(), 1u);
    EXPECT_EQ(out.conditions[0].field, 0);
    QTimer::singleShot(0, [] {
        if (auto* dialog = qobject_cast<ConditionalAlertDialog*>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    EXPECT_FALSE(runConditionalAlertDialog(nullptr, nullptr, {}, &out));
}

} // namespace
} // namespace veltrane
