/*
 * Replays a recorded session by asking the backend for prints only as the replay clock reaches
 * them. Requests come in three stages: the session list, the chosen session with its names, then
 * successive windows of prints. onFetched routes a reply by the listLoaded_ and hasSession_ flags
 * alone. onTick moves position_ forward and asks for the gap between fetchedTo_ and position_;
 * takeWindow writes the prints into names_ and advances fetchedTo_. Painting reads that state and
 * also records the click rectangles that mousePressEvent tests.
 */
#include "panels/boards/MarketMonitorWindow.h"

#include "marketdata/PanelDataFetcher.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr char kMonitorPath[] = "/api/panels/market-monitor";
constexpr int kMonitorFilterLimit = 8;
constexpr int kMonitorColumnWidth = 210;
constexpr int kMonitorRowHeight = 16;
// speedChips_ in the window is indexed in step with this table and the loops run to
// speedChips_.size(), so both need the same number of entries.
constexpr int kMonitorSpeeds[] = {1, 5, 20};

QString monitorPath(const QList<QPair<QString, QString>>& items)
{
    QUrlQuery query;
    query.setQueryItems(items);
    return QLatin1String(kMonitorPath) + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

// A session date as the backend keys it: exactly eight digits.
bool isSessionDate(const QString& text)
{
    static const QRegularExpression eightDigits(QStringLiteral("^[0-9]{8}$"));
    return eightDigits.match(text).hasMatch();
}

// Clamps before the cast, because converting a double outside the int range is undefined behaviour
// in C++. A reply value of 3e9 becomes 2147483647, and a non-finite one becomes 0.
std::int32_t saturatedInt(double value)
{
    if (!std::isfinite(value))
        return 0;
    return std::int32_t(std::clamp(value, double(std::numeric_limits<std::int32_t>::min()),
                                   double(std::numeric_limits<std::int32_t>::max())));
}


QString monitorSizeText(std::int32_t size)
{
    if (size <= 0)
        return QString::fromUtf8("—");
    if (size >= 1'000'000)
        return QString::asprintf("%.1fM", size / 1e6);
    if (size >= 1000)
        return QString::asprintf("%.1fK", size / 1e3);
    return QString::number(size);
}

} // namespace

MarketMonitorWindow::MarketMonitorWindow(EngineHandle* engine, QWidget* parent)
    : PerfPanel(parent), engine_(engine), statusText_(QStringLiteral("Loading session…"))
{
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);

    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &MarketMonitorWindow::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &MarketMonitorWindow::onFetchFailed);

    clock_ = new QTimer(this);
    clock_->setInterval(kTickMs);
    connect(clock_, &QTimer::timeout, this, &MarketMonitorWindow::onTick);
    // A failed first fetch must not leave the panel offline for good.
    retryTimer_ = new QTimer(this);
    retryTimer_->setInterval(kRetryMs);
    connect(retryTimer_, &QTimer::timeout, this, &MarketMonitorWindow::retryIfEmpty);
    retryTimer_->start();

    elapsed_.start();
    fetchList();
}

MarketMonitorWindow::~MarketMonitorWindow() = default;

std::int64_t MarketMonitorWindow::monotonicNow() const
{
    // The added 1 keeps this reading above 0, since 0 in lastTick_ means no tick yet and 0 in
    // flashStamp means no print yet. A clock set from outside has to keep to the same rule.
    return monotonic_ ? monotonic_() : elapsed_.elapsed() + 1;
}

void MarketMonitorWindow::fetchList()
{
    requestInFlight_ = true;
    fetcher_->fetch(monitorPath({{QStringLiteral("list"), QStringLiteral("1")}}), kRequestTimeoutMs);
}

void MarketMonitorWindow::fetchSession()
{
    requestInFlight_ = true;
    fetcher_->fetch(monitorPath({{QStringLiteral("date"), selectedDate_}}), kRequestTimeoutMs);
}

