/*
 * Shows a polled list of option expirations as a table with date, kind and days left. The polling
 * base class is given the path and timing, readAnswer turns a reply into the event list, and
 * painting works from that list and the base's frame status. Days left are worked out anew at each
 * paint from the current time, so the count moves on even when no new reply has come in.
 */
#include "panels/options/OpexWindow.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseKit.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QPainter>
#include <QTimeZone>

#include <algorithm>
#include <utility>
#include <cmath>
#include <limits>

namespace veltrane {
namespace {

constexpr const char* kOpexTitle = "EXPIRATION CALENDAR";
constexpr const char* kOpexAwaiting = "Awaiting calendar…";
constexpr const char* kOpexSection = "UPCOMING EXPIRATIONS";
constexpr const char* kOpexCaption = "options-expiration calendar · computed";
constexpr int kOpexRowHeight = 19;

// Gives an invalid date for text that does not fit the pattern. The callers test for that and fall
// back to what the reply supplied.
QDate isoDate(const QString& text)
{
    return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
}

// A JSON number as an int, saturated; 0 when missing or not a number.
int opexInt(const QJsonValue& value)
{
    const double number = value.toDouble(0.0);
    if (!std::isfinite(number))
        return 0;
    // Clamps before the cast, because converting a double outside the int range is undefined. The
    // cast drops the fraction, so 2.9 becomes 2.
    return int(std::clamp(number, double(std::numeric_limits<int>::min()), double(std::numeric_limits<int>::max())));
}

} // namespace

QString opexDateLabel(const QString& date)
{
    const QDate parsed = isoDate(date);
    return parsed.isValid() ? localizedDate(parsed, QStringLiteral("ddd MMM d")) : date;
}

QString opexEventLabel(const OpexEvent& event)
{
    // Kinds are matched exactly, including case. A quad event dated 2025-06-20 is labelled from
    // its own month and year through the first template; an unlisted kind or an unreadable date
    // keeps the label from the reply.
    static constexpr std::pair<const char*, const char*> kKindTemplates[] = {
        {"quad", "Quad witching · %1"}, {"monthly", "Monthly opex · %1"}, {"vix", "VIX expiry · %1"}};
    const QDate parsed = isoDate(event.date);
    if (!parsed.isValid())
        return event.label;
    for (const auto& [kind, pattern] : kKindTemplates) {
        if (event.kind == QLatin1String(kind))
            return translate(QString::fromUtf8(pattern)).arg(localizedDate(parsed, QStringLiteral("MMM yyyy")));
    }
    return event.label;
}

int opexDaysLeft(const OpexEvent& event, qint64 nowMs)
{
    const QDate date = isoDate(event.date);
    if (!date.isValid())
        return event.days;
    // The answer's count may be hours old; New York's date turns the calendar day.
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone(QByteArrayLiteral("America/New_York"))).date();
    // Counts calendar days, not 24-hour spans: 0 on the day itself and negative once it has
    // passed. At 03:30 UTC on 20 June it is still 23:30 on the 19th in New York, so an event on
    // the 20th is 1 day away.
    return int(today.daysTo(date));
}

