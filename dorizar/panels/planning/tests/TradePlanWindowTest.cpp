/*
 * Checks a trade planning form from input to storage: the figures worked out as the boxes change,
 * and the plans committed to, listed from and marked in a settings store. The fixture isolates the
 * home folder, records toasts in a list and builds the window last. A commit or mark writes behind
 * the caller, so tests call land() or wait for the writer before they look at toasts, list rows or
 * stored keys. Failure paths get the same attention as good ones: a plan without risk, a store
 * that cannot be written, and ids that outgrow four digits.
 */
#include "panels/planning/TradePlanWindow.h"

#include "services/SettingsBehind.h"

#include "ui/ToastManager.h"
#include "ui/UiPalette.h"

#include "IsolatedHomeFixture.h"
#include "panels/framework/tests/FrameworkTestSupport.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QCoreApplication>
#include <QEvent>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>

namespace veltrane {
namespace {

class TradePlanWindowTest : public testing_support::IsolatedHomeFixture {
protected:
    TradePlanWindowTest() { testing_support::frameworkTestApp(); }

    // The store's answer lands: the writer has the change in the file and the window heard.
    static void land()
    {
        // The wait comes first because the answer is posted once the write is done. No event loop
        // runs here, so the queued calls are then delivered by hand; in the other order the toast
        // and the reloaded list could still be missing.
        waitForSettingsBehind();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ToastManager::instance().setRecorder([this](int level, const QString& text) { toasts.append({level, text}); });
        // Built last, so that it opens on the isolated home with the recorder already in place.
        // TearDown goes the other way: the window ends while the recorder and the list it fills
        // still exist.
        window = std::make_unique<TradePlanWindow>();
    }
    void TearDown() override
    {
        window.reset();
        ToastManager::instance().setRecorder({});
        IsolatedHomeFixture::TearDown();
    }

    void setForm(double entry, double stop, double target, int confidence)
    {
        window->entryBox()->setValue(entry);
        window->stopBox()->setValue(stop);
        window->targetBox()->setValue(target);
        window->confidenceBox()->setValue(confidence);
    }
    static QString colourOf(const QLabel* label)
    {
        // Takes what stands between the first and second colon, up to the semicolon:
        // "color:#FF6B35;" gives "#FF6B35". Nothing is trimmed or case-folded, so another spelling
        // in the style sheet fails the comparison.
        const QString sheet = label->styleSheet();
        return sheet.section(QLatin1Char(':'), 1, 1).section(QLatin1Char(';'), 0, 0);
    }
    QStringList storedIds() const
    {
        testing_support::TestSettings settings;
        settings.beginGroup(QStringLiteral("plans"));
        return settings.childGroups();
    }

