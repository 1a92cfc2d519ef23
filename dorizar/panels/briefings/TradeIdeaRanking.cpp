// The ranking of the Ideas panel: four producers, one scored list, the ten best kept.
#include "panels/briefings/TradeIdeaWindow.h"

#include "panels/briefings/EarningsReportTime.h"

#include "engine/EngineError.h"
#include "engine/EngineHandle.h"
#include "panels/quant/AlignedBars.h"
#include "ui/Fnv1a64.h"
#include "ui/Translate.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr size_t kRankedIdeas = 10;
constexpr size_t kEarningsCandidates = 5;
constexpr uint64_t kSpreadDays = 100;
// A pair with fewer shared closes than this yields no idea, which also keeps the divisions by n
// away from zero.
constexpr size_t kMinSpreadDays = 20;
constexpr size_t kIdeaMacroPoints = 20;
const QString kIdeaBadJson = QStringLiteral("bad json");

struct IdeaPair {
    const char* first;
    const char* second;
};

constexpr IdeaPair kIdeaPairs[] = {{"ES", "NQ"}, {"GC", "SI"}, {"CL", "BZ"}, {"BTC", "ETH"}, {"EUR", "GBP"}, {"ZN", "ZB"}};

// Only a count that is there and reads exactly 0 is today: a missing or odd value is no date.
bool reportsToday(const QJsonValue& days)
{
    return days.isDouble() && days.toDouble() == 0.0;
}

} // namespace

// There is no default case, so a compiler with switch warnings on can point out a new kind that
// lacks a name. A value outside the enum gives a null string.
QString tradeIdeaKindName(TradeIdeaKind kind)
{
    switch (kind) {
    case TradeIdeaKind::StatArb: return QStringLiteral("Stat-Arb");
    case TradeIdeaKind::Gapper: return QStringLiteral("Gapper");
    case TradeIdeaKind::Earnings: return QStringLiteral("Earnings");
    case TradeIdeaKind::Macro: return QStringLiteral("Macro");
    }
    return {};
}

// Rebuilds the whole list on each call. Stat-arb and macro ideas are computed afresh from engine
// bars, while gappers and earnings come from the lists their last answers left, so one source can
// update without losing the other. Without an engine the list ends up empty, but those two stored
// lists survive for a later call.
void TradeIdeaWindow::rankIdeas()
{
    ideas.clear();
    if (!engine_)
        return;
    addStatArbIdeas();
    ideas.insert(ideas.end(), gapperIdeas.begin(), gapperIdeas.end());
    ideas.insert(ideas.end(), earningsIdeas.begin(), earningsIdeas.end());
    addMacroIdea();
    // Scores from different producers compete directly, so changing one formula shifts the balance
    // between kinds. std::sort is not stable: ideas with equal scores may come out in either
    // order, and a tie at the cut decides arbitrarily which one stays.
    std::sort(ideas.begin(), ideas.end(), [](const TradeIdea& a, const TradeIdea& b) { return a.score > b.score; });
    if (ideas.size() > kRankedIdeas)
        ideas.resize(kRankedIdeas);
}

// Flattens the pair table in order, ES, NQ, GC, SI and so on, so a pair added to the table appears
// here too.
QStringList TradeIdeaWindow::pairSymbols()
{
    QStringList symbols;
    for (const IdeaPair& pair : kIdeaPairs)
        symbols << QString::fromLatin1(pair.first) << QString::fromLatin1(pair.second);
    return symbols;
}

// Scores how far each pair's latest spread, the plain difference of the two closes, lies from its
// own mean in standard deviations. A pair that lacks closes, shares too few days or has a flat
// spread is skipped without affecting the others.
void TradeIdeaWindow::addStatArbIdeas()
{
    for (const IdeaPair& pair : kIdeaPairs) {
        const QString first = QString::fromLatin1(pair.first);
        const QString second = QString::fromLatin1(pair.second);
        const std::optional<std::vector<TimedClose>> a = recentTimedCloses(*engine_, first);
        const std::optional<std::vector<TimedClose>> b = recentTimedCloses(*engine_, second);
        if (!a || !b)
            continue;
        const AlignedBars aligned = alignBarsByDay(*a, *b);
        // Closes have to be matched by day before they are subtracted; a pair with too little
        // overlap would give a spread built on a thin sample.
        if (sharedBarRatio(aligned) < minSharedBarRatio)
            continue;
        const AlignedBars recent = alignedCloses(aligned, kSpreadDays);
        const size_t n = recent.closesA.size();
        if (n < kMinSpreadDays)
            continue;
        double sum = 0.0;
        for (size_t i = 0; i < n; ++i)
            sum += recent.closesA[i] - recent.closesB[i];
        const double mean = sum / double(n);
        double squares = 0.0;
        for (size_t i = 0; i < n; ++i) {
            const double d = recent.closesA[i] - recent.closesB[i] - mean;
            squares += d * d;
        }
        // Population deviation, dividing by n; the latest spread is part of both the mean and the
        // deviation.
        const double deviation = std::sqrt(squares / double(n));
        // A constant spread has a deviation of about zero, and dividing by it would give an
        // infinite or meaningless z.
        if (deviation < 1e-9)
            continue;
        // With a mean of 10, a deviation of 2 and a latest spread of 15, z is 2.5: a SHORT spread
        // idea scoring 20 * 2.5 + 40 = 90. The lowest score that passes is 80, at |z| = 2, and the
        // cap of 100 is reached at 3.
        const double z = (recent.closesA[n - 1] - recent.closesB[n - 1] - mean) / deviation;
        if (std::abs(z) < 2.0)
            continue;
        ideas.push_back({QStringLiteral("%1/%2").arg(first, second), TradeIdeaKind::StatArb,
                         QString::asprintf("z = %+.2f", z) + QChar(0x03c3),
                         z > 0 ? QStringLiteral("SHORT spread") : QStringLiteral("LONG spread"),
                         QStringLiteral("mean-reversion"), std::min(20.0 * std::abs(z) + 40.0, 100.0)});
    }
}

