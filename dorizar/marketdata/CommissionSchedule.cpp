/*
 * Reads the schedule text line by line into a table of rates, then prices a fill from the broker's
 * fee or from that table.
 */
#include "marketdata/CommissionSchedule.h"

#include "marketdata/Symbols.h"

#include <QStringView>

#include <cmath>
#include <optional>
#include <utility>

namespace veltrane {

namespace {

struct ScheduleEntry {
    QString root;
    double rate = 0.0;
};

// "=" wins over ":" wherever each sits, so "ES: 2=3" splits at the "=".
qsizetype separatorIndex(QStringView line)
{
    const qsizetype equals = line.indexOf(u'=');
    return equals >= 0 ? equals : line.indexOf(u':');
}

std::optional<ScheduleEntry> readEntry(QStringView line)
{
    // The comment goes first, so a "=" or ":" inside it cannot be taken for the separator.
    const qsizetype comment = line.indexOf(u'#');
    if (comment >= 0)
        line = line.left(comment);
    line = line.trimmed();
    const qsizetype separator = separatorIndex(line);
    // Covers both a line without a separator and one that starts with it, which has no root.
    if (separator <= 0)
        return std::nullopt;
    QString root = line.left(separator).trimmed().toString().toUpper();
    if (root.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double rate = line.mid(separator + 1).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate) || rate < 0.0)
        return std::nullopt;
    return ScheduleEntry{std::move(root), rate};
}

} // namespace

CommissionSchedule parseCommissionSchedule(const QString& text)
{
    CommissionSchedule schedule;
    for (const QStringView line : QStringView(text).split(u'\n', Qt::SkipEmptyParts)) {
        if (std::optional<ScheduleEntry> entry = readEntry(line))
            schedule.insert(std::move(entry->root), entry->rate);
    }
    return schedule;
}

FillCommission commissionForFill(const QString& symbol, int quantity, bool reported, double reportedFee,
                                 const CommissionSchedule& schedule)
{
    if (quantity <= 0)
        return {};
    // A reported fee that is not finite falls through to the estimate.
    if (reported && std::isfinite(reportedFee))
        return {std::abs(reportedFee), CommissionSource::Reported};
    // Schedule keys are upper case, and the lookup is case-sensitive. With a rate of 2.25, a fill
    // of 4 comes to 9.00, Estimated.
    const auto rate = schedule.constFind(stripFuturesMonthCode(symbol));
    if (rate == schedule.cend())
        return {};
    return {quantity * rate.value(), CommissionSource::Estimated};
}

} // namespace veltrane
