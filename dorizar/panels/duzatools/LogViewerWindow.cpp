/*
 * Follows a log file as it grows and shows the lines that pass a severity and a search filter. A
 * timer asks for a read each second; readLogLines does the file work on the pool with copies of
 * the settings, and applyRead puts the result into the view and moves the read position on. The
 * reading_ flag keeps reads from overlapping, since two from the same position would show lines
 * twice. Two generation counters tell applyRead whether the filter changed or the view was cleared
 * while a read was under way.
 */
#include "panels/duzatools/LogViewerWindow.h"

#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {
namespace {

constexpr int kLogViewerTickMs = 1000;
constexpr int kLogViewerMinWidth = 740;
constexpr int kLogViewerMinHeight = 380;
constexpr int kLogViewerSearchMaxWidth = 220;
// The style sheet's padding and border on both sides, and the line edit's own text margins.
constexpr int kLogViewerSearchFrameWidth = 24;
constexpr char kTailingLabel[] = "%1 lines · tailing";

constexpr char kLogViewerStyle[] =
    "QWidget { background:#0E1014; color:#D8DCE2; }QLabel#title { color:#E8ECF2; font-size:13pt; font-weight:700; "
    "}QComboBox, QLineEdit { background:#1A1E25;   border:1px solid #2A2F36; padding:3px 6px; color:#D8DCE2; "
    "}QPushButton { background:#1A1E25; border:none;   padding:4px 10px; color:#D8DCE2; }QPushButton:hover { "
    "background:#2A2F36; }QPlainTextEdit { background:#0A0C10;   border:1px solid #1A1E25; color:#D8DCE2;   "
    "font-family:'Cascadia Mono','Consolas',monospace;   font-size:9.5pt; }";
constexpr char kLogViewerNoteStyle[] = "color:#80868F; font-size:9.5pt;";

// Case-sensitive, and a tag counts wherever it stands in the line, so "ERR" is also found in
// "ERROR" and "WARN" in "WARNING".
bool containsAny(const QString& line, std::initializer_list<const char*> tags)
{
    for (const char* tag : tags) {
        if (line.contains(QLatin1String(tag)))
            return true;
    }
    return false;
}

// The whole button text per platform, so each reads as one phrase in every language.
QString openFolderText()
{
#ifdef Q_OS_WIN
    return translate(QStringLiteral("Open in Explorer"));
#else
    return translate(QStringLiteral("Open in File Manager"));
#endif
}

QString logFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/logs");
}

} // namespace

QString logTailingText(int lines)
{
    return translateCount(QStringLiteral("%1 line · tailing"), QString::fromUtf8(kTailingLabel), lines);
}

// The severity is the index in the window's box: 0 is ALL, 1 INFO+, 2 WARN+, 3 ERR+. Each level
// lists its own tag and the graver ones, so a line with no known tag passes only at 0. Both the
// level and the search must match.
bool logLinePasses(const QString& line, int severity, const QString& search)
{
    switch (severity) {
    case 1:
        if (!containsAny(line, {"INFO", "WARN", "ERR", "CRIT"}))
            return false;
        break;
    case 2:
        if (!containsAny(line, {"WARN", "ERR", "CRIT"}))
            return false;
        break;
    case 3:
        if (!containsAny(line, {"ERR", "CRIT"}))
            return false;
        break;
    default:
        break;
    }
    const QString needle = search.trimmed();
    return needle.isEmpty() || line.contains(needle, Qt::CaseInsensitive);
}

// The gravest tag is tested first, so a line holding both WARN and ERR is red.
const char* logLineColour(const QString& line)
{
    return containsAny(line, {"ERR", "CRIT"})        ? "#EF4444"
           : line.contains(QLatin1String("WARN")) ? "#FF6B35"
           : line.contains(QLatin1String("INFO")) ? "#C8CCD2"
                                                  : "#80868F";
}

