/*
 * Checks the generated price tape of the evaluation window and then the guard shared by three
 * journal-using modes. For the guard, a journal is opened first under a test location, and each
 * mode is started while it is still open. Each must return 1, print a single refusal and leave the
 * file in place. The application name and the test-mode switch are process-wide, so the order of
 * setting and restoring them matters.
 */
#include "selftest/EvalWindowMode.h"
#include "selftest/GameFilmShotMode.h"
#include "selftest/RetradeMode.h"

#include "CapturedStream.h"
#include "SelftestTestApp.h"
#include "journal/JournalDb.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace veltrane {
namespace {

TEST(EvalWindowModeTest, TheTapeRisesFourPointsThenFallsAboutNine)
{
    const QJsonArray ticks = QJsonDocument::fromJson(evalWindowTestTape()).object().value(QStringLiteral("ticks")).toArray();
    ASSERT_EQ(ticks.size(), 600);
    const auto price = [&ticks](int i) { return ticks.at(i).toObject().value(QStringLiteral("p")).toDouble(); };
    // The three prices fix the shape: up 4 from 7000 to 7004 over the first 200 ticks, then down 9
    // to 6995 at the last. Tick 200, the first after the peak, is already a sell.
    EXPECT_EQ(price(0), 7000.0);
    EXPECT_EQ(price(199), 7004.0);
    EXPECT_EQ(price(599), 6995.0);
    EXPECT_EQ(ticks.at(200).toObject().value(QStringLiteral("side")).toString(), QStringLiteral("s"));
}

// A journal already open when the mode starts lies outside its sandbox: it is the user's,
// and each mode that would delete its journal stops before it deletes anything.
TEST(EvalWindowModeTest, AJournalOpenedBeforeTheSandboxIsNeverDeleted)
{
    using Run = std::function<int(QApplication*, std::FILE*)>;
    struct Case {
        const char* name;
        // std::function is needed here because the third case captures the picture folder, which a
        // plain function pointer could not hold.
        Run run;
        QByteArray expected;
    };
    // Declared before the cases because one of them keeps a reference to it.
    const QTemporaryDir pictures;
    const Case cases[] = {
        {"evalwindow", [](QApplication* app, std::FILE* out) { return runEvalWindowChecks(app, QStringLiteral("1"), out); },
         "evalwindow: FAIL journal is not sandboxed\n"},
        {"retrade", [](QApplication* app, std::FILE* out) { return runRetradeChecks(app, QStringLiteral("1"), out); },
         "retrade: FAIL journal is not sandboxed\n"},
        {"gamefilmshot",
         [&pictures](QApplication* app, std::FILE* out) {
             return runGameFilmShot(app, pictures.filePath(QStringLiteral("film.png")), out);
         },
         "gamefilmshot: FAIL journal is not sandboxed\n"},
    };
    QApplication& app = testing_support::selftestTestApp();
    const QString name = QCoreApplication::applicationName();
    // Test mode makes QStandardPaths return separate test locations. It is switched on before the
    // journal path is asked for, so the file created and later removed is not the user's own.
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setApplicationName(QStringLiteral("sandbox-guard-test"));
    QDir().mkpath(QFileInfo(journalDbPath()).absolutePath());
    ASSERT_TRUE(JournalDb::instance().open());
    // The path is kept as text, so the later checks and the removal refer to this file even if the
    // application name changes in between.
    const QString journal = liveJournalDbPath();
    ASSERT_TRUE(QFile::exists(journal));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CapturedStream out;
        EXPECT_EQ(c.run(&app, out.file()), 1);
        // The refusal must be the entire output: a check that ran before the guard would add a
        // line and fail here.
        EXPECT_EQ(out.text(), c.expected);
        EXPECT_TRUE(QFile::exists(journal));
        // Set again after each run, so the next mode starts under the same name whatever the
        // previous one left.
        QCoreApplication::setApplicationName(QStringLiteral("sandbox-guard-test"));
    }
    QCoreApplication::setApplicationName(name);
    QFile::remove(journal);
    QStandardPaths::setTestModeEnabled(false);
}

} // namespace
} // namespace veltrane
