// Evaluation runs: timed sessions over drills, their checks, banner and report.
#include "replay/GameFilmWindow.h"

#include "audio/SoundEngine.h"
#include "marketdata/DepthBook.h"
#include "marketdata/Symbols.h"
#include "paper/PaperZorevavEngine.h"
#include "replay/GameFilmWindowParts.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"

#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

// Drives an evaluation run through the film window, one recorded session after another, and shows
// its state. beginEvaluation stores the run, windows and labels, then startEvalSession loads a
// window and finishEvalSession closes the position and ends the day. In between, scheduleEvalCheck
// queues onEvalCheck, which flattens when the run asks for it or is over. The banner and the
// report are rebuilt from the shared evalRun on each refresh, so they hold no results of their
// own. The interval below is how often the banner timer repaints, in milliseconds.
constexpr int kFilmEvalBannerMs = 250;

} // namespace

// Adopts a run without loading a session or starting the banner timer, so the banner is painted
// once here and later only when something calls refreshEvalBanner.
void GameFilmWindow::attachEvaluation(std::shared_ptr<EvalRun> run, const QStringList& labels)
{
    if (mode_ != 1 || !run || labels.isEmpty())
        return;
    evalRun = std::move(run);
    evalLabels = labels;
    evalSessions.clear();
    // One default window per label keeps both lists the same length, which startEvalSession relies
    // on when it checks an index against each.
    for (qsizetype i = 0; i < labels.size(); ++i)
        evalSessions.append(SessionWindow{});
    evalSessionIndex_ = 0;
    evalActive_ = false;
    evalBanner->show();
    if (runAgainButton)
        runAgainButton->hide();
    refreshEvalBanner();
}

void GameFilmWindow::beginEvaluation(const QString& symbol, std::shared_ptr<EvalRun> run,
                                     const QList<SessionWindow>& sessions, const QStringList& labels)
{
    // Sessions and labels are parallel lists read with one index, so a mismatch in length is
    // rejected before any member changes.
    if (mode_ != 1 || !run || sessions.isEmpty() || labels.size() != sessions.size())
        return;
    evalRun = std::move(run);
    evalSessions = sessions;
    evalLabels = labels;
    evalSymbol = symbol.toUpper();
    // symbol_ takes the upper-case form too, because loading, flattening and the report all read
    // symbol_ rather than evalSymbol.
    symbol_ = evalSymbol;
    evalBanner->show();
    if (runAgainButton)
        runAgainButton->hide();
    // The timer is made once and kept for later evaluations; a second connection would repaint the
    // banner twice per tick.
    if (!evalBannerTimer_) {
        evalBannerTimer_ = new QTimer(this);
        evalBannerTimer_->setInterval(kFilmEvalBannerMs);
        connect(evalBannerTimer_, &QTimer::timeout, this, &GameFilmWindow::refreshEvalBanner);
    }
    evalBannerTimer_->start();
    // Must come last: it reads the run, both lists and symbol_ set above.
    startEvalSession(0);
}

// Loads the session at the given index, or closes the run when no recorded window is left for it.
// A run that is no longer Running gets its report instead of another session.
void GameFilmWindow::startEvalSession(int index)
{
    if (!evalRun)
        return;
    evalRetrySame_ = false;
    nextSessionButton->hide();
    EvalRun& run = *evalRun;
    if (run.status() != EvalStatus::Running) {
        showEvalReport();
        return;
    }
    const int total = run.rules().sessions;
    // With three windows stored, index 3 fails this test and falls to the branch that ends the
    // run, even if the rules ask for five sessions.
    if (index >= 0 && index < evalSessions.size() && index < evalLabels.size()) {
        evalSessionIndex_ = index;
        evalActive_ = false;
        const SessionWindow& session = evalSessions.at(index);
        // The multi-argument arg() fills the places in one pass, so a percent sign followed by a
        // digit inside the rule name or label is not taken for a place. The session being loaded
        // has not been counted yet, hence the + 1.
        const QString context = translate(QStringLiteral("EVAL %1 · session %2 of %3 · %4"))
                                    .arg(run.rules().name, QString::number(run.sessionNumber() + 1),
                                         QString::number(total), evalLabels.at(index));
        loadWindow(symbol_, session.startMs, session.endMs, context);
    } else {
        // The run is ended before the report is shown, so the report text reads the final status
        // and result.
        run.endRun(translate(QStringLiteral("Out of recorded sessions after %1 of %2"))
                       .arg(QString::number(run.sessionNumber()), QString::number(total)),
                   depthClockMs());
        showEvalReport();
    }
    refreshEvalBanner();
}

