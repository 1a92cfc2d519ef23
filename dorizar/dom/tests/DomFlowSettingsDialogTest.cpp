/*
 * Drives the flow settings form directly, with no window around it, and round-trips a
 * configuration through the settings store. The form opens over a configuration that differs from
 * the defaults, takes edits through its named widgets and is then asked for its chosen numbers.
 * What the form has no edit for must come out as it went in.
 */
#include "DomTestSupport.h"

#include "dom/DomFlowSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>

#include <functional>

namespace veltrane {
namespace {

using testing_support::DomFixture;

class DomFlowSettingsDialogTest : public DomFixture {};

// Numbers the form does not edit, so that keeping them shows.
DomFlowConfig domFlowSettingsDialogCustom()
{
    DomFlowConfig custom;
    custom.ibHoldMs = 9000;
    custom.fadeMs = 6000;
    custom.ibMinRefills = 4;
    return custom;
}

TEST_F(DomFlowSettingsDialogTest, ChosenIsTheFormOverTheNumbersItOpenedWith)
{
    const DomFlowConfig custom = domFlowSettingsDialogCustom();
    DomFlowConfig edited = custom;
    edited.enabled = false;
    edited.ibMinRefills = 6;
    edited.ibWindowMs = 45000;
    edited.srPulledPct = 70;

    struct Case {
        const char* name;
        std::function<void(DomFlowSettingsDialog&)> act;
        DomFlowConfig expected;
    };
    const Case cases[] = {
        {"an untouched form keeps every number", [](DomFlowSettingsDialog&) {}, custom},
        {"edits land, the window in seconds as ms, the rest kept",
         [](DomFlowSettingsDialog& d) {
             d.findChild<QCheckBox*>(QStringLiteral("flowEnabled"))->setChecked(false);
             d.findChild<QSpinBox*>(QStringLiteral("ibMinRefills"))->setValue(6);
             // The form counts this window in whole seconds while the configuration holds
             // milliseconds, so 45 here must come out as 45000.
             d.findChild<QSpinBox*>(QStringLiteral("ibWindow"))->setValue(45);
             d.findChild<QSpinBox*>(QStringLiteral("srPulledPct"))->setValue(70);
         },
         edited},
        {"Restore Defaults accepts with the defaults, edits or not",
         [](DomFlowSettingsDialog& d) {
             d.findChild<QSpinBox*>(QStringLiteral("ibMinRefills"))->setValue(6);
             d.findChild<QDialogButtonBox*>()->button(QDialogButtonBox::RestoreDefaults)->click();
             // click() runs the connected slots before it returns, so the result can be read
             // although the dialog was never run.
             EXPECT_EQ(d.result(), QDialog::Accepted);
         },
         DomFlowConfig{}},
    };
    for (const Case& c : cases) {
        DomFlowSettingsDialog dialog(custom, nullptr);
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("ibWindow"))->value(), custom.ibWindowMs / 1000) << c.name;
        c.act(dialog);
        EXPECT_EQ(dialog.chosen(), c.expected) << c.name;
    }
}

TEST_F(DomFlowSettingsDialogTest, ReadKeepsWhatWasWrittenAndDefaultsWhatDoesNotRead)
{
    DomFlowConfig written = domFlowSettingsDialogCustom();
    written.enabled = false;
    written.srFilledFrac = 0.25;
    DomFlowSettings::write(written);
    EXPECT_EQ(DomFlowSettings::read(), written);

    // Only these two keys are overwritten after the write. The others still hold the written
    // numbers, so fadeMs must read back as 6000, not as the default: one bad value does not reset
    // its neighbours.
    store(QStringLiteral("dom/flow/ib_hold_ms"), QStringLiteral("later"));
    store(QStringLiteral("dom/flow/max_marks"), 500);
    const DomFlowConfig read = DomFlowSettings::read();
    EXPECT_EQ(read.ibHoldMs, DomFlowConfig{}.ibHoldMs) << "a value that is no number reads as the default";
    EXPECT_EQ(read.maxMarks, 32) << "what is read is sanitised";
    EXPECT_EQ(read.fadeMs, written.fadeMs);
    EXPECT_FALSE(read.enabled);
}

} // namespace
} // namespace veltrane
