#include "selftest/ChatStreamMode.h"

#include "engine/EngineHandle.h"
#include "engine/EventDispatcher.h"
#include "selftest/HarnessSandbox.h"
#include "shell/MainShellWindow.h"
#include "ui/ApplicationStyle.h"

#include <QApplication>
#include <QFile>

#include <cstdio>

namespace veltrane {

namespace {

constexpr QSize kChatStreamWindowSize(1400, 900);
constexpr int kChatStreamLaunchPasses = 20;

// A folder that cannot be written loses the file, never the verdict on standard error.
void writeChatStreamDiagnostics(const QString& report, bool passed)
{
    QFile file(QStringLiteral("chatstream_diag.txt"));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return;
    file.write(report.toUtf8());
    file.write(passed ? "\nRESULT ALL PASS\n" : "\nRESULT FAILED\n");
}

} // namespace

int runChatStreamMode(QApplication* app)
{
    // The shell records a session, prunes the session folder and opens the journal and
    // paper book under the data folder: all of it goes to the harness's own, before the
    // style or anything else can look a path up.
    enterHarnessSandbox(app, QStringLiteral("chatstream"));
    applyApplicationStyle(app);
    const TemporarySettingsSandbox settings;
    EngineHandle engine;
    EventDispatcher dispatcher(app);
    MainShellWindow shell(&engine, &dispatcher);
    shell.resize(kChatStreamWindowSize);
    shell.show();
    for (int pass = 0; pass < kChatStreamLaunchPasses; ++pass)
        QCoreApplication::processEvents();

    QString report;
    const bool passed = shell.chatStreamSelfCheck(&report);
    std::fprintf(stderr, "chatstream: %s\n", report.toUtf8().constData());
    std::fprintf(stderr, "chatstream: RESULT %s\n", passed ? "ALL PASS" : "FAILED");
    std::fflush(stderr);
    writeChatStreamDiagnostics(report, passed);
    return passed ? 0 : 1;
}

} // namespace veltrane