// Ends the current day once: evalActive_ is cleared on the way, so a repeated call returns at the
// guard instead of ending another session.
void GameFilmWindow::finishEvalSession()
{
    if (!evalRun || !evalActive_)
        return;
    // The closing fill reaches the run through onSimFill while the day is still open.
    if (paper_)
        paper_->flattenAtLast(symbol_, tickSize());
    EvalRun& run = *evalRun;
    // The position has just been closed, so a request still pending from this day must not carry
    // over into the next check.
    run.clearFlattenRequest();
    run.endSession(depthClockMs());
    evalActive_ = false;
    nextSessionButton->setText(translate(QStringLiteral("NEXT SESSION ▶ %1 of %2"))
                                   .arg(QString::number(run.sessionNumber() + 1), QString::number(run.rules().sessions)));
    // The button is offered only while the run goes on; ending the day can itself settle the run,
    // so the status is read after endSession.
    nextSessionButton->setVisible(run.status() == EvalStatus::Running);
    if (run.status() != EvalStatus::Running)
        showEvalReport();
    refreshEvalBanner();
}

// Acts on what the run decided after recent fills or prices. It can run repeatedly in the same
// state: the position test skips flattening when already flat, and clearing the request stops it
// from triggering again.
void GameFilmWindow::onEvalCheck()
{
    if (!evalRun || !paper_)
        return;
    EvalRun& run = *evalRun;
    if (run.flattenRequested() || run.dayStopped() || run.status() != EvalStatus::Running) {
        // Resting orders go first, so none of them can fill after the flatten and reopen a
        // position.
        paper_->cancelAllFor(symbol_);
        // The symbol's own tick, not a fixed quarter: a cent-tick close must not slip 12 ticks.
        if (paper_->positionFor(symbol_.toUpper()).qty != 0)
            paper_->flatten(symbol_, tickSize());
        run.clearFlattenRequest();
    }
    if (run.status() == EvalStatus::Failed) {
        SoundEngine::instance().play(SoundEvent::order_stop_hit);
        showEvalReport();
    }
    refreshEvalBanner();
}