OpexWindow::OpexWindow(EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {kOpexPath, kRefreshMs, PanelGeneration::First,
                           FailureWording::EmDash, Hidden::Polls, kTimeoutMs},
                  parent)
{
    setMinimumSize(320, 220);
    // Qt will not clear the background for this widget, so paintContent fills the full rectangle
    // first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

bool OpexWindow::readAnswer(const QJsonObject& answer)
{
    // Builds a separate list and then replaces the old one whole, so events from two replies never
    // mix. A reply without an events array yields an empty list, which clears the table and
    // returns false. The reply's order is kept.
    std::vector<OpexEvent> events;
    for (const QJsonValue& element : answer.value(QStringLiteral("events")).toArray()) {
        const QJsonObject event = element.toObject();
        const QString date = event.value(QStringLiteral("date")).toString();
        // Only an empty date drops an event. A malformed one stays, is printed as it came, and
        // uses the reply's own day count.
        if (date.isEmpty())
            continue;
        events.push_back({date, event.value(QStringLiteral("label")).toString(),
                          event.value(QStringLiteral("kind")).toString(), opexInt(event.value(QStringLiteral("days")))});
    }
    events_ = std::move(events);
    return !events_.empty();
}

void OpexWindow::paintContent(QPainter& painter, const QRect& rect)
{
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
    const UiPalette& palette = uiPalette();
    painter.fillRect(rect, palette.appBackground);
    const qint64 now = dense::nowMs();

    const QString& status = frame_.status;
    QString statusText = status;
    QColor statusColor = palette.textMuted;
    // The pill, which takes the time of the last good reply, is used only when there are events
    // and the status is live; otherwise the plain status is shown in the muted colour.
    if (!events_.empty() && status == QLatin1String(dense::kStatusLive)) {
        const dense::ColoredText pill = dense::panelStatusPill(frame_.lastOkMs, true, frame_.errorText, now);
        statusText = pill.text;
        statusColor = pill.color;
    }
    const int H = dense::drawPanelHeader(painter, rect.width(), QString::fromLatin1(kOpexTitle), statusText, statusColor);
    // Only an empty list leads here. Events from an earlier reply stay on screen while the panel
    // is offline, with the header carrying the status.
    if (events_.empty()) {
        const bool offline = status.startsWith(QLatin1String(dense::kStatusOffline));
        dense::drawEmptyState(painter, rect.adjusted(16, H, -16, 0), offline ? status : QString::fromUtf8(kOpexAwaiting));
        return;
    }

    const int y0 = dense::drawSectionHeader(painter, 10, H + 4, rect.width() - 20, QString::fromLatin1(kOpexSection), 15);
    const QFont normal = dense::painterFont(painter, 8.5, 400);
    const QFont bold = dense::painterFont(painter, 8.5, 700);
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    for (size_t n = 0; n < events_.size(); ++n) {
        const int y = y0 + kOpexRowHeight * int(n);
        // Keeps the bottom 17 pixels free for the legend. Rows that do not fit are left out, and
        // since the list is drawn in order, those are the last ones.
        if (y + kOpexRowHeight > rect.height() - 17)
            break;
        const OpexEvent& event = events_[n];
        const int days = opexDaysLeft(event, now);
        dense::paintRowBackground(painter, QRect(10, y, rect.width() - 20, kOpexRowHeight), int(n), 0.0, 0);
        // These colours have to agree with the legend at the end of this method. A kind outside
        // the three stays muted.
        QColor kindColour = palette.textMuted;
        if (event.kind == QLatin1String("quad"))
            kindColour = palette.negative;
        else if (event.kind == QLatin1String("monthly"))
            kindColour = palette.accent;
        else if (event.kind == QLatin1String("vix"))
            kindColour = palette.positive;
        painter.setFont(normal);
        painter.setPen(days == 0 ? palette.accent : palette.textPrimary);
        drawText(painter, QRect(10, y, 88, kOpexRowHeight), left, opexDateLabel(event.date));
        // The muted colour doubles as the sign of an unrecognised kind, so only the three known
        // kinds are set in bold.
        painter.setFont(kindColour == palette.textMuted ? normal : bold);
        painter.setPen(kindColour);
        drawText(painter, QRect(102, y, rect.width() - 176, kOpexRowHeight), left, opexEventLabel(event));
        painter.setFont(normal);
        painter.setPen(palette.textMuted);
        drawText(painter, QRect(rect.width() - 70, y, 52, kOpexRowHeight), Qt::AlignRight | Qt::AlignVCenter,
                         days == 0 ? translate(QStringLiteral("today")) : shortAge(days, 'd'));
    }
    dense::drawLegendFooter(painter, rect, QString::fromUtf8(kOpexCaption),
                            {{QStringLiteral("quad"), palette.negative},
                             {QStringLiteral("monthly"), palette.accent},
                             {QStringLiteral("VIX"), palette.positive}});
}

} // namespace veltrane