// Works only on its arguments and touches no widget, which is what lets it run on the pool. The
// caller passes the returned endPos as the next from, so each read continues where the last one
// stopped.
LogReadResult readLogLines(const QString& path, int64_t from, int severity, const QString& search)
{
    LogReadResult result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return result;
    result.opened = true;
    const int64_t size = file.size();
    // A file shorter than the last position was emptied or replaced, so it is read from its start
    // and the caller is told to drop the old lines.
    if (size < from) {
        result.restarted = true;
        from = 0;
    }
    // A burst (or a first read) of more than the tail bound starts at the first whole line of it.
    const bool skipPartial = size - from > kLogViewerTailBytes;
    // With a file 100 bytes longer than the tail bound and from at 0, reading starts at byte 100,
    // probably inside a line, and the rest of that line is thrown away below.
    if (skipPartial)
        from = size - kLogViewerTailBytes;
    if (!file.seek(from)) {
        // Reported like a failed open, so a tail read leaves the position alone and the next tick
        // tries again.
        result.opened = false;
        return result;
    }
    if (skipPartial)
        file.readLine();
    while (!file.atEnd()) {
        QString line = QString::fromUtf8(file.readLine());
        if (line.endsWith(QLatin1Char('\n')))
            line.chop(1);
        if (!logLinePasses(line, severity, search))
            continue;
        result.lines.append(line);
        // Trimming waits until there are twice the lines needed, then cuts to the limit at once.
        // For a limit of M, the cut at 2M + 1 lines drops the oldest M + 1, so the list is not
        // shifted for each new line.
        if (result.lines.size() > 2 * kLogViewerMaxLines)
            result.lines.remove(0, result.lines.size() - kLogViewerMaxLines);
    }
    // The loop can leave up to twice the limit; the caller gets the newest lines within it.
    if (result.lines.size() > kLogViewerMaxLines)
        result.lines.remove(0, result.lines.size() - kLogViewerMaxLines);
    // Taken after the whole read, so lines the filter rejected are passed over too and not read
    // again at the next tick.
    result.endPos = file.pos();
    return result;
}

LogViewerWindow::LogViewerWindow(QWidget* parent, const QString& logPath)
    : QWidget(parent), path_(logPath.isEmpty() ? logFilePath() : logPath)
{
    setStyleSheet(QString::fromLatin1(kLogViewerStyle));

    auto* title = new QLabel(QStringLiteral("Log Viewer"), this);
    title->setObjectName(QStringLiteral("title"));
    auto* severityLabel = new QLabel(QStringLiteral("Severity:"), this);
    severityLabel->setStyleSheet(QString::fromLatin1(kLogViewerNoteStyle));
    severity_ = new QComboBox(this);
    severity_->setObjectName(QStringLiteral("severity"));
    severity_->addItems({QStringLiteral("ALL"), QStringLiteral("INFO+"), QStringLiteral("WARN+"), QStringLiteral("ERR+")});
    search_ = new QLineEdit(this);
    search_->setObjectName(QStringLiteral("search"));
    search_->setPlaceholderText(translate(QStringLiteral("Search substring…")));
    search_->setMaximumWidth(kLogViewerSearchMaxWidth);
    countLabel_ = new QLabel(QStringLiteral("0 lines"), this);
    countLabel_->setObjectName(QStringLiteral("count"));
    countLabel_->setStyleSheet(QString::fromLatin1(kLogViewerNoteStyle));
    auto* open = new QPushButton(openFolderText(), this);
    auto* clear = new QPushButton(QStringLiteral("Clear View"), this);
    clear->setObjectName(QStringLiteral("clear"));

    view_ = new QPlainTextEdit(this);
    view_->setReadOnly(true);
    view_->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The view drops its oldest lines itself beyond this limit; applyRead caps its count at the
    // same number so that the label agrees.
    view_->setMaximumBlockCount(kLogViewerMaxLines);
    markShownAsData(*view_); // log lines read as the log wrote them

    auto* top = new QHBoxLayout;
    top->addWidget(title);
    top->addSpacing(20);
    top->addWidget(severityLabel);
    top->addWidget(severity_);
    top->addSpacing(8);
    top->addWidget(search_);
    top->addStretch(1);
    top->addWidget(countLabel_);
    top->addWidget(open);
    top->addWidget(clear);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(6);
    layout->addLayout(top);
    layout->addWidget(view_, 1);
    fitTopRow(*layout);

    tailTimer_ = new QTimer(this);
    tailTimer_->setInterval(kLogViewerTickMs);
    searchPause_ = new QTimer(this);
    searchPause_->setSingleShot(true);
    // Each keystroke restarts this single-shot timer, so a search reads the file once, after
    // typing pauses, instead of once per letter.
    searchPause_->setInterval(kLogViewerSearchPauseMs);
    connect(tailTimer_, &QTimer::timeout, this, &LogViewerWindow::onTick);
    // Connected after the box is filled, because adding its first item changes the index and would
    // start a filter run too early.
    connect(severity_, &QComboBox::currentIndexChanged, this, &LogViewerWindow::onFilterChanged);
    connect(search_, &QLineEdit::textChanged, searchPause_, qOverload<>(&QTimer::start));
    connect(searchPause_, &QTimer::timeout, this, &LogViewerWindow::onFilterChanged);
    connect(clear, &QPushButton::clicked, this, &LogViewerWindow::onClearBuffer);
    connect(open, &QPushButton::clicked, this, &LogViewerWindow::onOpenInExplorer);

    // Sets reading_ before the timer starts, so the first tick cannot begin a second read beside
    // this one.
    startRead(ReadKind::InitialFill);
    tailTimer_->start();
}