// Builds the report as plain text lines: verdict, rules, a table of days, log entries, then notes.
// Empty strings put in the list become blank lines when joined.
QString GameFilmWindow::evalReportText() const
{
    if (!evalRun)
        return {};
    const EvalRun& run = *evalRun;
    const EvalAccountRules& rules = run.rules();
    QStringList lines;
    lines << evalReportHeadText(rules.name, symbol_, rules.sessions);
    QString verdict = translate(QStringLiteral("IN PROGRESS"));
    if (run.status() == EvalStatus::Passed)
        verdict = translate(QStringLiteral("PASSED"));
    else if (run.status() == EvalStatus::Failed)
        verdict = translate(QStringLiteral("FAILED"));
    else if (run.status() == EvalStatus::Ended)
        verdict = translate(QStringLiteral("ENDED"));
    lines << QStringLiteral("%1 · %2").arg(verdict, run.resultText()) << QString();
    QStringList ruleParts;
    ruleParts << translate(QStringLiteral("Rules: start %1")).arg(formatEvalMoney(rules.startingBalance))
              << translate(QStringLiteral("target %1")).arg(formatEvalSignedMoney(rules.profitTarget));
    // Zero or less means the rule is switched off, and the same reading applies to the daily loss
    // limit below.
    if (rules.trailingDrawdown <= 0)
        ruleParts << translate(QStringLiteral("no trailing drawdown"));
    else
        ruleParts << translate(rules.trailingIntraday ? QStringLiteral("trailing %1, intraday, stops at the start")
                                                      : QStringLiteral("trailing %1, end of day, stops at the start"))
                         .arg(formatEvalMoney(rules.trailingDrawdown));
    if (rules.dailyLossLimit <= 0)
        ruleParts << translate(QStringLiteral("no daily loss limit"));
    else
        ruleParts << translate(rules.dailyLossFailsRun ? QStringLiteral("daily loss %1 fails the run")
                                                       : QStringLiteral("daily loss %1 ends the day"))
                         .arg(formatEvalMoney(rules.dailyLossLimit));
    ruleParts << evalMaxContractsText(rules.maxContracts) << evalMinDaysText(rules.minZorevavDays);
    lines << ruleParts.join(QStringLiteral(" · ")) << QString();
    // The widths must match the day rows below: 4 characters for the number, 12 for the date, then
    // four columns of 17, so the note after them starts at column 84. Padding does not cut, so a
    // longer value pushes the rest of its row to the right.
    lines << QStringLiteral(" #  %1%2%3%4%5")
                 .arg(translate(QStringLiteral("DATE")).leftJustified(12),
                      translate(QStringLiteral("P&L")).rightJustified(17),
                      translate(QStringLiteral("BALANCE")).rightJustified(17),
                      translate(QStringLiteral("FLOOR")).rightJustified(17),
                      translate(QStringLiteral("LOW EQUITY")).rightJustified(17));
    int number = 0;
    for (const EvalDaySummary& day : run.days()) {
        QString tail;
        // The limit note wins over the no-trades note, so a day gets at most one.
        if (day.hitDailyLimit)
            tail = QStringLiteral("  ") + translate(QStringLiteral("day ended at the limit"));
        else if (day.fills == 0)
            tail = QStringLiteral("  ") + translate(QStringLiteral("no trades"));
        const QString floor = run.hasTrailingDrawdown() ? formatEvalMoney(day.floor) : translate(QStringLiteral("none"));
        lines << QStringLiteral("%1  %2%3%4%5%6%7")
                     .arg(QString::number(++number).rightJustified(2), day.label.leftJustified(12),
                          formatEvalSignedMoney(day.dayPnl).rightJustified(17),
                          formatEvalMoney(day.endEquity).rightJustified(17), floor.rightJustified(17),
                          formatEvalMoney(day.lowEquity).rightJustified(17), tail);
    }
    lines << QString();
    // Session headers are left out of the log part, since the table above already has a row per
    // day. Entries of kind 1 are marked with an exclamation mark, others with a dot.
    for (const EvalLogEntry& entry : run.log())
        if (!entry.sessionHeader)
            lines << QStringLiteral("%1 %2").arg(entry.kind == 1 ? QStringLiteral("!") : QStringLiteral("·"), entry.text);
    lines << QString()
          << translate(QStringLiteral("Real recorded tape, honest queue fills. Gross: practice fills carry no commissions."))
          << translate(QStringLiteral("Rules as set on the dialog; your firm's may differ."));
    return lines.join(QLatin1Char('\n'));
}

