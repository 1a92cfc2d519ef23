/*
 * Follows the flow settings from the store into a window's detector, through the window's modal
 * dialog, and back to the store. A window reads the stored numbers while it is made, so each test
 * stores its values first and calls makeWindow afterwards. The dialog is reached as a user reaches
 * it, through a menu choice, and its effect is checked twice: in the detector's running
 * configuration and in the stored keys.
 */
#include "DomTestSupport.h"

#include "dom/DomFlowSettings.h"

#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>

#include <functional>

namespace veltrane {
namespace {

using testing_support::DomFixture;

class DomFlowSettingsTest : public DomFixture {
protected:
    // Opens the window's dialog, lets `act` work on it, then presses `button`.
    static void runDialog(DomV2Window& window, QDialogButtonBox::StandardButton button,
                          const std::function<void(QDialog&)>& act = {})
    {
        bool seen = false;
        // Queued before the dialog opens, because applyMenuChoice does not return until the dialog
        // is closed. The dialog's own event loop runs this callback; a call placed after
        // applyMenuChoice would come too late to press anything.
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            // With no modal dialog up, seen stays false and the expectation at the end fails,
            // instead of a null pointer being used here.
            if (!dialog) return;
            seen = true;
            // The edits come before the press, since the press closes the dialog.
            if (act) act(*dialog);
            dialog->findChild<QDialogButtonBox*>()->button(button)->click();
        });
        DomContextMenu::Entry entry;
        entry.effect = DomContextMenu::Effect::FlowSettings;
        window.applyMenuChoice(entry, false);
        EXPECT_TRUE(seen);
    }

    // The key is given without its dom/flow/ prefix. A key that is not stored gives an invalid
    // QVariant, which is how DialogOutcomes tells that nothing was saved.
    static QVariant storedFlow(const char* name) { return stored(QStringLiteral("dom/flow/") + QLatin1String(name)); }
};

TEST_F(DomFlowSettingsTest, LoadReadsNormalisesAndSaveWritesBack)
{
    store(QStringLiteral("dom/flow/enabled"), false);
    store(QStringLiteral("dom/flow/ib_min_refills"), 5);
    store(QStringLiteral("dom/flow/ib_draw_frac"), 0.8);
    // 0.85 is only 0.05 above the draw fraction of 0.8. The window is expected to hold 0.9
    // instead, 0.1 above it, compared with a tolerance because the number is not the one stored.
    store(QStringLiteral("dom/flow/ib_refill_frac"), 0.85);
    store(QStringLiteral("dom/flow/max_marks"), 500);
    // Text where a number belongs: the detector must get the default window, which the saved value
    // further down shows to be 1500 ms.
    store(QStringLiteral("dom/flow/sr_window_ms"), QStringLiteral("soon"));
    store(QStringLiteral("dom/flow/sr_filled_frac"), 0.25);

    // The window reads them as it is made.
    auto window = makeWindow();
    const DomFlowConfig& cfg = window->parts().flowDetector.config();
    EXPECT_FALSE(cfg.enabled);
    EXPECT_EQ(cfg.ibMinRefills, 5);
    EXPECT_DOUBLE_EQ(cfg.ibDrawFrac, 0.8);
    EXPECT_NEAR(cfg.ibRefillFrac, 0.9, 1e-12);
    EXPECT_EQ(cfg.maxMarks, 32);
    EXPECT_EQ(cfg.srWindowMs, DomFlowConfig{}.srWindowMs);
    EXPECT_DOUBLE_EQ(cfg.srFilledFrac, 0.25);
    EXPECT_EQ(cfg.ibHoldMs, DomFlowConfig{}.ibHoldMs);

    // What is written is the normalised configuration, so the store now holds 0.9 and 32 in place
    // of the 0.85 and 500 put there above.
    DomFlowSettings::write(window->parts().flowDetector.config());
    EXPECT_NEAR(storedFlow("ib_refill_frac").toDouble(), 0.9, 1e-12);
    EXPECT_EQ(storedFlow("max_marks").toInt(), 32);
    EXPECT_EQ(storedFlow("sr_window_ms").toInt(), 1500);
    // No fade was stored at the start, so this shows that write puts down the defaulted numbers
    // too, not just those that were read.
    EXPECT_EQ(storedFlow("fade_ms").toInt(), 4000);
    EXPECT_FALSE(storedFlow("enabled").toBool());

    // What was saved loads back to the same configuration.
    auto again = makeWindow();
    EXPECT_EQ(again->parts().flowDetector.config(), cfg);
}