void MarketMonitorWindow::fetchNextWindow()
{
    if (requestInFlight_)
        return;
    // A window ends at the replay position but spans at most 20,000 ms. If a slow reply leaves
    // position_ 50,000 ms ahead, the gap is closed by windows of 20,000, 20,000 and the rest, each
    // beginning where the last one ended.
    const int to = std::min(fetchedTo_ + kMaxWindowMs, int(position_));
    if (to <= fetchedTo_)
        return;
    requestInFlight_ = true;
    requestedSpanMs_ = to - fetchedTo_;
    fetcher_->fetch(monitorPath({{QStringLiteral("date"), selectedDate_},
                                 {QStringLiteral("from"), QString::number(fetchedTo_)},
                                 {QStringLiteral("to"), QString::number(to)}}),
                    kRequestTimeoutMs);
}

// Runs on the retry timer and whenever the panel is shown, and does nothing while a session is
// loaded or a request is out. It resumes at the stage that failed: the list if there are no dates,
// otherwise the session already selected.
void MarketMonitorWindow::retryIfEmpty()
{
    if (hasSession_ || requestInFlight_)
        return;
    if (!listLoaded_ || sessions_.isEmpty()) {
        // An empty list had set this flag; without clearing it, onFetched would hand the new list
        // to takeSession.
        listLoaded_ = false;
        fetchList();
    } else {
        fetchSession();
    }
}

void MarketMonitorWindow::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    retryIfEmpty();
}

void MarketMonitorWindow::onFetched(const QByteArray& body)
{
    // Cleared before routing, because takeList sends the session request straight away and that
    // sets the flag again. Clearing it afterwards would mark the new request as finished.
    requestInFlight_ = false;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        onFetchFailed(QStringLiteral("bad json"));
        return;
    }
    const QJsonObject reply = document.object();
    if (reply.contains(QStringLiteral("error"))) {
        const QJsonValue error = reply.value(QStringLiteral("error"));
        onFetchFailed(error.isString() ? error.toString() : error.toVariant().toString());
        return;
    }
    if (!listLoaded_)
        takeList(reply);
    else if (!hasSession_)
        takeSession(reply);
    else
        takeWindow(reply);
}

void MarketMonitorWindow::takeList(const QJsonObject& reply)
{
    sessions_.clear();
    for (const QJsonValue& value : reply.value(QStringLiteral("sessions")).toArray()) {
        // Only eight-digit dates go back into a request.
        const QString date = value.toString();
        if (isSessionDate(date))
            sessions_ << date;
    }
    listLoaded_ = true;
    if (sessions_.isEmpty()) {
        statusText_ = QStringLiteral("NO SESSIONS");
        markContentDirty();
        return;
    }
    // Begins with the first date listed. olderBox_ adds 1 to this index and newerBox_ subtracts 1,
    // so the stepper relies on the backend listing the newest session first.
    sessionIndex_ = 0;
    selectedDate_ = sessions_.first();
    fetchSession();
}

void MarketMonitorWindow::takeSession(const QJsonObject& reply)
{
    bool ok = false;
    // Nanoseconds since the epoch exceed 2^53, past which a JSON double loses whole units, so the
    // value is read from a decimal string. Text that doesn't parse gives 0, which clockText shows
    // as a dash.
    const qint64 start = reply.value(QStringLiteral("sessionStartNs")).toString().toLongLong(&ok, 10);
    sessionStartNs_ = ok ? start : 0;
    durationMs_ = std::max(0, saturatedInt(reply.value(QStringLiteral("durationMs")).toDouble()));
    tapePrints_ = saturatedInt(reply.value(QStringLiteral("prints")).toDouble());
    names_.clear();
    for (const QJsonValue& value : reply.value(QStringLiteral("symbols")).toArray()) {
        const QJsonObject item = value.toObject();
        MonitorName name;
        name.symbol = item.value(QStringLiteral("s")).toString();
        if (name.symbol.isEmpty())
            continue;
        const double open = item.value(QStringLiteral("open")).toDouble();
        name.open = std::isfinite(open) ? open : 0.0;
        names_.push_back(std::move(name));
    }
    // The replay starts 35 % into the session.
    fetchedTo_ = int(durationMs_ * 0.35);
    // Position and fetched mark start equal, so nothing is asked for until a tick moves the
    // position. Prints before this point are never requested, and a name shows a dash until its
    // first print after it.
    position_ = fetchedTo_;
    // Restarts the time base, so the wait for this reply isn't counted as replay time by the first
    // tick.
    lastTick_ = monotonicNow();
    hasSession_ = !names_.empty();
    statusText_ = hasSession_ ? QStringLiteral("REPLAY") : QStringLiteral("NO SESSION");
    errorText_.clear();
    if (hasSession_)
        clock_->start();
    markContentDirty();
}

