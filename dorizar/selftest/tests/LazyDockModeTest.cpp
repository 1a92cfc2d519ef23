/*
 * Tests the lazy dock checks against a scripted shell instead of real windows. Each script says
 * which bodies exist at launch and what a reveal builds; the checks get a factory for such a
 * shell, ask it what is built, reveal the footprint dock and ask again. The outcome is read in
 * three places that must agree: the returned failure count, the log stream and the diagnostics
 * file. The file writer is also tested by itself.
 */
#include "selftest/LazyDockMode.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace veltrane {
namespace {

// Rewritten whole after every phase: a later, shorter log never leaves an earlier tail.
TEST(LazyDockDiagTest, EachWriteReplacesTheWholeFileAndAMissingFolderIsReported)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("lazydock_diag.txt");
    ASSERT_TRUE(writeLazydockDiag({"lazydock: phase=construct", "lazydock: phase=launched", "x"}, path));
    ASSERT_TRUE(writeLazydockDiag({"lazydock: phase=construct"}, path));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The lines are joined without a closing newline, unlike the log stream, where every summary
    // ends with one.
    EXPECT_EQ(file.readAll(), "lazydock: phase=construct");
    EXPECT_FALSE(writeLazydockDiag({"x"}, folder.filePath("no/such/folder/diag.txt")));
}

// A shell whose bodies are built as its switches say: at launch, on reveal, with the symbol.
class ScriptedShell : public LazyDockShell {
public:
    // The defaults describe a shell that passes: nothing at launch, then body and symbol on
    // reveal. Rows below fill the switches by position, so their order here matters.
    struct Script {
        bool footprintAtLaunch = false;
        bool tpoAtLaunch = false;
        bool footprintOnReveal = true;
        bool symbolOnReveal = true;
    };
    explicit ScriptedShell(const Script& script)
        : script_(script), footprint_(script.footprintAtLaunch), tpo_(script.tpoAtLaunch)
    {
    }
    bool footprintBodyBuilt() const override { return footprint_; }
    bool tpoBodyBuilt() const override { return tpo_; }
    QString footprintSymbol() const override { return symbol_; }
    void revealFootprintDock() override
    {
        // A body that is already built stays built, whatever the script says about the reveal.
        footprint_ = footprint_ || script_.footprintOnReveal;
        // The symbol needs a body to go to, so a script that never builds the footprint leaves the
        // symbol empty as well.
        if (footprint_ && script_.symbolOnReveal)
            symbol_ = QStringLiteral("ES");
    }

private:
    Script script_;
    bool footprint_;
    bool tpo_;
    QString symbol_;
};

int runOn(const ScriptedShell::Script& script, std::FILE* out, const QString& diagPath)
{
    // The checks build the shell themselves through this factory. The script is captured by value,
    // so the factory does not depend on the caller's reference.
    return runLazyDockChecks([script] { return std::make_unique<ScriptedShell>(script); }, out, diagPath);
}

TEST(LazyDockModeTest, AShellThatBuildsTheFootprintOnRevealPassesEveryCheck)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    CapturedStream out;
    EXPECT_EQ(runOn({}, out.file(), folder.filePath(QStringLiteral("diag.txt"))), 0);
    EXPECT_EQ(out.text().count("lazydock: PASS "), 4) << out.text().constData();
    EXPECT_TRUE(out.text().endsWith("lazydock: RESULT ALL PASS (0 failure(s))\n"));
}

// A shell that builds a body too early, or not when revealed: the check of that body fails
// with its own line, in the log and the diagnostics file, and the failures are the result.
TEST(LazyDockModeTest, AShellThatBuildsABodyAtTheWrongTimeFailsThatBodysCheck)
{
    struct Case {
        const char* name;
        ScriptedShell::Script script;
        const char* failure;
        int failures;
    };
    // A footprint built too early costs one failure, because the reveal still seeds its symbol.
    // With nothing built on reveal there are two: the missing body fails its own check, and the
    // empty symbol fails the wiring check after it.
    const Case cases[] = {
        {"the footprint built at launch", {true, false, true, true},
         "lazydock: FAIL Footprint body DEFERRED after launch (tabbed behind chart)", 1},
        {"the profile built at launch", {false, true, true, true}, "lazydock: FAIL TPO body DEFERRED after launch", 1},
        {"nothing built on reveal", {false, false, false, true},
         "lazydock: FAIL Footprint body BUILT on reveal (visibilityChanged fired)", 2},
        {"built without its symbol", {false, false, true, false},
         "lazydock: FAIL Footprint body WIRED (symbol seeded via relaySymbolToPanel)", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QString diag = folder.filePath(QStringLiteral("diag.txt"));
        CapturedStream out;
        EXPECT_EQ(runOn(c.script, out.file(), diag), c.failures);
        const QByteArray text = out.text();
        EXPECT_TRUE(text.contains(QByteArray(c.failure) + '\n')) << text.constData();
        // Kept without its newline so the same text can be matched at the end of both the log,
        // where one is added, and the file, where none follows.
        const QByteArray summary = "lazydock: RESULT FAILED (" + QByteArray::number(c.failures) + " failure(s))";
        EXPECT_TRUE(text.endsWith(summary + '\n')) << text.constData();
        QFile file(diag);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray kept = file.readAll();
        EXPECT_TRUE(kept.contains(c.failure) && kept.endsWith(summary)) << kept.constData();
    }
}

} // namespace
} // namespace veltrane
