/*
 * Gathers market conditions around a journal trade into JSON, at two moments with different
 * contents. The entry path loads the trade by id, filters by account, builds a snapshot with book,
 * calendar and gamma data, and writes it to the trade store. The other path returns a broader
 * record to its caller without storing it: trade figures, walls and basket flows first, then
 * levels looked up for the trade's and the chart's symbols. Both read the shell's cached state,
 * and a section with no usable data is left out, so readers must treat those keys as optional.
 */
#include "shell/MainShellWindow.h"

#include "charts/ChartCanvasV3.h"
#include "journal/LevelObject.h"
#include "journal/LevelsStore.h"
#include "journal/TradeStore.h"
#include "marketdata/MarketRoot.h"
#include "panels/framework/EconCalendarModel.h"
#include "panels/framework/EconCalendarWindow.h"
#include "shell/FlowLegsJson.h"
#include "shell/ShellBasketState.h"
#include "shell/ShellChartHelpers.h"
#include "shell/ShellContextParts.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellMarketDockState.h"
#include "shell/ShellPrintState.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>
#include <optional>

namespace veltrane {

namespace {

// A top of book older than this says nothing about the entry.
constexpr qint64 kEntryBookFreshMs = 30000;
// A gamma summary older than this says nothing about the entry.
constexpr double kEntryGammaFreshMin = 15.0;

// Zero counts as long; only a negative direction is short.
QString tradeContextDirection(const JournalTrade& trade)
{
    return trade.direction < 0 ? QStringLiteral("short") : QStringLiteral("long");
}

QJsonObject chartContextJson(const ChartCanvasV3& chart)
{
    return QJsonObject{{"symbol", chart.symbol()}, {"timeframe", chart.parts().identity.timeframe}};
}

// Drill and replay trades and trades without an account keep no market context.
bool isContextAccount(const QString& account)
{
    // Trimming affects the test only. " sim " is excluded and so is any name containing "replay",
    // while "SIM101" passes because SIM must match the whole name.
    const QString trimmed = account.trimmed();
    return !trimmed.isEmpty() && trimmed.compare(QLatin1String("SIM"), Qt::CaseInsensitive) != 0 &&
           !trimmed.contains(QLatin1String("REPLAY"), Qt::CaseInsensitive);
}

// Minutes since the summary's stamp; none for no stamp, an unreadable one or one in the future.
std::optional<double> gammaSummaryAgeMin(const QString& updatedAt, qint64 nowMs)
{
    if (updatedAt.isEmpty())
        return std::nullopt;
    // The form with milliseconds is tried first, then plain ISO. Qt reads a stamp without a zone
    // offset as local time, which would shift the computed age.
    QDateTime stamp = QDateTime::fromString(updatedAt, Qt::ISODateWithMs);
    if (!stamp.isValid())
        stamp = QDateTime::fromString(updatedAt, Qt::ISODate);
    if (!stamp.isValid())
        return std::nullopt;
    const qint64 ageMs = nowMs - stamp.toMSecsSinceEpoch();
    // A future stamp gives no age rather than a negative one, which would otherwise pass the
    // caller's upper limit as fresh.
    if (ageMs < 0)
        return std::nullopt;
    // Fractions are kept: 90000 ms gives 1.5 minutes.
    return double(ageMs) / 60000.0;
}

} // namespace

QJsonObject tradeContextWithoutLevels(MainShellWindow* win, const JournalTrade& trade)
{
    // The 64-bit times are stored as doubles, which hold present-day epoch milliseconds exactly.
    QJsonObject ctx{{"v", 2},
                    {"capturedMs", contextNowMs(win)},
                    {"symbol", trade.symbol},
                    {"account", trade.account},
                    {"direction", tradeContextDirection(trade)},
                    {"qty", trade.qtyMax},
                    {"netPnl", trade.netPnl},
                    {"openMs", double(trade.openMs)},
                    {"closeMs", double(trade.closeMs)}};
    if (win->chartCanvas)
        ctx.insert(QStringLiteral("chart"), chartContextJson(*win->chartCanvas));

    // The gamma cache is keyed by this canonical root, not by the traded symbol; an empty root
    // skips the lookup and so the walls.
    const QString root = canonicalMarketSymbol(trade.symbol);
    const QList<DorizarGexLevel> gex =
        root.isEmpty() ? QList<DorizarGexLevel>{} : win->gammaState->gexLevelCache.value(root);
    if (!gex.isEmpty()) {
        // The wall's type is saved as its enum number, so renumbering DorizarGexLevel's types
        // would change the meaning of records already written.
        QJsonArray walls;
        for (const DorizarGexLevel& level : gex)
            walls.append(QJsonObject{{"label", level.label}, {"price", level.price}, {"kind", int(level.type)}});
        ctx.insert(QStringLiteral("gex"), QJsonObject{{"symbol", root}, {"walls", walls}});
    }
    if (win->basketState->mag7Tracker && win->basketState->mag7Tracker->hasPrints())
        ctx.insert(QStringLiteral("mag7"), flowLegsJson(*win->basketState->mag7Tracker));
    if (win->basketState->eurexTracker && win->basketState->eurexTracker->hasPrints())
        ctx.insert(QStringLiteral("eurex"), flowLegsJson(*win->basketState->eurexTracker));
    return ctx;
}

// The trade's symbol comes first, and the chart's is added only if it differs by more than case:
// "ESM6" with a chart on "esm6" gives one entry.
QStringList tradeContextLevelSymbols(const MainShellWindow* win, const JournalTrade& trade)
{
    const QString chartSymbol = win->chartCanvas ? win->chartCanvas->symbol() : QString();
    QStringList symbols{trade.symbol};
    if (!chartSymbol.isEmpty() && !symbols.contains(chartSymbol, Qt::CaseInsensitive))
        symbols.append(chartSymbol);
    return symbols;
}

void insertTradeContextLevels(QJsonObject& ctx, const QList<LevelObject>& levels)
{
    QJsonArray written;
    QSet<int64_t> ids;
    for (const LevelObject& level : levels) {
        // One level returned for both symbols is written once; unsaved ones never merge.
        if (level.id != 0 && ids.contains(level.id))
            continue;
        // An id of 0 is never remembered, which is why several unsaved levels can all be written.
        if (level.id != 0)
            ids.insert(level.id);
        QJsonObject entry{{"kind", level.kind}, {"price1", level.price1}};
        // A plain level has one price; other kinds also carry their second.
        if (level.kind != LevelObject::kPlainLevel)
            entry.insert(QStringLiteral("price2"), level.price2);
        if (!level.note.isEmpty())
            entry.insert(QStringLiteral("note"), level.note);
        written.append(entry);
    }
    if (!written.isEmpty())
        ctx.insert(QStringLiteral("levels"), written);
}

QJsonObject MainShellWindow::buildEntryContext(const JournalTrade& trade)
{
    // One clock reading serves the capture time, the ages and the countdown, so they agree with
    // each other.
    const qint64 now = contextNowMs(this);
    const double entryPx = averageFillPrice(trade.entryFills);
    QJsonObject ctx{{"capturedMs", now},
                    {"entryPx", entryPx},
                    {"direction", tradeContextDirection(trade)},
                    {"openMs", double(trade.openMs)}};
    const QString chartSymbol = chartCanvas ? chartCanvas->symbol() : QString();
    if (chartCanvas)
        ctx.insert(QStringLiteral("chart"), chartContextJson(*chartCanvas));

    // Lookups use upper-case symbols, so the depth summaries must be keyed in upper case to be
    // found. The trade's own symbol is tried before the chart's.
    QStringList candidates{trade.symbol.toUpper()};
    if (!chartSymbol.isEmpty() && !candidates.contains(chartSymbol.toUpper()))
        candidates.append(chartSymbol.toUpper());
    for (const QString& candidate : std::as_const(candidates)) {
        // Requiring a positive total keeps the division below from dividing by zero.
        const auto top = printState->depthTopSummaries.constFind(candidate);
        if (top == printState->depthTopSummaries.constEnd() || top->levels < 1 || top->bidTopN + top->askTopN <= 0)
            continue;
        // A book exactly 30000 ms old is still accepted. A stale one moves on to the next
        // candidate instead of ending the search.
        if (now - top->receivedMs > kEntryBookFreshMs)
            continue;
        // Runs from -1, all size on the ask, to 1, all on the bid, for non-negative sizes. It is
        // stored to three decimals, so 0.33333 becomes 0.333.
        const double imbalance = (top->bidTopN - top->askTopN) / (top->bidTopN + top->askTopN);
        ctx.insert(QStringLiteral("book"), QJsonObject{{"bidTopN", top->bidTopN},
                                                       {"askTopN", top->askTopN},
                                                       {"levels", top->levels},
                                                       {"imbalance", std::round(imbalance * 1000.0) / 1000.0},
                                                       {"ageMs", double(now - top->receivedMs)}});
        // The first usable book wins; without this the chart symbol's book would overwrite the
        // trade's.
        break;
    }

    if (marketDockState->econCalendarWindow) {
        const EconEvent* next = nullptr;
        qint64 nextMs = 0;
        for (const EconEvent& row : marketDockState->econCalendarWindow->model()->events()) {
            if (!row.time.isValid())
                continue;
            const qint64 at = row.time.toMSecsSinceEpoch();
            // Events at or before the capture time are passed over. The list need not be sorted,
            // and among events at the same time the first stays chosen.
            if (at > now && (!next || at < nextMs)) {
                next = &row;
                nextMs = at;
            }
        }
        if (next) {
            // Whole-number division drops the part minute: 90000 ms ahead gives 1, and less than a
            // minute gives 0.
            QJsonObject econ{{"tMinusMin", double((nextMs - now) / 60000)}, {"name", next->name}};
            if (!next->country.isEmpty())
                econ.insert(QStringLiteral("country"), next->country);
            econ.insert(QStringLiteral("importance"), next->importance);
            ctx.insert(QStringLiteral("econ"), econ);
        }
    }

    const QString root = canonicalMarketSymbol(trade.symbol);
    // Walls and gamma both need the root, so nothing further can be added.
    if (root.isEmpty())
        return ctx;
    const QList<DorizarGexLevel> levels = gammaState->gexLevelCache.value(root);
    if (!levels.isEmpty()) {
        QJsonArray walls;
        for (const DorizarGexLevel& level : levels)
            walls.append(QJsonObject{{"label", level.label}, {"price", level.price}});
        ctx.insert(QStringLiteral("gexWalls"), walls);
    }

    const auto feed = gammaState->gexFeedByRoot.constFind(root);
    // A root without a feed gets a default-built summary, so the same age test handles both cases.
    const GexSummary summary = feed == gammaState->gexFeedByRoot.constEnd() ? GexSummary{} : feed->summary;
    const std::optional<double> ageMin = gammaSummaryAgeMin(summary.updatedAt, now);
    // An age of exactly 15 minutes passes. Returning here keeps any walls already added, since
    // they are not subject to this age limit.
    if (!ageMin || *ageMin > kEntryGammaFreshMin)
        return ctx;
    QJsonObject gamma;
    const QString regime = summary.regime.toLower();
    // Other regime words are left out rather than stored as they came.
    if (regime == QLatin1String("positive") || regime == QLatin1String("negative"))
        gamma.insert(QStringLiteral("regime"), regime);
    // Zero is a real reading and is kept; a negative value is treated as absent.
    if (summary.zeroDtePct >= 0)
        gamma.insert(QStringLiteral("zeroDtePct"), summary.zeroDtePct);
    if (entryPx > 0) {
        std::optional<double> nearest;
        for (const DorizarGexLevel& level : levels) {
            // Only call and put walls with a positive price count. With an entry at 5000, a call
            // wall at 5050 and a put wall at 4970, the stored distance is 30, without a side.
            if ((level.type != DorizarGexLevel::CallWall && level.type != DorizarGexLevel::PutWall) || level.price <= 0)
                continue;
            const double distance = std::abs(entryPx - level.price);
            if (!nearest || distance < *nearest)
                nearest = distance;
        }
        if (nearest)
            gamma.insert(QStringLiteral("wallDistPts"), *nearest);
    }
    // The age is added last and only beside another value, so a gamma section never holds an age
    // alone.
    if (!gamma.isEmpty()) {
        gamma.insert(QStringLiteral("ageMin"), *ageMin);
        ctx.insert(QStringLiteral("gamma"), gamma);
    }
    return ctx;
}

void MainShellWindow::captureEntryContext(qint64 tradeId, const QStringList& vitalsLines)
{
    JournalTrade trade;
    // An unknown trade id ends the capture with nothing written, and so does an account that keeps
    // no context.
    if (!TradeStore::instance().tradeById(tradeId, trade))
        return;
    if (!isContextAccount(trade.account))
        return;
    QJsonObject ctx = buildEntryContext(trade);
    if (!vitalsLines.isEmpty())
        ctx.insert(QStringLiteral("vitals"), QJsonArray::fromStringList(vitalsLines));
    TradeStore::instance().setOpenTripEntryJson(
        tradeId, QString::fromUtf8(QJsonDocument(ctx).toJson(QJsonDocument::Compact)));
}

// Applies no account filter of its own, unlike the entry capture.
QJsonObject MainShellWindow::captureTradeContext(const JournalTrade& trade)
{
    QJsonObject ctx = tradeContextWithoutLevels(this, trade);
    QList<LevelObject> levels;
    // Levels of both symbols are pooled before writing, because duplicates can only be dropped
    // when seen in one list.
    for (const QString& symbol : tradeContextLevelSymbols(this, trade))
        levels += LevelsStore::instance().forSymbol(symbol);
    insertTradeContextLevels(ctx, levels);
    return ctx;
}

} // namespace veltrane