// Applies one window of prints in the order received, so last, previous and tick end up describing
// the final print for a name in it. Each print is an array of time, name index, price and size;
// shorter arrays are skipped.
void MarketMonitorWindow::takeWindow(const QJsonObject& reply)
{
    const QJsonArray prints = reply.value(QStringLiteral("prints")).toArray();
    windowPrints_ = int(prints.size());
    windowSpanMs_ = requestedSpanMs_;
    const std::int64_t nowMs = monotonicNow();
    for (const QJsonValue& value : prints) {
        const QJsonArray print = value.toArray();
        if (print.size() < 4)
            continue;
        const double index = print.at(1).toDouble(-1);
        const double price = print.at(2).toDouble();
        // The index is a position in names_, checked as a double before the cast so an oversized
        // value can't wrap into range. A non-numeric index reads as -1 and is dropped, as is a
        // price that isn't above 0.
        if (!(index >= 0) || index >= double(names_.size()) || !std::isfinite(price) || !(price > 0))
            continue;
        MonitorName& name = names_[size_t(index)];
        name.previous = name.last;
        name.last = price;
        name.size = saturatedInt(print.at(3).toDouble());
        name.printTime = saturatedInt(print.at(0).toDouble());
        ++name.printCount;
        if (name.open <= 0)
            name.open = price;
        // A first print has no previous price and counts as flat. After 10.00, a print at 10.05
        // gives 1, 9.95 gives -1 and 10.00 gives 0.
        name.tick = name.previous <= 0 ? 0 : price > name.previous ? 1 : price < name.previous ? -1 : 0;
        name.flashStamp = nowMs;
        ++printsApplied_;
    }
    const QJsonValue to = reply.value(QStringLiteral("to"));
    const int reached = to.isDouble() ? saturatedInt(to.toDouble()) : fetchedTo_;
    // The reply may report less reach than was asked, and the next window then starts from there.
    // The mark never moves back and doesn't pass the end: with a 55,000 ms session, a reported
    // 60,000 becomes 55,000.
    fetchedTo_ = std::max(fetchedTo_, std::min(durationMs_, reached));
    markContentDirty();
}

// Also serves replies that arrive but can't be used. Names and fetchedTo_ stay as they are, so
// with a session loaded a later tick asks again from the same start; without one the retry timer
// does it.
void MarketMonitorWindow::onFetchFailed(const QString& reason)
{
    requestInFlight_ = false;
    errorText_ = reason;
    statusText_ = hasSession_ ? QStringLiteral("STALLED") : QStringLiteral("OFFLINE");
    markContentDirty();
}

void MarketMonitorWindow::onTick()
{
    if (!hasSession_)
        return;
    const std::int64_t nowMs = monotonicNow();
    // Uses measured time rather than kTickMs, so a late tick doesn't slow the replay. A 100 ms gap
    // at 20x moves position_ by 2000 ms, and the position stops at the session's end.
    const std::int64_t elapsed = lastTick_ == 0 ? 0 : nowMs - lastTick_;
    lastTick_ = nowMs;
    position_ = std::min(double(durationMs_), position_ + double(elapsed) * speed_);
    if (!requestInFlight_ && fetchedTo_ < int(position_))
        fetchNextWindow();
    markContentDirty();
}

// Moves to another listed session, +1 for the left box and -1 for the right; a step past either
// end is ignored. The speed and the filter carry over.
void MarketMonitorWindow::stepSession(int delta)
{
    if (sessions_.size() < 2)
        return;
    const int i = sessionIndex_ + delta;
    if (i < 0 || i >= sessions_.size())
        return;
    sessionIndex_ = i;
    selectedDate_ = sessions_[i];
    // The clock stays off until takeSession starts it again, and the counts and marks of the old
    // session go back to zero so none leak into the next.
    clock_->stop();
    names_.clear();
    hasSession_ = false;
    position_ = 0;
    lastTick_ = 0;
    fetchedTo_ = 0;
    printsApplied_ = 0;
    windowPrints_ = 0;
    statusText_ = QStringLiteral("Loading session…");
    fetchSession();
    markContentDirty();
}

void MarketMonitorWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        filter_.clear();
        markContentDirty();
        return;
    }
    if (event->key() == Qt::Key_Backspace) {
        filter_.chop(1);
        markContentDirty();
        return;
    }
    // Upper case because paintContent matches the filter with a case-sensitive startsWith. Keys
    // that yield no single letter, digit, dot or hyphen go to the base class.
    const QString text = event->text().toUpper();
    if (text.size() == 1 && (text[0].isLetterOrNumber() || text[0] == u'.' || text[0] == u'-')) {
        if (filter_.size() < kMonitorFilterLimit)
            filter_ += text;
        markContentDirty();
        return;
    }
    PerfPanel::keyPressEvent(event);
}

void MarketMonitorWindow::mousePressEvent(QMouseEvent* event)
{
    // Tests against rectangles saved by the last paint that drew them. An empty QRect contains no
    // point, so a stepper that was cleared can't be hit.
    const QPoint at = event->position().toPoint();
    if (olderBox_.contains(at)) {
        stepSession(1);
        return;
    }
    if (newerBox_.contains(at)) {
        stepSession(-1);
        return;
    }
    for (size_t k = 0; k < speedChips_.size(); ++k) {
        if (speedChips_[k].contains(at)) {
            speed_ = kMonitorSpeeds[k];
            markContentDirty();
            return;
        }
    }
    PerfPanel::mousePressEvent(event);
}

QString MarketMonitorWindow::clockText() const
{
    if (sessionStartNs_ <= 0)
        return QString::fromUtf8("—");
    // Reads fetchedTo_ rather than position_, so the clock doesn't run ahead of the prints on
    // screen while a request is pending. Dividing by 1,000,000 turns nanoseconds into
    // milliseconds, and the result is in the machine's local time zone.
    return QDateTime::fromMSecsSinceEpoch(sessionStartNs_ / 1'000'000 + fetchedTo_).toString(QStringLiteral("HH:mm:ss"));
}

