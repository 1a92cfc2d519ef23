#pragma once

// The one QApplication of the shell tests and the fixture that gives each test a home of
// its own, with the helpers that need no shell: tests of the shell's parts include this,
// the tests of the window itself ShellTestSupport.h.

#include "journal/LevelBackfiller.h"
#include "marketdata/InstrumentCatalogue.h"
#include "marketdata/VixFetcher.h"
#include "panels/framework/TerminalPolish.h"
#include "services/SessionToken.h"
#include "shell/CommandFrecency.h"
#include "voice/TradeMilestones.h"

#include "journal/tests/JournalTestSupport.h"

#include "IsolatedHomeFixture.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDateTime>
#include <QMenu>
#include <QSettings>
#include <QTest>
#include <QTimeZone>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

namespace veltrane::testing_support {

// The action of that text anywhere under the menu, submenus included.
inline QAction* menuActionAnywhere(const QMenu* menu, const QString& text)
{
    for (QAction* action : menu->actions()) {
        if (action->text() == text)
            return action;
        if (action->menu()) {
            if (QAction* found = menuActionAnywhere(action->menu(), text))
                return found;
        }
    }
    return nullptr;
}

// The store the chosen look is written to and read from at start-up.
inline std::unique_ptr<SettingsBatch> themeChoiceStore()
{
    return std::make_unique<SettingsBatch>(settingsStoreFileNameIn(QStringLiteral("Veltrane"), QStringLiteral("Terminal")));
}

// The depth clock the paper suites pin before they trade.
inline constexpr int64_t kPaperClockMs = 1'790'000'000'000;

// Never destroyed: Qt's teardown after windows and fonts crashes at process exit.
inline QApplication* shellTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_shell_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// The application-wide table polish, installed once as the terminal's start-up does.
inline void ensureTerminalPolishInstalled()
{
    static const bool installed = [] {
        installTerminalPolish(shellTestApp());
        return true;
    }();
    (void)installed;
}

// QTest sends a widget's Shift release with Shift still set, and the application keeps the
// modifiers of the last key event: after a Shift+key let go, Shift counts as held, and a row
// selection in a later test would extend. A release without modifiers clears them.
inline void releaseHeldModifiers()
{
    if (QGuiApplication::keyboardModifiers() == Qt::NoModifier)
        return;
    QWidget sink;
    QTest::keyRelease(&sink, Qt::Key_Shift);
}

class ShellFixture : public IsolatedHomeFixture {
protected:
    ShellFixture()
    {
        shellTestApp();
        // Requests of a test without its own stand-in are refused at once on loopback,
        // instead of waiting on a name lookup that may still run when the process exits.
        if (qEnvironmentVariableIsEmpty("VELTRANE_BACKEND_URL"))
            qputenv("VELTRANE_BACKEND_URL", "http://127.0.0.1:9");
        if (qEnvironmentVariableIsEmpty("VELTRANE_UPDATE_URL"))
            qputenv("VELTRANE_UPDATE_URL", "http://127.0.0.1:9");
    }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        // Every test starts signed out: a token left by an earlier one is refused by a fresh stand-in.
        setSessionToken(QString());
        // The VIX's public services are refused on loopback too.
        testing_support::TestSettings settings;
        settings.setValue(QLatin1String(VixFetcher::kChartHostKey), QStringLiteral("http://127.0.0.1:9"));
        settings.setValue(QLatin1String(VixFetcher::kQuoteHostKey), QStringLiteral("http://127.0.0.1:9"));
        // The journal opens once per process, in a folder that outlives this test's home.
        journalTestDb();
        // These outlive every shell: an earlier test's day of milestones or queued level
        // history would speak or fetch in this one.
        TradeMilestones::instance().reset();
        // Instrument records of an earlier test's stand-in are not this test's.
        InstrumentCatalogue::instance().forget();
        LevelBackfiller::instance().cancelAll();
        releaseHeldModifiers();
    }

    void TearDown() override
    {
        // Command uses still waiting for their write belong in this test's home.
        flushCommandFrecency();
        IsolatedHomeFixture::TearDown();
    }
};

// Runs the event loop until the condition holds, thirty seconds at the most: it returns as
// soon as it holds, and a machine loaded by other builds can take many times the usual.
inline bool waitFor(const std::function<bool()>& condition)
{
    return QTest::qWaitFor(condition, 30000);
}

// A wall-clock moment in New York, where the trade day and the risk session turn.
inline QDateTime newYork(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), QTimeZone("America/New_York"));
}

} // namespace veltrane::testing_support
