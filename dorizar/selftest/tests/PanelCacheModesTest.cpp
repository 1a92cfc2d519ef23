/*
 * Runs three harness modes, for the panel cache, the gating of ticks by visibility and the audio
 * retry, and expects a zero result together with the printed or saved lines that back it. The gate
 * checks are also run on two panels with one event handler bypassed, to show that the matching
 * check reports the fault. The cache mode writes to a file, while the others print to a captured
 * stream.
 */
#include "selftest/PanelCacheModes.h"
#include "selftest/HarnessTestPanels.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

#include <functional>

namespace veltrane {
namespace {

// The cache lines alternate diagnostics and checks in order and end with the result; the
// file holds them joined, without a final line feed.
TEST(PerfPanelModeTest, CacheChecksHoldAndTheDiagFileHoldsEveryLine)
{
    testing_support::panelTestApp();
    const QTemporaryDir folder;
    const QString path = QDir(folder.path()).filePath(QString::fromLatin1(kPerfPanelDiagFile));
    EXPECT_EQ(runPerfPanelMode(path), 0);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Splitting at line feeds makes the missing final one visible: with it there would be a
    // sixteenth, empty entry, and both the size check and the check of the last line would fail.
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
    ASSERT_EQ(lines.size(), 15) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.first(), QStringLiteral("a: regen=1 sz=100x80 red=50"));
    EXPECT_EQ(lines.at(8), QStringLiteral("PASS stale-cache-held (retention proven)"));
    EXPECT_EQ(lines.last(), QStringLiteral("RESULT: ALL PASS (0 failure(s))"));
    // The folder in this path does not exist, so the file cannot be created. The result counts
    // failed cache checks and leaves the lost report out.
    EXPECT_EQ(runPerfPanelMode(QDir(folder.path()).filePath("no/such/folder.txt")), 0) << "a lost file is no failure";
}

TEST(PanelGateModeTest, TicksRunOnlyWhileShownAndCatchUpOnShow)
{
    testing_support::panelTestApp();
    const CapturedStream out;
    EXPECT_EQ(runPanelGateMode(out.file()), 0) << out.text().toStdString();
    EXPECT_EQ(out.text().count("panelgate: PASS "), 8);
    EXPECT_TRUE(out.text().endsWith("panelgate: ALL PASS (0 failure(s))\n"));
}

// Panels whose owner's gating is broken: the check of that half fails with its line.
class TicksWhileHiddenPanel : public GateTestPanel {
protected:
    // Calls QWidget directly and so passes over the handler of GateTestPanel. What that class does
    // on hiding never happens, and the panel goes on ticking out of sight.
    void hideEvent(QHideEvent* event) override { QWidget::hideEvent(event); }
};

class NeverWakesPanel : public GateTestPanel {
protected:
    // The same bypass for the other half: the base's reaction to being shown is skipped, so the
    // panel stays paused.
    void showEvent(QShowEvent* event) override { QWidget::showEvent(event); }
};

TEST(PanelGateModeTest, APanelThatTicksHiddenOrNeverWakesFailsThatCheck)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        // The table holds factories because the two panels have different types and each is to
        // live for its own row alone.
        std::function<std::unique_ptr<GateTestPanel>()> make;
        const char* failure;
    };
    const Case cases[] = {
        {"ticks while hidden", [] { return std::make_unique<TicksWhileHiddenPanel>(); },
         "panelgate: FAIL hidden->paused (no off-screen recompute burn)\n"},
        {"never wakes on show", [] { return std::make_unique<NeverWakesPanel>(); },
         "panelgate: FAIL shown->running\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::unique_ptr<GateTestPanel> panel = c.make();
        const CapturedStream out;
        EXPECT_GT(runPanelGateChecks(*panel, out.file()), 0);
        EXPECT_TRUE(out.text().contains(c.failure)) << out.text().toStdString();
        // The closing line must agree with the result, so a run with a failed check may not end in
        // ALL PASS.
        EXPECT_FALSE(out.text().endsWith("panelgate: ALL PASS (0 failure(s))\n"));
    }
}

// The engine's damping is left as found.
TEST(AudioRetryModeTest, CuesDampingAndRetryDelaysHoldAndDampingIsRestored)
{
    testing_support::panelTestApp();
    const CapturedStream out;
    EXPECT_EQ(runAudioRetryMode(out.file()), 0) << out.text().toStdString();
    // A zero result would also come from a mode that checked nothing, so the number of passed
    // checks is pinned as well.
    EXPECT_EQ(out.text().count("audioretry: PASS "), 19);
    EXPECT_TRUE(out.text().endsWith("audioretry: ALL PASS (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