void TradeIdeaWindow::addMacroIdea()
{
    std::vector<EngineBar> bars;
    // An engine error costs only the macro idea; the ideas already gathered are still ranked.
    try {
        bars = engine_->getDecimatedBars(kIdeaMacroPoints, fnv1a64(QStringLiteral("VIX")));
    } catch (const EngineError&) {
        return;
    }
    // Compares the last close with the first. From 20 to 22 is +10%, scoring 5 * 10 + 40 = 90, and
    // the cap is reached at 12%. Fewer than two bars count as no change and fall under the 5%
    // threshold.
    const double change = bars.size() >= 2 ? (bars.back().close / bars.front().close - 1.0) * 100.0 : 0.0;
    // A first close of zero makes the change infinite or NaN, and NaN would slip past the size
    // test alone.
    if (!std::isfinite(change) || std::abs(change) < 5.0)
        return;
    ideas.push_back({QStringLiteral("VIX"), TradeIdeaKind::Macro, translate(QStringLiteral("vol regime %1%")).arg(QString::asprintf("%+.1f", change)),
                     change > 0 ? QStringLiteral("HEDGE / SHORT-EQ") : QStringLiteral("LONG-EQ"),
                     QStringLiteral("regime shift"), std::min(5.0 * std::abs(change) + 40.0, 100.0)});
}

void TradeIdeaWindow::onGappersFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        gapperError = kIdeaBadJson;
        markContentDirty();
        return;
    }
    gapperError.clear();
    const QJsonArray rows = document.object().value(QLatin1String("rows")).toArray();
    // An empty list clears the error but leaves the previous gappers in place. A list whose rows
    // all fail the tests below does replace them, with nothing.
    if (rows.isEmpty())
        return;
    std::vector<TradeIdea> candidates;
    for (const QJsonValue& value : rows) {
        const QJsonObject row = value.toObject();
        // The field is a fraction: 0.045 becomes 4.5%, scoring 8 * 4.5 + 30 = 66. The cap is
        // reached at 8.75%, and a missing field reads as 0 and is dropped.
        const double gap = row.value(QLatin1String("gap_pct")).toDouble() * 100.0;
        if (std::abs(gap) < 3.0)
            continue;
        const QString symbol = row.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;
        candidates.push_back({symbol, TradeIdeaKind::Gapper, translate(QStringLiteral("gap %1%")).arg(QString::asprintf("%+.2f", gap)),
                              gap > 0 ? QStringLiteral("LONG break") : QStringLiteral("SHORT failure"),
                              QStringLiteral("intraday"), std::min(8.0 * std::abs(gap) + 30.0, 100.0)});
    }
    // Must be stored before rankIdeas(), which reads the member.
    gapperIdeas = std::move(candidates);
    rankIdeas();
    markContentDirty();
}

void TradeIdeaWindow::onEarningsFetched(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // A bad answer sets only the error; earlier earnings ideas stay in the ranking.
    if (!document.isObject()) {
        earningsError = kIdeaBadJson;
        markContentDirty();
        return;
    }
    earningsError.clear();
    const QJsonArray entries = document.object().value(QLatin1String("entries")).toArray();
    if (entries.isEmpty())
        return;
    std::vector<TradeIdea> candidates;
    for (const QJsonValue& value : entries) {
        const QJsonObject entry = value.toObject();
        if (!reportsToday(entry.value(QLatin1String("days_to_report"))))
            continue;
        const QString symbol = entry.value(QLatin1String("symbol")).toString();
        if (symbol.isEmpty())
            continue;
        const QJsonValue implied = entry.value(QLatin1String("implied_move"));
        // An implied move of 0.08 scores 200 * 0.08 + 60 = 76. Null gives the base 60, and so does
        // a missing field, which reads as 0. The cap of 95 keeps earnings below any other kind
        // that has reached 100.
        const double score = implied.isNull() ? 60.0 : std::min(200.0 * std::abs(implied.toDouble()) + 60.0, 95.0);
        candidates.push_back({symbol, TradeIdeaKind::Earnings,
                              translate(QStringLiteral("reports today %1")).arg(earningsReportTimeCode(entry.value(QLatin1String("time_of_day")).toString(), QStringLiteral("TBD"))),
                              QStringLiteral("STRADDLE / WATCH"), QStringLiteral("post-earnings"), score});
        // Keeps the first five that qualify in the order of the answer, not the five with the
        // highest scores.
        if (candidates.size() >= kEarningsCandidates)
            break;
    }
    earningsIdeas = std::move(candidates);
    rankIdeas();
    markContentDirty();
}

} // namespace veltrane