void LogViewerWindow::fitTopRow(QLayout& layout)
{
    // Sizes as the style sheet makes them.
    ensurePolished();
    // A crowded row would squeeze the search field to its first letter and clip the labels:
    // the field keeps room for its prompt, and the window is as wide as the row needs.
    search_->setMinimumWidth(std::min(kLogViewerSearchMaxWidth,
                                      search_->fontMetrics().horizontalAdvance(search_->placeholderText())
                                          + kLogViewerSearchFrameWidth));
    // The count grows to its longest text once lines come; its room is kept from the start.
    countLabel_->setMinimumWidth(countLabel_->fontMetrics().horizontalAdvance(
        logTailingText(kLogViewerMaxLines)));
    // Recalculates the layout with the widths just set; the minimum size read next depends on
    // them.
    layout.activate();
    setMinimumSize(layout.minimumSize().expandedTo(QSize(kLogViewerMinWidth, kLogViewerMinHeight)));
}

// Callers make sure that no read is running. Everything the worker needs is copied here, so it
// does not touch the widgets, and the generations are captured to be compared when the result
// arrives.
void LogViewerWindow::startRead(ReadKind kind)
{
    reading_ = true;
    const int filterGeneration = filterGeneration_;
    const int clearGeneration = clearGeneration_;
    // The first fill takes every line, whatever the controls say.
    const bool plain = kind == ReadKind::InitialFill;
    const int severity = plain ? 0 : severity_->currentIndex();
    const QString search = plain ? QString() : search_->text();
    runOnPool(
        this, [path = path_, from = readPos_, severity, search] { return readLogLines(path, from, severity, search); },
        [this, kind, filterGeneration, clearGeneration](LogReadResult result) {
            applyRead(kind, filterGeneration, clearGeneration, result);
        });
}

