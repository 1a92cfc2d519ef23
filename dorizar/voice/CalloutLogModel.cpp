/*
 * Answers a table view's questions about the call-out log straight from the CalloutLog singleton.
 * entryIndexForRow turns a view row into a log position, and data() goes through it before it
 * reads an entry, so a row the log does not have gives an empty value. No row signals are sent
 * from here: the view learns of a new line when reload() resets the model.
 */
#include "voice/CalloutLogModel.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/CalloutLog.h"

#include <QColor>
#include <QDateTime>
#include <QTimeZone>

#include <cmath>

namespace veltrane {
namespace {

const QTimeZone& calloutNewYorkZone()
{
    static const QTimeZone zone(QByteArrayLiteral("America/New_York"));
    return zone;
}

} // namespace

// With three entries, row 0 gives position 2, row 2 gives position 0, and row 3 gives -1.
int CalloutLogModel::entryIndexForRow(int row)
{
    const int count = CalloutLog::instance().count();
    return row >= 0 && row < count ? count - 1 - row : -1;
}

QString CalloutLogModel::priceText(double price)
{
    // The negated comparison also turns NaN away; infinity passes it and is caught by isfinite.
    if (!(price > 0.0) || !std::isfinite(price))
        return QString();
    // The decimals are chosen before rounding, so 9.99996 shows as "10.0000" while 12.5 shows as
    // "12.50".
    return QString::number(price, 'f', price < 10.0 ? 4 : 2);
}

int CalloutLogModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and a cell has no child rows.
    return parent.isValid() ? 0 : CalloutLog::instance().count();
}

int CalloutLogModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 4;
}

QVariant CalloutLogModel::data(const QModelIndex& index, int role) const
{
    const int at = entryIndexForRow(index.row());
    if (!index.isValid() || at < 0)
        return {};
    const CalloutLog::Entry& entry = CalloutLog::instance().entry(at);
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
        switch (column) {
        case 0:
            return QDateTime::fromMSecsSinceEpoch(entry.atMs, calloutNewYorkZone()).toString(QStringLiteral("HH:mm:ss"));
        case 1: return entry.symbol;
        case 2: return priceText(entry.price);
        case 3: return entry.text;
        default: return {};
        }
    case Qt::ToolTipRole:
        return column == 3 ? QVariant(entry.text) : QVariant();
    case Qt::TextAlignmentRole:
        return int((column == 2 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
    case Qt::ForegroundRole: {
        // Read at each call so a theme switch shows at once.
        const UiPalette& palette = uiPalette();
        if (column != 3)
            return palette.textDim;
        return entry.lane == QLatin1String("session") ? palette.textMuted : palette.textPrimary;
    }
    default:
        return {};
    }
}

QVariant CalloutLogModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case 0: return translate(QStringLiteral("Time ET"));
    case 1: return translate(QStringLiteral("Sym"));
    case 2: return translate(QStringLiteral("Price"));
    case 3: return translateKeyed(QStringLiteral("Call"), QStringLiteral("CALL-OUT LINE"));
    default: return {};
    }
}

} // namespace veltrane
