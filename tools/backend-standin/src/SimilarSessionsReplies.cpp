/*
 * Produces a repeatable answer to a similar-sessions request by drawing random moves instead of
 * searching a tape. The request is validated and its time cut to the minute, which together with
 * the seed and symbol starts a single generator. Matches are drawn first, then the baseline, and
 * the statistics and the path are computed from those draws. The order of the draws is therefore
 * part of the answer: adding, removing or moving one changes everything drawn after it.
 */
#include "SimilarSessionsReplies.h"

#include "TapeRandom.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QDateTime>

#include <algorithm>
#include <vector>

namespace veltrane::standin {

namespace {

constexpr qint64 kSimilarDayS = 86'400;

// The match is exact and case-sensitive; the caller has already trimmed and upper-cased the
// symbol.
bool similarRecorded(const QString& symbol)
{
    static const QStringList recorded = {QStringLiteral("ES"),  QStringLiteral("NQ"),  QStringLiteral("RTY"),
                                         QStringLiteral("YM"),  QStringLiteral("MES"), QStringLiteral("MNQ"),
                                         QStringLiteral("M2K"), QStringLiteral("MYM")};
    return recorded.contains(symbol);
}

// Interpolates linearly between the two nearest ranks. For four values and p = 0.25, the position
// is 0.75, so the result lies three quarters of the way from the first to the second. The vector
// is taken by value because it is sorted here, while the caller's stays in draw order.
double similarPercentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const double at = p * double(values.size() - 1);
    const auto low = size_t(at);
    // Keeps the upper rank inside the vector for p = 1 or a single value.
    const size_t high = std::min(low + 1, values.size() - 1);
    return values[low] + (values[high] - values[low]) * (at - double(low));
}

// "up" is a fraction from 0 to 1 that counts only moves above zero; a flat move is not up. With no
// moves, every figure is 0.
QJsonObject similarStats(const std::vector<double>& moves)
{
    const auto up = std::count_if(moves.begin(), moves.end(), [](double v) { return v > 0; });
    return {{"n", int(moves.size())},
            {"up", moves.empty() ? 0.0 : double(up) / double(moves.size())},
            {"p25", similarPercentile(moves, 0.25)},
            {"p50", similarPercentile(moves, 0.5)},
            {"p75", similarPercentile(moves, 0.75)}};
}

}  // namespace

HttpReply similarSessionsReply(const HttpRequest& request, uint32_t seed, qint64 nowMs)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (!similarRecorded(symbol))
        return HttpReply::error(400, QStringLiteral("no recorded tape for this symbol"));
    bool ok = false;
    const qint64 t = request.queryItem(QStringLiteral("t")).toLongLong(&ok);
    if (!ok || t <= 0)
        return HttpReply::error(400, QStringLiteral("\"t\" must be seconds"));
    // Unlike "t", a missing or unreadable "k" or "n" is not an error but takes its default, and a
    // readable one is clamped. "k" is only echoed in the reply, while "n" sets the number of
    // matches.
    bool kOk = false;
    bool nOk = false;
    const int kAsked = request.queryItem(QStringLiteral("k")).toInt(&kOk);
    const int nAsked = request.queryItem(QStringLiteral("n")).toInt(&nOk);
    const int k = kOk ? std::clamp(kAsked, 5, 120) : 30;
    const int n = nOk ? std::clamp(nAsked, 1, 100) : 25;
    // The start of the last complete minute: at 630 s the current minute began at 600, so the edge
    // is 540 and a "t" of 541 is refused.
    const qint64 edge = nowMs / 1000 / 60 * 60 - 60;
    if (t > edge)
        return HttpReply::json(422, {{"reason", "past_tape_edge"}, {"asOf", double(edge)}});

    const qint64 minute = t / 60 * 60;
    // The stand-in's own draws, seeded by its seed, the symbol and the minute: qHash is
    // salted per process and the standard distributions differ between libraries.
    TapeRandom random(tapeSeed(seed, symbol, uint64_t(minute / 60)));
    const auto move = [&random] { return 6.0 * random.normal(); };
    const auto shift = [&random] { return int(random.below(91)) - 45; };
    QJsonArray matches;
    std::vector<double> fwd15, fwd60, best60, worst60;
    for (int i = 0; i < n; ++i) {
        const double f15 = move();
        const double f60 = f15 + move();
        // The best move is never below 0, the worst never above it, and both enclose the two
        // forward moves. With f15 = 3, f60 = -2 and a draw of 4, best is 3 + 2 = 5.
        const double best = std::max({f15, f60, 0.0}) + std::abs(move()) / 2;
        const double worst = std::min({f15, f60, 0.0}) - std::abs(move()) / 2;
        fwd15.push_back(f15);
        fwd60.push_back(f60);
        best60.push_back(best);
        worst60.push_back(worst);
        // Each match lies one more day back, moved by some minutes around the same time of day.
        // Scores fall by 0.01 per match, so the list is already ranked.
        matches.append(QJsonObject{{"t", double(minute - (i + 1) * kSimilarDayS + 60 * shift())},
                                   {"score", 0.95 - 0.01 * i},
                                   {"fwd15", f15},
                                   {"fwd60", f60},
                                   {"best60", best},
                                   {"worst60", worst}});
    }
    std::vector<double> base15, base60;
    for (int i = 0; i < 250; ++i) {
        base15.push_back(move());
        base60.push_back(base15.back() + move());
    }
    // The path scales each match's 60-minute move evenly over the hour: a move of 8 stands at 4
    // after 30 minutes. Its last point thus agrees with the "fwd60" percentiles.
    QJsonArray path;
    for (int m = 1; m <= 60; ++m) {
        std::vector<double> at;
        for (size_t i = 0; i < fwd60.size(); ++i)
            at.push_back(fwd60[i] * m / 60.0);
        path.append(QJsonObject{{"p25", similarPercentile(at, 0.25)},
                                {"p50", similarPercentile(at, 0.5)},
                                {"p75", similarPercentile(at, 0.75)}});
    }
    const QDate last = QDateTime::fromSecsSinceEpoch(minute, Qt::UTC).date().addDays(-1);
    return HttpReply::json(
        200, {{"symbol", symbol},
              {"asOf", double(minute)},
              {"k", k},
              {"query", QJsonObject{{"close", 5000.0 + double(minute % 1000) / 4}}},
              {"coverage", QJsonObject{{"sessions", 250},
                                       {"first", last.addDays(-364).toString(Qt::ISODate)},
                                       {"last", last.toString(Qt::ISODate)}}},
              {"matches", matches},
              {"stats", QJsonObject{{"fwd15", similarStats(fwd15)},
                                    {"fwd60", similarStats(fwd60)},
                                    {"best60", similarStats(best60)},
                                    {"worst60", similarStats(worst60)}}},
              {"baseline", QJsonObject{{"fwd15", similarStats(base15)}, {"fwd60", similarStats(base60)}}},
              {"path", path}});
}

}  // namespace veltrane::standin
