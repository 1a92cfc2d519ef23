/*
 * Turns the stored releases into the cells, colours, fonts and sort keys of a four-column table.
 * Each read of a cell's text, colour or font asks for the current instant again and compares dates
 * in the display zone, so no day word is stored. The free helpers pick stars, brushes and sort
 * keys from one release and hold no state. Rows change in one place, a model reset that swaps the
 * whole set.
 */
#include "panels/framework/EconCalendarModel.h"

#include "settings/DisplayZone.h"
#include "ui/InterfaceTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QBrush>
#include <QFont>

#include <iterator>

namespace veltrane {

namespace {

constexpr int kEconColumnCount = 4;
// The order must match EconColumn. The words stay untranslated here and are looked up when a
// header is read.
constexpr const char* kEconHeaders[kEconColumnCount] = {"Time", "CC", "Event", "Imp"};
constexpr const char* kEconStars[] = {"*", "**", "***"};
constexpr char kEconToday[] = "Today";
constexpr char kEconTomorrow[] = "Tmrw";
constexpr int kEconHighImportance = 3;

enum EconColumn { EconTimeColumn = 0, EconCountryColumn = 1, EconNameColumn = 2, EconImportanceColumn = 3 };

QString econStars(int importance)
{
    // An importance outside 1 to 3 gives an empty cell and keeps the index below inside the array;
    // 2 gives "**".
    if (importance < 1 || importance > int(std::size(kEconStars)))
        return {};
    return QString::fromLatin1(kEconStars[importance - 1]);
}

QVariant econBrush(const QColor& colour)
{
    return QBrush(colour, Qt::SolidPattern);
}

QVariant econForeground(const EconEvent& event, int column, bool past, bool today)
{
    const UiPalette& palette = uiPalette();
    // Past wins over every column colour, so a release from earlier today is dimmed too, although
    // its font stays bold.
    if (past)
        return econBrush(palette.textDim);
    switch (column) {
    case EconTimeColumn:
        return econBrush(today ? palette.accent : palette.textMuted);
    case EconImportanceColumn:
        switch (event.importance) {
        case 1:
            return econBrush(palette.textMuted);
        case 2:
            return econBrush(palette.textSecondary);
        case 3:
            return econBrush(palette.accent);
        default:
            return {};
        }
    default:
        return {};
    }
}

QVariant econSortKey(const EconEvent& event, int column)
{
    switch (column) {
    case EconTimeColumn:
        // Both branches hold a qint64, so the proxy compares like with like. A release without a
        // valid time gets 0 and sorts before those after 1970.
        return event.time.isValid() ? QVariant(event.time.toMSecsSinceEpoch()) : QVariant(qint64(0));
    case EconCountryColumn:
        return event.country;
    case EconNameColumn:
        return event.name;
    default:
        return event.importance;
    }
}

} // namespace

int64_t econDaysFromToday(const QDateTime& eventTime, const QDateTime& now)
{
    // Counts calendar dates, not 24-hour spans. In a zone at UTC+9, a 14:00 New York summer
    // release (18:00 UTC) falls at 03:00 on the next date, so on the morning before it the result
    // is 1.
    return toDisplayTime(now).date().daysTo(toDisplayTime(eventTime).date());
}

void EconCalendarModel::setEvents(std::vector<EconEvent> events)
{
    beginResetModel();
    events_.swap(events);
    endResetModel();
}

void EconCalendarModel::setClock(std::function<int64_t()> nowMs)
{
    // Sends no signal: cells pick up the new clock at their next read, and the proxy at its next
    // filter run.
    nowMs_ = std::move(nowMs);
}

QDateTime EconCalendarModel::now() const
{
    return nowMs_ ? QDateTime::fromMSecsSinceEpoch(nowMs_(), Qt::UTC) : QDateTime::currentDateTimeUtc();
}

int EconCalendarModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat, so a valid parent has no children.
    return parent.isValid() ? 0 : int(events_.size());
}

int EconCalendarModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kEconColumnCount;
}

QString EconCalendarModel::timeText(const EconEvent& event, const QDate& today) const
{
    const QDateTime shown = toDisplayTime(event.time);
    // Asked for the release's instant rather than for now, since a zone's label can differ between
    // winter and summer time.
    const QString label = displayZoneLabel(event.time.toSecsSinceEpoch());
    const int64_t days = today.daysTo(shown.date());
    // The zone label stays out of the format, so the translated format is the one looked up.
    const QString clock = shown.toString(QStringLiteral("HH:mm")) + QLatin1Char(' ') + label;
    if (days == 0)
        return translate(QString::fromLatin1(kEconToday)) + QLatin1Char(' ') + clock;
    if (days == 1)
        return translate(QString::fromLatin1(kEconTomorrow)) + QLatin1Char(' ') + clock;
    // Reached for yesterday (-1) as well as for 2 days ahead and more.
    return localizedDateTime(shown, QStringLiteral("ddd MMM d")) + QLatin1Char(' ') + clock;
}

QVariant EconCalendarModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() < 0 || index.row() >= int(events_.size()) || index.column() < 0
        || index.column() >= kEconColumnCount)
        return {};
    const EconEvent& event = events_[size_t(index.row())];
    const int column = index.column();
    if (role == Qt::ToolTipRole)
        return event.note.isEmpty() ? QVariant() : QVariant(event.note);
    // Raw values, because the shown texts would sort by letter, with "Today" and "Tmrw" among the
    // weekday names.
    if (role == kEconSortRole)
        return econSortKey(event, column);
    // Stops other roles before the clock is read, and leaves alignment as the one role for the
    // default branch below.
    if (role != Qt::DisplayRole && role != Qt::ForegroundRole && role != Qt::FontRole
        && role != Qt::TextAlignmentRole)
        return {};

    // Read afresh on every call, so the day words move with the clock and the zone.
    const QDateTime now = this->now();
    const QDate today = toDisplayTime(now).date();
    const bool isToday = event.time.isValid() && toDisplayTime(event.time).date() == today;
    // Compares instants, so the zone of either side does not matter.
    const bool past = event.time.isValid() && event.time < now;

    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case EconTimeColumn:
            return timeText(event, today);
        case EconCountryColumn:
            return event.country;
        case EconNameColumn:
            return event.name;
        default:
            return econStars(event.importance);
        }
    case Qt::ForegroundRole:
        return econForeground(event, column, past, isToday);
    case Qt::FontRole: {
        // Today's rows are bold in all columns; on other days only the name of a release of
        // importance 3 is.
        if (!isToday && !(column == EconNameColumn && event.importance == kEconHighImportance))
            return {};
        QFont font;
        font.setBold(true);
        return font;
    }
    default:
        if (column == EconCountryColumn || column == EconImportanceColumn)
            return int(Qt::AlignCenter);
        return {};
    }
}

QVariant EconCalendarModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // A release is named as the calendar names it.
    if (role == kShownAsDataRole)
        return orientation == Qt::Horizontal && section == EconNameColumn;
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kEconColumnCount)
        return {};
    return translate(QString::fromLatin1(kEconHeaders[section]));
}

} // namespace veltrane