// Builds the frame on first use and afterwards only replaces its text, so calling it again
// refreshes a report that is already open or brings back a closed one.
void GameFilmWindow::showEvalReport()
{
    if (!evalRun)
        return;
    if (!evalReportFrame) {
        evalReportFrame = new QFrame(this);
        evalReportFrame->setStyleSheet(QStringLiteral("QFrame { background:#0a0a0c; border:1px solid %1; } QLabel { "
                                                      "border:none; background:transparent; }")
                                           .arg(QLatin1String(kFilmOrange)));
        auto* layout = new QVBoxLayout(evalReportFrame);
        layout->setContentsMargins(12, 10, 12, 10);
        evalReportLabel_ = new QLabel(evalReportFrame);
        // The report quotes the run's log and labels: plain text, never markup.
        evalReportLabel_->setTextFormat(Qt::PlainText);
        // The table is lined up with spaces, so it needs a fixed-width font; the style hint asks
        // for one where Menlo is not installed.
        QFont font(QStringLiteral("Menlo"), 9);
        font.setStyleHint(QFont::TypeWriter);
        evalReportLabel_->setFont(font);
        evalReportLabel_->setStyleSheet(QStringLiteral("color:#e8eaed;"));
        evalReportLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
        layout->addWidget(evalReportLabel_);
        auto* row = new QHBoxLayout;
        auto* save = makeFilmButton(QStringLiteral("SAVE REPORT"), evalReportFrame, kFilmOrange, "#14141a");
        connect(save, &QPushButton::clicked, this, &GameFilmWindow::saveEvalReport);
        auto* close = makeFilmButton(QStringLiteral("CLOSE"), evalReportFrame, kFilmGrey, "transparent");
        connect(close, &QPushButton::clicked, evalReportFrame, &QWidget::hide);
        row->addWidget(save);
        row->addStretch(1);
        row->addWidget(close);
        layout->addLayout(row);
    }
    evalReportLabel_->setText(evalReportText());
    // The frame is placed by hand, so it has to be resized to the new text before its size is used
    // for centring.
    evalReportFrame->resize(evalReportFrame->sizeHint());
    // Centred, but never closer than 40 pixels to the top: in a window 600 high, a 400 high frame
    // sits at 100, while a 560 high one would get 20 and is moved to 40.
    const int top = std::max(40, (height() - evalReportFrame->height()) / 2);
    evalReportFrame->move((width() - evalReportFrame->width()) / 2, top);
    evalReportFrame->show();
    evalReportFrame->raise();
}

QString GameFilmWindow::evalReportPath(const QDateTime& localTime) const
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation) + QStringLiteral("/Veltrane");
    // The symbol was typed by the user: only a safe part of it names the file.
    return folder + QStringLiteral("/eval-%1-%2.png")
                        .arg(clipSymbolPart(symbol_), localTime.toString(QStringLiteral("yyyyMMdd-HHmmss")));
}

void GameFilmWindow::saveEvalReport()
{
    if (!evalReportFrame)
        return;
    // The widget is drawn here on the GUI thread and turned into a QImage, because a QPixmap is
    // not meant for use on a worker thread. The picture covers the whole frame, buttons included.
    const QImage picture = evalReportFrame->grab().toImage();
    const QString path = evalReportPath(QDateTime::currentDateTime());
    // Encoding and writing run on the pool; the clipboard takes the picture at once.
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setImage(picture);
    // The folder is created first, and a failure there skips the write and counts as not saved.
    // The lambda holds its own copies of picture and path, so it does not touch the window while
    // working.
    runOnPool(this, [picture, path] { return QDir().mkpath(QFileInfo(path).absolutePath()) && picture.save(path, "PNG"); }, [this, path](bool saved) {
        lastEvalReportMessage_ = saved ? translate(QStringLiteral("Saved to %1 and copied")).arg(path)
                                       : translate(QStringLiteral("Could not save to %1")).arg(path);
        QToolTip::showText(evalReportFrame->mapToGlobal(QPoint(12, evalReportFrame->height() - 30)),
                           lastEvalReportMessage_, evalReportFrame);
        emit evalReportSaved(saved, path);
    });
}