void MarketMonitorWindow::paintContent(QPainter& painter, const QRect& rect)
{
    const UiPalette& palette = uiPalette();
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, palette.panelBackground);

    std::vector<dense::HeaderStat> stats;
    if (hasSession_) {
        const QString session = selectedDate_.isEmpty() ? QString()
                                                        : QStringLiteral("%1-%2-%3").arg(selectedDate_.mid(0, 4),
                                                                                         selectedDate_.mid(4, 2),
                                                                                         selectedDate_.mid(6, 2));
        // Prints per second of session time over the last window.
        const QString rate = windowPrints_ == 0 || windowSpanMs_ <= 0
                                 ? QString()
                                 : QStringLiteral("%1/s").arg(std::lround(windowPrints_ * 1000.0 / windowSpanMs_));
        stats = {{QStringLiteral("SESSION"), session, QColor()},
                 {QStringLiteral("CLOCK"), clockText(), QColor()},
                 {QStringLiteral("NAMES"), QString::number(names_.size()), QColor()},
                 // A count of prints and prints a second, not a list of them or an interest rate.
                 {translateKeyed(QStringLiteral("PRINTS"), QStringLiteral("PRINTS (count of prints)")),
                  QString::number(printsApplied_), QColor()},
                 {translateKeyed(QStringLiteral("RATE"), QStringLiteral("RATE (prints a second)")), rate, QColor()}};
    }
    const int h = dense::drawPanelHeaderWithStats(
        painter, rect.width(), QStringLiteral("MARKET MONITOR"), QString(), stats, statusText_,
        statusText_ == QLatin1String("REPLAY") ? palette.statusOk : palette.textMuted,
        QStringLiteral("view.panel.marketMonitor"));

    if (!hasSession_) {
        const QString notice = errorText_.isEmpty()
                                   ? QStringLiteral("Loading the session tape…")
                                   : translate(QStringLiteral("No session tape — %1")).arg(translateWithNumber(errorText_));
        dense::drawEmptyState(painter, QRect(rect.left() + 16, h, rect.width() - 32, rect.height() - h), notice);
        return;
    }

    // Controls row: speed chips, pace caption, session stepper, filter chip.
    const int y = h + 3;
    const QFont controls = dense::painterFont(painter, 7.5, QFont::Bold);
    painter.setFont(controls);
    const QFontMetrics metrics(controls);
    int x = 8;
    for (size_t k = 0; k < speedChips_.size(); ++k) {
        const QString label = QStringLiteral("%1x").arg(kMonitorSpeeds[k]);
        const QRect chip(x, y, metrics.horizontalAdvance(label) + 14, 14);
        const bool current = speed_ == kMonitorSpeeds[k];
        painter.fillRect(chip, current ? palette.accent : palette.raisedBackground);
        painter.setPen(current ? palette.appBackground : palette.textMuted);
        drawText(painter, chip, Qt::AlignCenter, label);
        speedChips_[k] = chip;
        x = chip.right() + 1 + 4;
    }
    painter.setPen(palette.textDim);
    const QString pace = speed_ == 1 ? translate(QStringLiteral("session speed"))
                                     : translate(QStringLiteral("accelerated %1x — not market pace")).arg(speed_);
    drawText(painter, QRect(x, y, 220, 14), Qt::AlignLeft | Qt::AlignVCenter, pace);
    x += 220;
    if (sessions_.size() >= 2) {
        olderBox_ = QRect(x, y, 16, 14);
        newerBox_ = QRect(x + 19, y, 16, 14);
        const auto box = [&](const QRect& r, const QString& glyph, bool canStep) {
            painter.fillRect(r, canStep ? palette.raisedBackground : palette.panelBackground);
            painter.setPen(canStep ? palette.textPrimary : palette.textDim);
            drawText(painter, r, Qt::AlignCenter, glyph);
        };
        // A box with nowhere to step is dimmed but keeps its rectangle; clicking it reaches
        // stepSession, which ignores the step.
        box(olderBox_, QString(QChar(0x25C0)), sessionIndex_ + 1 < sessions_.size());
        box(newerBox_, QString(QChar(0x25B6)), sessionIndex_ > 0);
        painter.setPen(palette.textDim);
        drawText(painter, QRect(newerBox_.right() + 1 + 6, y, 120, 14), Qt::AlignLeft | Qt::AlignVCenter,
                         sessionOfSessionsText(sessionIndex_ + 1, sessions_.size()));
    } else {
        olderBox_ = QRect();
        newerBox_ = QRect();
    }
    if (!filter_.isEmpty()) {
        const QString label = translate(QStringLiteral("FILTER %1")).arg(filter_);
        const int width = metrics.horizontalAdvance(label) + 14;
        const QRect chip(rect.width() - 9 - width, y, width, 14);
        painter.fillRect(chip, palette.accent);
        painter.setPen(palette.appBackground);
        drawText(painter, chip, Qt::AlignCenter, label);
    }

    const int top = h + 21;
    // Reserves 19 pixels for the footer and one row for the column heads, and keeps at least one
    // row. With a height of 400 and top at 51, 330 / 16 is 20, which leaves 19 rows.
    const int rows = std::max(1, (rect.height() - top - 19) / kMonitorRowHeight - 1);
    // Positions in names_ rather than copies, so a filtered row keeps the number and background
    // index it has on the full board.
    std::vector<int> shown;
    for (size_t i = 0; i < names_.size(); ++i) {
        if (names_[i].symbol.startsWith(filter_))
            shown.push_back(int(i));
    }
    if (shown.empty()) {
        dense::drawTranslatedEmptyState(
            painter, QRect(rect.left() + 16, top, rect.width() - 32, rect.height() - top - 15),
            translate(QStringLiteral("No name on this board starts with %1 — Esc clears")).arg(filter_));
        return;
    }
    // Rounds up: 45 names at 19 rows need (45 + 18) / 19 = 3 columns. The panel width caps that,
    // and a width of 420 fits (420 - 8) / 210 = 1, so names past rows times columns aren't drawn
    // until the filter narrows the list.
    const int wanted = (int(shown.size()) + rows - 1) / rows;
    const int columns = std::max(1, std::min(wanted, std::max(1, (rect.width() - 8) / kMonitorColumnWidth)));
    QFont labelFont = dense::painterFont(painter, 7.5, QFont::Normal);
    labelFont.setLetterSpacing(QFont::PercentageSpacing, 106);
    const QFont cellFont = dense::painterFont(painter, 8.5, QFont::Normal);
    const QFont symbolFont = dense::painterFont(painter, 8.5, QFont::Bold);
    const QFontMetrics symbolMetrics(cellFont);
    const std::int64_t nowMs = monotonicNow();
    for (int c = 0; c < columns; ++c) {
        const int cx = 30 + kMonitorColumnWidth * c;
        painter.setFont(labelFont);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(cx, top, 52, 16), Qt::AlignLeft | Qt::AlignVCenter, translate(QStringLiteral("SYM")));
        drawText(painter, QRect(cx + 52, top, 56, 16), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("LAST")));
        drawText(painter, QRect(cx + 110, top, 40, 16), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("CHG%")));
        drawText(painter, QRect(cx + 152, top, 30, 16), Qt::AlignRight | Qt::AlignVCenter, translate(QStringLiteral("SZ")));
        painter.setPen(palette.hairline);
        painter.drawLine(cx - 22, top + 15, cx + 182, top + 15);
        for (int r = 0; r < rows; ++r) {
            // Fills downwards first, then across: with 19 rows, the top of the second column is
            // slot 19.
            const size_t slot = size_t(c * rows + r);
            if (slot >= shown.size())
                break;
            const int index = shown[slot];
            const MonitorName& name = names_[size_t(index)];
            const int ry = top + 16 + r * kMonitorRowHeight;
            const std::int64_t age = nowMs - name.flashStamp;
            // Fades in a straight line from 1 to 0 over kFlashMs; at 105 ms of 420 it is 0.75. A
            // stamp of 0 is a name without prints and never flashes.
            const double intensity = name.flashStamp > 0 && age < kFlashMs ? 1.0 - double(age) / kFlashMs : 0.0;
            dense::paintRowBackground(painter, QRect(cx - 22, ry, 204, kMonitorRowHeight), index, intensity, name.tick);
            painter.setFont(labelFont);
            painter.setPen(palette.textDim);
            drawText(painter, QRect(cx - 21, ry, 18, kMonitorRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             QString::number(index + 1));
            painter.setFont(symbolFont);
            painter.setPen(palette.accent);
            drawText(painter, QRect(cx, ry, 52, kMonitorRowHeight), Qt::AlignLeft | Qt::AlignVCenter,
                             symbolMetrics.elidedText(name.symbol, Qt::ElideRight, 52));
            painter.setFont(cellFont);
            const bool priced = name.last > 0;
            painter.setPen(priced ? palette.textPrimary : palette.textDim);
            drawText(painter, QRect(cx + 52, ry, 56, kMonitorRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             priced ? QString::asprintf(name.last >= 100 ? "%.2f" : "%.3f", name.last)
                                    : QString::fromUtf8("—"));
            if (priced && name.open > 0) {
                const double change = (name.last / name.open - 1) * 100;
                painter.setPen(change > 0 ? palette.positive : change < 0 ? palette.negative : palette.textMuted);
                drawText(painter, QRect(cx + 110, ry, 40, kMonitorRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::asprintf("%+.2f", change));
            } else {
                painter.setPen(palette.textDim);
                drawText(painter, QRect(cx + 110, ry, 40, kMonitorRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                                 QString::fromUtf8("—"));
            }
            painter.setPen(palette.textMuted);
            drawText(painter, QRect(cx + 152, ry, 30, kMonitorRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                             monitorSizeText(name.size));
        }
    }
    const QString caption =
        filter_.isEmpty()
            ? QStringLiteral("exchange prints, replayed at session speed - change is vs first print of session")
            : shownNamesText(shown.size(), names_.size());
    dense::drawLegendFooter(painter, rect, caption, {{QStringLiteral("uptick"), palette.positive},
                                                     {QStringLiteral("downtick"), palette.negative}});
}

QString sessionOfSessionsText(int session, qsizetype sessions)
{
    // The noun goes with the whole, the second number.
    return translateCountFilled(QStringLiteral("%1 of %2 session"), QStringLiteral("%1 of %2 sessions"), sessions,
                                {QString::number(session), QString::number(sessions)});
}

QString shownNamesText(qsizetype shown, qsizetype names)
{
    // The total picks singular or plural, so 1 shown of 40 still reads "names".
    return translateCountFilled(QStringLiteral("showing %1 of %2 name - type to filter, Esc clears"),
                                QStringLiteral("showing %1 of %2 names - type to filter, Esc clears"), names,
                                {QString::number(shown), QString::number(names)});
}

} // namespace veltrane
