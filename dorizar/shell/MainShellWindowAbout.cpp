/*
 * Builds the About box and the bug-report dialog and starts the crash uploader for the shell
 * window. Both dialogs are allocated on the heap, marked to delete themselves on close and shown
 * with open(), which returns at once, so no caller waits for an answer.
 */
#include "shell/MainShellWindow.h"

#include "engine/EngineHandle.h"
#include "services/AppVersion.h"
#include "services/BugReportDialog.h"
#include "services/CrashUploader.h"
#include "shell/ShellHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/ApplicationStyle.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QMessageBox>

namespace veltrane {

namespace {

// Covers the box, its labels and its button together. The light text set here relies on the dark
// background set beside it, so change the two as a pair.
constexpr char kAboutStyleSheet[] =
    "QMessageBox { background-color: #0a0a0c; }"
    "QMessageBox QLabel { color: #f0f0f0; background: transparent; }"
    "QPushButton { background-color: #14141a; color: #f0f0f0; border: 1px solid #1a1a1e; padding: 4px 18px; }"
    "QPushButton:hover { border-color: #ff6b35; color: #ff6b35; }";

// The body is product copy and stays in English.
QString aboutText()
{
    // The multi-argument arg() fills %1, %2 and %3 in one pass, so a percent sign inside a build
    // stamp cannot be taken for a later placeholder.
    return QStringLiteral(
               "<h2 style=\"color:#f0f0f0; margin-bottom:0px;\">Veltrane Dorizar</h2>"
               "<p style=\"color:#ff6b35; margin-top:4px;\">One terminal for futures, stocks, options and crypto.</p>"
               "<table style=\"font-size:10pt;\">"
               "<tr><td>Version</td><td>&nbsp;%1</td></tr>"
               "<tr><td>Build</td><td>&nbsp;%2 (%3)</td></tr>"
               "</table>"
               "<p style=\"margin-top:14px;\">Native charting, footprint and market profile, a depth-of-market "
               "ladder with the live liquidity heatmap, and per-minute dealer gamma on the same chart as the "
               "flow.</p>"
               "<p style=\"margin-top:8px;\">Company research built from the filings &mdash; as-filed financials, "
               "corporate structure, institutional ownership and insider activity. An options workspace with "
               "per-strike Greeks and the vol surface, a macro board, the screener, session replay and the trade "
               "journal.</p>"
               "<p style=\"margin-top:8px;\">One terminal, one data spine.</p>")
        .arg(QLatin1String(kAppVersion), buildStamp(), buildCommit());
}

} // namespace

void MainShellWindow::onAbout()
{
    // Modal to the shell without a loop of its own; gone once closed.
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(translate(QStringLiteral("About Veltrane Dorizar")));
    box->setTextFormat(Qt::RichText);
    box->setText(aboutText());
    box->setStyleSheet(QLatin1String(kAboutStyleSheet));
    box->setStandardButtons(QMessageBox::Ok);
    box->open();
}

void MainShellWindow::openBugReport()
{
    // The dialog gets its helpers as callables in this struct, which is moved into it below and
    // must not be read afterwards.
    BugReportKit kit;
    kit.translate = &translate;
    kit.capsLabel = &makeCapsLabel;
    kit.info = &prompt::info;
    // Without an engine the engineVersion callable is left unset. With one, the lambda keeps a
    // plain pointer, so the engine has to outlive any call the dialog makes.
    if (EngineHandle* engine = engine_)
        kit.engineVersion = [engine] { return engine->engineVersion(); };
    auto* dialog = new BugReportDialog(std::move(kit), this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(translate(QStringLiteral("Report a Bug")));
    dialog->resize(700, 560);
    dialog->open();
}

void startCrashUpload(MainShellWindow* win)
{
    auto* uploader = new CrashUploader(QString::fromLatin1(kAppVersion), win, &translate);
    uploader->maybeUpload();
}

} // namespace veltrane