// Composes the banner from the run's current state. Both the timer and the session steps call it,
// so it returns quietly when there is no banner or run.
void GameFilmWindow::refreshEvalBanner()
{
    if (!evalBanner || !evalRun)
        return;
    const EvalRun& run = *evalRun;
    const EvalAccountRules& rules = run.rules();
    QStringList parts;
    QString background = QStringLiteral("#14141a");
    switch (run.status()) {
    case EvalStatus::Passed:
        parts << translate(QStringLiteral("PASSED"));
        background = QStringLiteral("#0f2a4a");
        break;
    case EvalStatus::Failed:
        parts << translate(QStringLiteral("FAILED"));
        background = QStringLiteral("#4a1414");
        break;
    case EvalStatus::Ended:
        parts << translate(QStringLiteral("ENDED"));
        break;
    case EvalStatus::Running:
        break;
    }
    // std::clamp needs its lower bound not above its upper one, so a session count of 0 is raised
    // to 1 for the clamp.
    const int sessions = std::max(1, rules.sessions);
    int shown = run.sessionNumber();
    // Between sessions the banner names the coming one: after two finished sessions of five,
    // sessionNumber() is 2 and 3 is shown. Once the run is over, the number stays at the last
    // session.
    if (!run.inSession() && run.status() == EvalStatus::Running)
        ++shown;
    shown = std::clamp(shown, 1, sessions);
    parts << translate(QStringLiteral("EVAL %1 · session %2 of %3 · balance %4 · equity %5 · floor %6 · target %7"))
                 .arg(rules.name, QString::number(shown), QString::number(rules.sessions),
                      formatEvalMoney(run.balance()), formatEvalMoney(run.equity()),
                      run.hasTrailingDrawdown() ? formatEvalMoney(run.drawdownFloor()) : translate(QStringLiteral("none")),
                      formatEvalMoney(rules.startingBalance + rules.profitTarget));
    if (rules.dailyLossLimit > 0)
        parts << translate(QStringLiteral("today %1 of -%2"))
                     .arg(formatEvalSignedMoney(run.dayPnl()), formatEvalMoney(rules.dailyLossLimit));
    // Only one closing note is shown, in order of weight: the final result, then a stopped day,
    // then the latest refusal.
    if (run.status() != EvalStatus::Running) {
        parts << run.resultText();
    } else if (run.dayStopped()) {
        parts << translate(QStringLiteral("DAY OVER at the daily limit"));
        background = QStringLiteral("#3a2410");
    } else if (!evalRefusal_.isEmpty()) {
        parts << translate(QStringLiteral("REFUSED: %1")).arg(evalRefusal_);
    }
    const QString text = parts.join(QStringLiteral(" · "));
    const QString style = QStringLiteral("QLabel { background:%1; color:%2; font-size:10px; padding:3px 8px; }")
                              .arg(background, QStringLiteral("#e8eaed"));
    // Setting text or a style sheet makes the label lay out or restyle itself, so with frequent
    // refreshes both are set only when they differ.
    if (evalBanner->text() != text)
        evalBanner->setText(text);
    if (evalBanner->styleSheet() != style)
        evalBanner->setStyleSheet(style);
}

QString GameFilmWindow::nextSessionButtonText() const
{
    return nextSessionButton ? nextSessionButton->text() : QString();
}

QString GameFilmWindow::evalBannerText() const
{
    return evalBanner ? evalBanner->text() : QString();
}

bool GameFilmWindow::evalReportVisible() const
{
    // isHidden() looks at the frame's own state, so an opened report counts as visible even while
    // the window around it is not on screen.
    return evalReportFrame && !evalReportFrame->isHidden();
}

// Folds a burst of calls into one check: ten calls in one pass of the event loop set the flag once
// and run onEvalCheck once.
void GameFilmWindow::scheduleEvalCheck()
{
    if (evalCheckPending_)
        return;
    evalCheckPending_ = true;
    // The zero delay lets the calling code finish before the check flattens or cancels orders.
    // With this as context, the call is dropped if the window is destroyed first.
    QTimer::singleShot(0, this, [this] {
        // Cleared before the check runs, so a fill caused by its own flatten can schedule a
        // further check.
        evalCheckPending_ = false;
        onEvalCheck();
    });
}

} // namespace veltrane
