/*
 * Keeps a capped tape of trades and presents it as a five-column Qt table, newest row first. Live
 * trades enter through addPrint, wait in pending_ and move to rows_ when the timer or a caller
 * runs flushPending. setWorkspace and clear instead reset the model and discard whatever is
 * queued. Views read rows_ back through data, which picks text, font, tint or raw value by role,
 * with the free functions above it turning side codes and sizes into colours and words. Both
 * queues hold the newest trade at the front.
 */
#include "profiles/TimeSalesModel.h"

#include "marketdata/CompactNumber.h"
#include "marketdata/DepthBook.h"
#include "marketdata/PriceFormat.h"
#include "settings/DisplayZone.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <veltrane/time_sales_v2.h>

#include <QColor>
#include <QDateTime>
#include <QFont>

#include <algorithm>
#include <array>
#include <limits>

namespace veltrane {
namespace {

// Shared by printSizeTier and boldSizeFont, so bold sizes and the row tint start at the same
// value.
constexpr double kLargeSize = 25.0;
// The tape's words for a buyer who lifted the offer and a seller who hit the bid.
constexpr char kLiftText[] = "Lift";
constexpr char kHitText[] = "Hit";
// Tape times up to this value are seconds, larger ones milliseconds.
constexpr int64_t kLargestSecondsTime = 100'000'000'000;
constexpr int kPriceAlpha = 220;

// Dark-theme colours by code 0..4; the light theme reads the palette instead.
constexpr std::array<QRgb, 5> kDarkSideColors{qRgb(59, 130, 246), qRgb(239, 68, 68), qRgb(255, 123, 123),
                                              qRgb(127, 176, 255), qRgb(144, 144, 144)};
constexpr QRgb kDarkTint = qRgb(248, 200, 80);

// The softer codes cross over: 2 goes with sell code 1 and 3 with buy code 0. aggressorText and
// displayText pair them the same way.
QColor lightSideColor(uint8_t side)
{
    const UiPalette& palette = uiPalette();
    switch (side) {
    case 0:
        return palette.positive;
    case 1:
        return palette.negative;
    case 2:
        return palette.negativeDim;
    case 3:
        return palette.positiveDim;
    default:
        return palette.textMuted;
    }
}

QColor sideColor(uint8_t side)
{
    if (isLightTheme())
        return lightSideColor(side);
    // Codes past the table are clamped to the last entry, the grey of an unknown side, so no byte
    // reads outside the array.
    return QColor(kDarkSideColors[std::min<size_t>(side, kDarkSideColors.size() - 1)]);
}

// Large and Huge prints stand out by a warm wash behind the whole row.
QVariant tierTint(double size)
{
    const PrintSizeTier tier = printSizeTier(size);
    // The tier's numeric order matters here. An empty QVariant leaves the view's own background.
    if (tier < PrintSizeTier::Large)
        return {};
    const bool huge = tier == PrintSizeTier::Huge;
    if (isLightTheme()) {
        QColor tint = uiPalette().accentPressed;
        tint.setAlpha(huge ? 64 : 30);
        return tint;
    }
    QColor tint(kDarkTint);
    // A QColor made from a QRgb is opaque, so the alpha is set afterwards: 60 of 255 is about 24
    // %, 26 about 10 %.
    tint.setAlpha(huge ? 60 : 26);
    return tint;
}

// 1'700'000'000 is taken as seconds and becomes 1'700'000'000'000, while that larger value passes
// unchanged. The largest seconds value times 1000 is 10^14, far inside int64_t.
int64_t printTimeMs(int64_t time)
{
    if (time > kLargestSecondsTime)
        return time;
    // Saturates instead of overflowing on a nonsense negative time.
    return std::max(time, std::numeric_limits<int64_t>::min() / 1000) * 1000;
}

QVariant alignmentOf(int column)
{
    const bool numeric = column == TimeSalesModel::PriceColumn || column == TimeSalesModel::SizeColumn;
    return QVariant::fromValue(Qt::Alignment((numeric ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
}

QVariant foregroundOf(const TimeSalesPrint& print, int column)
{
    // Only the side and price columns are coloured; the others return an empty QVariant and keep
    // the view's text colour.
    if (column == TimeSalesModel::SideColumn)
        return sideColor(print.side);
    if (column != TimeSalesModel::PriceColumn)
        return {};
    QColor color = sideColor(print.side);
    color.setAlpha(kPriceAlpha);
    return color;
}

QVariant boldSizeFont(const TimeSalesPrint& print, int column)
{
    if (column != TimeSalesModel::SizeColumn || print.size < kLargeSize)
        return {};
    QFont font;
    font.setWeight(QFont::Bold);
    return font;
}

} // namespace

PrintSizeTier printSizeTier(double size)
{
    // Tested from the top down with inclusive lower bounds: 100 is Huge, 25 Large, 24.9 Medium, 5
    // Medium and 4.9 Small.
    if (size >= 100.0)
        return PrintSizeTier::Huge;
    if (size >= kLargeSize)
        return PrintSizeTier::Large;
    if (size >= 5.0)
        return PrintSizeTier::Medium;
    return PrintSizeTier::Small;
}

TapeAggressor aggressorFromRaw(uint8_t raw)
{
    // Raw 2 and 3 become Unknown too, although the table has colours for these codes.
    if (raw == 0)
        return TapeAggressor::Buy;
    if (raw == 1)
        return TapeAggressor::Sell;
    return TapeAggressor::Unknown;
}

QString aggressorText(uint8_t side)
{
    // Returns the untranslated words; displayText translates them for the view.
    switch (side) {
    case 0:
    case 3:
        return QString::fromLatin1(kLiftText);
    case 1:
    case 2:
        return QString::fromLatin1(kHitText);
    default:
        // An aggressor nobody knows is never shown as a buy or a sell.
        return QStringLiteral("\u2014");
    }
}

TimeSalesModel::TimeSalesModel(int maxRows, QObject* parent)
    : QAbstractTableModel(parent), maxRows_(maxRows > 0 ? maxRows : kDefaultMaxRows), flushTimer_(this)
{
    flushTimer_.setSingleShot(true);
    flushTimer_.setInterval(kFlushDelayMs);
    connect(&flushTimer_, &QTimer::timeout, this, &TimeSalesModel::flushPending);
}

void TimeSalesModel::addPrint(const QString& symbol, double price, double size, TapeAggressor side)
{
    // Stamped on arrival, so the wait in the queue does not shift the shown time.
    pending_.push_front(TimeSalesPrint{depthClockMs(), symbol, price, size, static_cast<uint8_t>(side)});
    // A queued print beyond the cap would be trimmed at the flush anyway: a burst never
    // makes the view insert rows only to remove them again.
    if (pending_.size() > static_cast<size_t>(maxRows_))
        pending_.pop_back();
    // A running timer is not restarted, or a steady stream could put the flush off forever. Prints
    // at 0, 10 and 40 ms all appear at about 50 ms.
    if (flushScheduled_)
        return;
    flushScheduled_ = true;
    flushTimer_.start();
}

void TimeSalesModel::flushPending()
{
    flushScheduled_ = false;
    if (pending_.empty())
        return;
    const int inserted = static_cast<int>(pending_.size());
    // With a cap of 1000, 990 rows and 30 queued prints, rows 0 to 29 are inserted, then rows 1000
    // to 1019 removed. The insert must be closed before the removal is announced.
    beginInsertRows({}, 0, inserted - 1);
    rows_.insert(rows_.begin(), std::make_move_iterator(pending_.begin()), std::make_move_iterator(pending_.end()));
    endInsertRows();
    pending_.clear();

    const int count = static_cast<int>(rows_.size());
    if (count <= maxRows_)
        return;
    beginRemoveRows({}, maxRows_, count - 1);
    rows_.erase(rows_.begin() + maxRows_, rows_.end());
    endRemoveRows();
}

void TimeSalesModel::setWorkspace(const TimeSalesV2Result& result)
{
    beginResetModel();
    rows_.clear();
    // Queued live prints go as well, or the next flush would put them on top of the new tape.
    pending_.clear();
    const QString symbol = result.symbol ? QString::fromUtf8(result.symbol) : QString();
    // Only the last maxRows prints would survive the cap, so the older ones are skipped.
    const uint64_t count = result.prints ? result.print_count : 0;
    // With 1500 prints and a cap of 1000, reading starts at index 500. A null array counts as no
    // prints and leaves the tape empty.
    const uint64_t first = count > uint64_t(maxRows_) ? count - uint64_t(maxRows_) : 0;
    for (uint64_t i = first; i < count; ++i) {
        const TimeSalesV2Print& in = result.prints[i];
        // Each print is pushed to the front, so the last one in the array ends up in row 0.
        rows_.push_front(TimeSalesPrint{printTimeMs(in.ts), symbol, in.price, static_cast<double>(in.size),
                                        static_cast<uint8_t>(aggressorFromRaw(in.side))});
    }
    endResetModel();
}

void TimeSalesModel::clear()
{
    beginResetModel();
    rows_.clear();
    // A scheduled flush stays scheduled; it finds an empty queue and only lowers flushScheduled_,
    // unless new prints have joined it.
    pending_.clear();
    endResetModel();
}

int TimeSalesModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children, so a valid parent counts none.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TimeSalesModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

Qt::ItemFlags TimeSalesModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}

QVariant TimeSalesModel::data(const QModelIndex& index, int role) const
{
    // print() indexes without a bounds check, so a stale row must be stopped here.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const TimeSalesPrint& row = print(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        return displayText(row, column);
    case Qt::FontRole:
        return boldSizeFont(row, column);
    case Qt::TextAlignmentRole:
        return alignmentOf(column);
    case Qt::BackgroundRole:
        return tierTint(row.size);
    case Qt::ForegroundRole:
        return foregroundOf(row, column);
    // These three roles give the stored values, without rounding or translation.
    case SideRole:
        return int(row.side);
    case PriceRole:
        return row.price;
    case SizeRole:
        return row.size;
    default:
        return {};
    }
}

QVariant TimeSalesModel::displayText(const TimeSalesPrint& print, int column) const
{
    switch (column) {
    case TimeColumn:
        // The stored time is UTC and is moved to the display zone only here.
        return toDisplayTime(QDateTime::fromMSecsSinceEpoch(print.timeMs, Qt::UTC))
            .toString(QStringLiteral("HH:mm:ss.zzz"));
    case SymbolColumn:
        return print.symbol;
    case PriceColumn:
        return formatPriceForSymbol(print.price, print.symbol);
    case SizeColumn:
        return formatCompactNumber(print.size);
    case SideColumn:
        switch (print.side) {
        case 0:
        case 3:
            return translate(QString::fromLatin1(kLiftText));
        case 1:
        case 2:
            return translate(QString::fromLatin1(kHitText));
        default:
            return aggressorText(print.side);
        }
    default:
        return {};
    }
}

QVariant TimeSalesModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    switch (section) {
    case TimeColumn:
        return translate(QStringLiteral("Time (%1)")).arg(displayZoneName());
    case SymbolColumn:
        return translate(QStringLiteral("Symbol"));
    case PriceColumn:
        return translate(QStringLiteral("Price"));
    case SizeColumn:
        return translate(QStringLiteral("Size"));
    case SideColumn:
        return translate(QStringLiteral("Side"));
    default:
        return {};
    }
}

} // namespace veltrane