void LogViewerWindow::applyRead(ReadKind kind, int filterGeneration, int clearGeneration, const LogReadResult& result)
{
    // Cleared first, since the branch below may start a new read, which sets it again.
    reading_ = false;
    // onFilterChanged has already emptied the view and set the position to 0, but could not start
    // a read while this one ran. The stale result is dropped whole, without storing its end
    // position, which would skip the file's earlier lines.
    if (filterGeneration != filterGeneration_) {
        // Begun under the old filter: read again from the start under the new one.
        startRead(ReadKind::Tail);
        return;
    }
    if (kind == ReadKind::InitialFill) {
        readPos_ = result.endPos;
        count_ = int(result.lines.size());
        view_->setPlainText(result.lines.join(QLatin1Char('\n')));
        view_->verticalScrollBar()->setValue(view_->verticalScrollBar()->maximum());
        showCount();
        return;
    }
    if (!result.opened)
        return;
    // Moved on before the check for a cleared view; otherwise the next tick would read the cleared
    // lines again and bring them back.
    readPos_ = result.endPos;
    if (clearGeneration != clearGeneration_)
        return; // lines written before the view was cleared
    if (result.restarted) {
        view_->clear();
        count_ = 0;
    }
    if (result.lines.isEmpty())
        return;
    QScrollBar* bar = view_->verticalScrollBar();
    // Measured before appending, because new lines raise the maximum. A bar at 120 of 120 follows
    // the tail afterwards, while one at 80 of 120 is put back to 80.
    const bool following = bar->value() == bar->maximum();
    const int scrolledTo = bar->value();
    appendColoured(result.lines);
    count_ = std::min(count_ + int(result.lines.size()), kLogViewerMaxLines);
    bar->setValue(following ? bar->maximum() : scrolledTo);
    showCount();
}

// One edit block of plain text runs in their level's colour: no HTML to parse (500 parsed
// paragraphs cost several frames), and runs of blanks stay as the logger wrote them.
void LogViewerWindow::appendColoured(const QStringList& lines)
{
    // A cursor of its own appends at the end of the document, independent of the view's cursor.
    // The edit block groups the insertions into one change, so the document is not laid out again
    // for each line.
    QTextCursor cursor(view_->document());
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    QTextCharFormat format;
    for (const QString& line : lines) {
        // An empty document already has one block, and the first line goes into it; a new block
        // there would leave a blank line on top.
        if (!view_->document()->isEmpty())
            cursor.insertBlock();
        format.setForeground(QColor(QLatin1String(logLineColour(line))));
        cursor.insertText(line, format);
    }
    cursor.endEditBlock();
}

void LogViewerWindow::showCount()
{
    countLabel_->setText(logTailingText(count_));
}

void LogViewerWindow::onTick()
{
    // A read that takes longer than a tick is left to finish. Nothing is lost, as the next read
    // starts from the stored position.
    if (!reading_)
        startRead(ReadKind::Tail);
}

void LogViewerWindow::onFilterChanged()
{
    // A severity change may come while a search pause is pending. The read picks up the current
    // search text anyway, so letting the timer fire would only repeat the work.
    searchPause_->stop();
    ++filterGeneration_;
    // Lines rejected by the old filter are not kept anywhere, so the file has to be read again,
    // within the tail bound.
    readPos_ = 0;
    view_->clear();
    count_ = 0;
    // With a read under way, the raised generation makes applyRead start the new one.
    if (!reading_)
        startRead(ReadKind::Tail);
}

// Clears only the view. The file and the read position stay, so just lines written later appear,
// until a filter change reads from the start and shows the earlier ones again.
void LogViewerWindow::onClearBuffer()
{
    ++clearGeneration_;
    view_->clear();
    count_ = 0;
    showCount();
}

void LogViewerWindow::onOpenInExplorer()
{
    const QString folder = logFolder();
    // Made on the file writer; the file manager is asked once the folder is there.
    fileWorkBehind(
        this, [folder] { return QDir().mkpath(folder) ? QString() : QStringLiteral("not made"); },
        [folder](const QString& error) {
            // An empty text means success; mkpath also returns true for a folder that already
            // exists.
            if (error.isEmpty())
                QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
            else
                logFormat(LogLevel::Warn, "Log folder {} {}", folder.toStdString(), error.toStdString());
        });
}

} // namespace veltrane