    std::unique_ptr<TradePlanWindow> window;
    QList<QPair<int, QString>> toasts;
};

TEST_F(TradePlanWindowTest, FiguresFollowTheForm)
{
    const QString up = uiPalette().positive.name();
    const QString down = uiPalette().negative.name();
    struct Case {
        const char* name;
        double entry, stop, target;
        int confidence;
        const char* r;
        QString rColour;
        const char* risk;
        const char* expected;
        const char* score;
    };
    // The numbers fit a win chance of 0.55 at confidence 3 and 0.50 at confidence 2: 0.55 x 3 -
    // 0.45 = 1.20, and 0.50 x 1 - 0.50 = 0. The score is that value x R x confidence, so 1.20 x 3
    // x 3 = 10.80 and 0.65 x 2 x 3 = 3.90.
    const Case cases[] = {
        {"defaults", 100, 98, 106, 3, "R-ratio: 3.00 : 1", up, "$ risk: $200", "1.20", "Score: 10.80"},
        {"one R", 100, 98, 102, 2, "R-ratio: 1.00 : 1", "#FF6B35", "$ risk: $200", "0.00", "Score: 0.00"},
        {"two R", 100, 98, 104, 3, "R-ratio: 2.00 : 1", up, "$ risk: $200", "0.65", "Score: 3.90"},
        {"stop equals entry", 100, 100, 106, 3, "R-ratio: 0.00 : 1", down, "$ risk: $0", "-0.45", "Score: 0.00"},
        {"short mirrors long", 100, 102, 94, 3, "R-ratio: 3.00 : 1", up, "$ risk: $200", "1.20", "Score: 10.80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window runs through the whole table, so a figure or colour left over from the row
        // before would show.
        setForm(c.entry, c.stop, c.target, c.confidence);
        EXPECT_EQ(window->rLabel()->text(), QString::fromUtf8(c.r));
        EXPECT_EQ(colourOf(window->rLabel()), c.rColour);
        EXPECT_EQ(window->riskLabel()->text(), QString::fromUtf8(c.risk));
        EXPECT_TRUE(window->expectedLabel()->text().contains(QStringLiteral("'>%1</b>").arg(c.expected)))
            << window->expectedLabel()->text().toStdString();
        EXPECT_EQ(window->scoreLabel()->text(), QString::fromUtf8(c.score));
    }
    setForm(100, 98, 106, 3);
    EXPECT_EQ(window->riskPctLabel()->text(), QStringLiteral("Risk %: 0.20%"));
    EXPECT_EQ(colourOf(window->riskPctLabel()), up);
    window->qtyBox()->setValue(1000);  // $2000 of 100000
    EXPECT_EQ(colourOf(window->riskPctLabel()), QStringLiteral("#FF6B35"));
    window->qtyBox()->setValue(500);  // exactly 1 %
    EXPECT_EQ(colourOf(window->riskPctLabel()), up);
}

TEST_F(TradePlanWindowTest, ATargetOnTheStopsSideGivesANegativeR)
{
    // Long from 100 with the stop at 98: a target of 96 is below the stop and loses.
    setForm(100, 98, 96, 3);
    EXPECT_EQ(window->rLabel()->text(), QStringLiteral("R-ratio: -2.00 : 1"));
    EXPECT_EQ(colourOf(window->rLabel()), uiPalette().negative.name());
    // With R at -2 the expected value is 0.55 x -2 - 0.45 = -1.55, and multiplying by R again
    // would turn it into +9.30. A losing plan must not score through two minus signs, so zero is
    // expected.
    EXPECT_EQ(window->scoreLabel()->text(), QStringLiteral("Score: 0.00"));
    // A stop above the entry makes the plan a short with a risk of 2: a target of 101 lies 1
    // against it, one of 97 lies 3 in its favour.
    EXPECT_DOUBLE_EQ(tradePlanR(100, 102, 101), -0.5);
    EXPECT_DOUBLE_EQ(tradePlanR(100, 102, 97), 1.5);
}

TEST_F(TradePlanWindowTest, CommitStoresNumberedPlansAndMarksThem)
{
    {
        testing_support::TestSettings settings;
        settings.setValue(QStringLiteral("plans/0007/symbol"), QStringLiteral("X"));
        settings.setValue(QStringLiteral("plans/0012/symbol"), QStringLiteral("Y"));
        settings.setValue(QStringLiteral("plans/notes/symbol"), QStringLiteral("Z"));
    }
    // The next id is one above the highest number, 0012, not the first gap. The group "notes" has
    // no number, so it takes no part in the count but still gets a row.
    window->symbolEdit()->setText(QStringLiteral("  msft "));
    window->notesEdit()->setPlainText(QStringLiteral("below 95 I am wrong"));
    window->onCommit();
    land();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, int(ToastManager::Info));
    EXPECT_EQ(toasts[0].second, ToastManager::recordText(QStringLiteral("Trade Plan"), QStringLiteral("Plan committed for MSFT")));
    testing_support::TestSettings settings;
    EXPECT_EQ(settings.value(QStringLiteral("plans/0013/symbol")).toString(), QStringLiteral("MSFT"));
    EXPECT_EQ(settings.value(QStringLiteral("plans/0013/status")).toString(), QStringLiteral("PENDING"));
    ASSERT_EQ(window->planList()->count(), 4);
    // No status reads as PENDING, in the accent colour.
    EXPECT_TRUE(window->planList()->item(0)->text().startsWith(QStringLiteral("[0007] X  \u2014 PENDING \u2014")));
    EXPECT_EQ(window->planList()->item(0)->foreground().color(), QColor(0xff, 0x6b, 0x35));

    // Rows follow the ids as text, 0007, 0012, 0013, notes, so row 2 is the new plan. Selecting it
    // loads the stored plan back into the form.
    window->planList()->setCurrentRow(2);
    EXPECT_EQ(window->symbolEdit()->text(), QStringLiteral("MSFT"));
    EXPECT_EQ(window->notesEdit()->toPlainText(), QStringLiteral("below 95 I am wrong"));
    window->onMarkTaken();
    land();
    // This object was opened before the mark was written; sync() brings in what the writer has put
    // into the file since.
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("plans/0013/status")).toString(), QStringLiteral("TAKEN"));
    EXPECT_EQ(window->planList()->item(2)->foreground().color(), uiPalette().positive);
    window->onMarkSkipped();  // no row selected after the reload
    waitForSettingsBehind();
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("plans/0013/status")).toString(), QStringLiteral("TAKEN"));
}

TEST_F(TradePlanWindowTest, StopEqualToEntryIsRefused)
{
    // A stop on the entry means no risk to divide by, so the commit ends in a warning and no group
    // is written.
    setForm(100, 100, 106, 3);
    window->onCommit();
    land();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, int(ToastManager::Warning));
    EXPECT_TRUE(storedIds().isEmpty());
}

TEST_F(TradePlanWindowTest, APlanTheStoreCannotTakeIsNotAnnouncedAsCommitted)
{
    // The settings file's place is taken by a folder: nothing can be written there.
    const QString file = testing_support::TestSettings().fileName();
    // The isolated home's empty store may already be on disk.
    QFile::remove(file);
    // mkpath fails while a plain file holds the name, hence the removal before it.
    ASSERT_TRUE(QDir().mkpath(file));
    window->symbolEdit()->setText(QStringLiteral("NVDA"));
    window->onCommit();
    land();
    ASSERT_EQ(toasts.size(), 1);
    EXPECT_EQ(toasts[0].first, int(ToastManager::Error));
    EXPECT_TRUE(toasts[0].second.contains(QStringLiteral("not saved")));
    // The input stays in the form after a failed save, so the user can commit again without
    // retyping, and no row appears for a plan the store does not hold.
    EXPECT_EQ(window->symbolEdit()->text(), QStringLiteral("NVDA"));
    EXPECT_EQ(window->planList()->count(), 0);
}

TEST_F(TradePlanWindowTest, IdsPastNineThousandNineHundredNinetyNineKeepTheirDigits)
{
    testing_support::TestSettings().setValue(QStringLiteral("plans/9999/symbol"), QStringLiteral("A"));
    window->onCommit();
    land();
    EXPECT_TRUE(storedIds().contains(QStringLiteral("10000")));
    ASSERT_EQ(window->planList()->count(), 2);
    // Compared as text, "10000" sorts before "9999", so the newer plan is the first row.
    EXPECT_TRUE(window->planList()->item(0)->text().startsWith(QStringLiteral("[10000]")));
}

} // namespace
} // namespace veltrane