TEST_F(DomFlowSettingsTest, DialogShowsTheCurrentNumbers)
{
    // The one number stored here. It must turn up in the rules text as 2.5 s, so the text is built
    // from the current configuration and not fixed.
    store(QStringLiteral("dom/flow/ib_refill_gap_ms"), 2500);
    auto window = makeWindow();

    runDialog(*window, QDialogButtonBox::Cancel, [](QDialog& dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Iceberg / stop-run detection"));
        const QString help = dialog.findChild<QLabel*>(QStringLiteral("flowHelp"))->text();
        EXPECT_TRUE(help.contains(QStringLiteral("fell under 40% of its own peak")));
        EXPECT_TRUE(help.contains(QStringLiteral("above 80%, with 50%+ of what left")));
        EXPECT_TRUE(help.contains(QStringLiteral("3 such cycles, and printed volume here has reached 2.5x")));
        EXPECT_TRUE(help.contains(QStringLiteral("4+ levels inside 1500 ms, and 50% of them")));
        const QString rules = dialog.findChild<QLabel*>(QStringLiteral("flowRules"))->text();
        EXPECT_TRUE(rules.contains(QStringLiteral("later than 2.5 s is a new order")));
        // The line break is part of the match: it pins the end of one rule and the start of the
        // next.
        EXPECT_TRUE(rules.contains(QStringLiteral("printed.\nA confirmed iceberg fades after 8.0 s")));
        EXPECT_TRUE(rules.contains(QStringLiteral("after 2.5 s without extending. Both clear 4.0 s after")));
        EXPECT_TRUE(rules.contains(QStringLiteral("At most 8 marks at once. 3 depth frames")));
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("ibWindow"))->value(), 30);
        EXPECT_EQ(dialog.findChild<QSpinBox*>(QStringLiteral("ibWindow"))->suffix(), QStringLiteral(" s"));
    });
}

TEST_F(DomFlowSettingsTest, DialogOutcomes)
{
    struct Case {
        const char* name;
        QDialogButtonBox::StandardButton button;
        bool expectSaved;
        DomFlowConfig expected;
    };
    // Before the dialog: a custom hold and refill count, none of which the form edits.
    DomFlowConfig custom;
    // The form leaves the hold alone, so OK must carry 9000 through. The refill count is edited
    // from 4 to 6, so Cancel must bring back 4.
    custom.ibHoldMs = 9000;
    custom.ibMinRefills = 4;

    DomFlowConfig edited = custom;
    edited.enabled = false;
    edited.ibMinRefills = 6;
    edited.ibConsumedMult = 3.5;
    edited.ibWindowMs = 60000;
    edited.ibMinShow = 12;
    edited.srMinLevels = 7;
    edited.srWindowMs = 2200;
    edited.srPulledPct = 70;

    const Case cases[] = {
        {"OK applies the form, keeps the rest", QDialogButtonBox::Ok, true, edited},
        {"Restore Defaults resets everything", QDialogButtonBox::RestoreDefaults, true, DomFlowConfig{}},
        {"Cancel changes nothing", QDialogButtonBox::Cancel, false, custom},
    };
    for (const Case& c : cases) {
        // The cases share one store, and a case that saves would otherwise hand its numbers to the
        // next window.
        testing_support::TestSettings().clear();
        store(QStringLiteral("dom/flow/ib_hold_ms"), custom.ibHoldMs);
        store(QStringLiteral("dom/flow/ib_min_refills"), custom.ibMinRefills);
        auto window = makeWindow();
        ASSERT_EQ(window->parts().flowDetector.config(), custom) << c.name;
        // The window has read its numbers by now, so dropping the keys does not change it. Any
        // flow key found after the dialog was therefore written by the dialog, and after Cancel
        // there must be none.
        testing_support::TestSettings().remove(QStringLiteral("dom/flow"));

        // The same edits are made whatever the button, so Restore Defaults must throw them away
        // and Cancel must not let them reach the detector.
        runDialog(*window, c.button, [](QDialog& dialog) {
            dialog.findChild<QCheckBox*>(QStringLiteral("flowEnabled"))->setChecked(false);
            dialog.findChild<QSpinBox*>(QStringLiteral("ibMinRefills"))->setValue(6);
            dialog.findChild<QDoubleSpinBox*>(QStringLiteral("ibConsumedMult"))->setValue(3.5);
            dialog.findChild<QSpinBox*>(QStringLiteral("ibWindow"))->setValue(60);
            dialog.findChild<QDoubleSpinBox*>(QStringLiteral("ibMinShow"))->setValue(12);
            dialog.findChild<QSpinBox*>(QStringLiteral("srMinLevels"))->setValue(7);
            dialog.findChild<QSpinBox*>(QStringLiteral("srWindowMs"))->setValue(2200);
            dialog.findChild<QSpinBox*>(QStringLiteral("srPulledPct"))->setValue(70);
        });

        EXPECT_EQ(window->parts().flowDetector.config(), c.expected) << c.name;
        EXPECT_EQ(storedFlow("ib_hold_ms").isValid(), c.expectSaved) << c.name;
        // After Cancel the keys are absent and would read as 0 or false, so the values are
        // compared only where a save is expected.
        if (c.expectSaved) {
            EXPECT_EQ(storedFlow("ib_hold_ms").toInt(), c.expected.ibHoldMs) << c.name;
            EXPECT_EQ(storedFlow("ib_window_ms").toInt(), c.expected.ibWindowMs) << c.name;
            EXPECT_EQ(storedFlow("enabled").toBool(), c.expected.enabled) << c.name;
        }
    }
}

} // namespace
} // namespace veltrane
