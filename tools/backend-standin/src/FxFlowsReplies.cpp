#include "FxFlowsReplies.h"

#include "ExchangeDays.h"
#include "GammaOptionsReplies.h"
#include "Instrument.h"
#include "Market.h"
#include "MarketState.h"
#include "PanelReplies.h"
#include "SeriesDocument.h"
#include "TapeRandom.h"

#include <QDate>
#include <QDateTime>
#include <QJsonArray>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace veltrane::standin {

namespace {

constexpr char kEcbSub[] = "ECB reference rate · daily";
constexpr char kBisSub[] = "BIS broad index · monthly";

// Each fixing is the cross of the market's dollar rates. The walk's daily step is about 0.2 of
// its swing, so a swing of 2.4 % of the level moves a major by about half a percent a day;
// the emerging currencies swing half as much again.
constexpr CurrencyCloses kFx = kUsualMarket.currencies;
constexpr SeriesShape kFxSeriesShapes[] = {
    {"/api/panels/eur-usd", kFx.eurUsd, 0.026, 4, Cadence::Daily, "", "", kEcbSub, true, 0.5},
    {"/api/panels/eur-gbp", kFx.eurUsd / kFx.gbpUsd, 0.016, 4, Cadence::Daily, "", "", kEcbSub, true, 0.5},
    {"/api/panels/eur-jpy", kFx.eurUsd * kFx.usdJpy, 4.0, 2, Cadence::Daily, "", "", kEcbSub, true, 100.0},
    {"/api/panels/eur-chf", kFx.eurUsd * kFx.usdChf, 0.022, 4, Cadence::Daily, "", "", kEcbSub, true, 0.5},
    {"/api/panels/eur-aud", kFx.eurUsd / kFx.audUsd, 0.04, 4, Cadence::Daily, "", "", kEcbSub, true, 1.0},
    {"/api/panels/eur-cad", kFx.eurUsd * kFx.usdCad, 0.034, 4, Cadence::Daily, "", "", kEcbSub, true, 1.0},
    {"/api/panels/eur-cny", kFx.eurUsd * kFx.usdCny, 0.16, 4, Cadence::Daily, "", "", kEcbSub, true, 5.0},
    {"/api/panels/eur-sek", kFx.eurUsd * kFx.usdSek, 0.28, 4, Cadence::Daily, "", "", kEcbSub, true, 8.0},
    {"/api/panels/eur-nok", kFx.eurUsd * kFx.usdNok, 0.3, 4, Cadence::Daily, "", "", kEcbSub, true, 8.0},
    {"/api/panels/eur-mxn", kFx.eurUsd * kFx.usdMxn, 0.7, 4, Cadence::Daily, "", "", kEcbSub, true, 12.0},
    {"/api/panels/eur-zar", kFx.eurUsd * kFx.usdZar, 0.72, 4, Cadence::Daily, "", "", kEcbSub, true, 12.0},
    {"/api/panels/eur-try", kFx.eurUsd * kFx.usdTry, 1.32, 4, Cadence::Daily, "", "", kEcbSub, true, 20.0},
    // Index 2020 = 100.
    {"/api/panels/reer-usd", 112.0, 4.0, 2, Cadence::Monthly, "", "", kBisSub, true, 80.0},
    {"/api/panels/reer-cny", 99.0, 4.0, 2, Cadence::Monthly, "", "", kBisSub, true, 70.0},
};

constexpr char kCotSub[] = "CFTC · weekly";

// Non-commercial net, thousands of contracts: long the index futures and crude, short the
// Treasury notes, the yen short that carry trades build.
const std::vector<SheetRowShape> kCotRows = {
    {"EQUITY INDEX", "E-mini S&P 500", {"cot/es", 95.0, 60.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"EQUITY INDEX", "E-mini Nasdaq-100", {"cot/nq", 18.0, 12.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"EQUITY INDEX", "E-mini Russell 2000", {"cot/rty", -45.0, 25.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"RATES", "2-Year T-Note", {"cot/zt", -1050.0, 180.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"RATES", "10-Year T-Note", {"cot/zn", -620.0, 150.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"RATES", "Treasury Bond", {"cot/zb", -90.0, 45.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"CURRENCIES", "Euro FX", {"cot/6e", 85.0, 60.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"CURRENCIES", "Japanese Yen", {"cot/6j", -60.0, 70.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"CURRENCIES", "British Pound", {"cot/6b", 30.0, 40.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"CURRENCIES", "Australian Dollar", {"cot/6a", -40.0, 30.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"COMMODITIES", "Crude Oil WTI", {"cot/cl", 230.0, 60.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"COMMODITIES", "Gold", {"cot/gc", 210.0, 60.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"COMMODITIES", "Copper", {"cot/hg", 15.0, 25.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"COMMODITIES", "Natural Gas", {"cot/ng", -110.0, 50.0, 1, Cadence::Weekly, "k", "", kCotSub}},
    {"COMMODITIES", "Corn", {"cot/zc", -80.0, 90.0, 1, Cadence::Weekly, "k", "", kCotSub}},
};

constexpr char kPinRiskSub[] = "Max pain · open interest by strike";

// " · Q" for the third Friday of a quarter's last month, " · M" for another third Friday,
// nothing for a weekly: the label stays short enough for the sheet's first column.
const char* expiryKind(const QDate& expiry)
{
    if (expiry != thirdFriday(expiry.year(), expiry.month()))
        return "";
    return expiry.month() % 3 == 0 ? " · Q" : " · M";
}

HttpReply pinRiskReply(const HttpRequest& request, Market& market)
{
    const QString symbol = request.queryItem(QStringLiteral("symbol")).trimmed().toUpper();
    if (symbol.isEmpty() || !isAcceptableSymbol(symbol))
        return HttpReply::error(400, QStringLiteral("symbol required"));
    const double spot = lastCloseOf(symbol, market.seed(), market.nowMs());
    // Strikes are dollars on most underlyings, five dollars above 1000.
    const double strikeStep = spot >= 1000.0 ? 5.0 : spot >= 50.0 ? 1.0 : 0.5;
    const int decimals = strikeStep < 1.0 ? 1 : 0;

    const QDate today = QDateTime::fromMSecsSinceEpoch(market.nowMs(), Qt::UTC).date();
    std::vector<QDate> expiries;
    for (QDate day = today; int(expiries.size()) < kPinRiskExpiries; day = day.addDays(1)) {
        // A Friday the exchange is shut expires on the trading day before.
        const QDate expiry = day.dayOfWeek() == Qt::Friday && isExchangeClosed(day) ? openDayBefore(day) : day;
        if (day.dayOfWeek() == Qt::Friday && expiry >= today)
            expiries.push_back(expiry);
    }
    // The next quarterly after the weeklies, where the book is heaviest.
    QDate quarterly = thirdFriday(today.year(), ((today.month() - 1) / 3 + 1) * 3);
    if (quarterly < today)
        quarterly = thirdFriday(today.addMonths(3).year(), ((today.addMonths(3).month() - 1) / 3 + 1) * 3);
    if (quarterly > expiries.back())
        expiries.back() = quarterly;

    // The sheet keeps pointers into these: no reallocation while the rows are built.
    std::vector<QByteArray> keys;
    std::vector<QByteArray> groups;
    std::vector<QByteArray> labels;
    keys.reserve(expiries.size());
    groups.reserve(expiries.size());
    labels.reserve(expiries.size());
    TapeRandom random = requestRandom(market.seed(), request);
    std::vector<SheetRowShape> rows;
    for (const QDate& expiry : expiries) {
        const qint64 days = today.daysTo(expiry);
        keys.push_back(QStringLiteral("pin-risk/%1/%2").arg(symbol, expiry.toString(Qt::ISODate)).toUtf8());
        groups.push_back(expiry.toString(QStringLiteral("MMMM yyyy")).toUpper().toUtf8());
        labels.push_back(QStringLiteral("%1 · %2d%3")
                             .arg(expiry.toString(QStringLiteral("MMM dd")), QString::number(days),
                                  QString::fromUtf8(expiryKind(expiry)))
                             .toUtf8());
        // Max pain sits within a percent or two of spot, further out for later expiries.
        const double offset = random.normal() * 0.005 * std::sqrt(1.0 + double(days) / 30.0);
        const double level = std::round(spot * (1.0 + offset) / strikeStep) * strikeStep;
        rows.push_back({groups.back().constData(), labels.back().constData(),
                        {keys.back().constData(), level, spot * 0.004, decimals, Cadence::Daily, "", "$", kPinRiskSub,
                         true, strikeStep}});
    }
    return HttpReply::json(200, sheetDocument(rows, market.seed(), market.nowMs()));
}

constexpr std::array<const char*, 8> kMatrixCurrencies = {"USD", "EUR", "GBP", "JPY", "CHF", "AUD", "CAD", "NZD"};
// The tape each currency's dollar rate trades on: the spot pair where the stand-in quotes one,
// else its future (dollars per unit); the yen's pair counts units per dollar.
constexpr std::array<const char*, 8> kMatrixTapes = {nullptr, "EUR", "GBP", "JPY", "6S", "6A", "6C", "6N"};

// Each currency's day against the dollar, its quote's change: a cell is the cross of two of
// them, a strength a currency's move against the average of all of them.
HttpReply fxMatrixReply(Market& market)
{
    const int64_t minuteMs = market.nowMs() / 60'000 * 60'000;
    const size_t n = kMatrixCurrencies.size();
    for (const char* key : kMatrixTapes) {
        if (key)
            market.tape(QLatin1String(key));
    }
    market.advance();
    // Each currency's move against the dollar, its quote's change (the yen's pair counts units
    // per dollar: its move the other way); a cross is the difference of two moves.
    std::array<double, 8> moves{};
    double mean = 0.0;
    for (size_t i = 0; i < n; ++i) {
        if (const MarketTape* tape = kMatrixTapes[i] ? market.tape(QLatin1String(kMatrixTapes[i])) : nullptr) {
            const SessionRows day = sessionRows(*tape, market.nowMs() / 1000);
            const double change = double(day.last) / double(day.previousClose) - 1.0;
            moves[i] = QLatin1String(kMatrixTapes[i]) == QLatin1String("JPY") ? -change : change;
        }
        mean += moves[i] / double(n);
    }
    QJsonArray cells;
    for (size_t base = 0; base < n; ++base) {
        for (size_t quote = 0; quote < n; ++quote) {
            QJsonObject cell{{QStringLiteral("base"), QLatin1String(kMatrixCurrencies[base])},
                             {QStringLiteral("quote"), QLatin1String(kMatrixCurrencies[quote])}};
            const double pct = (moves[base] - moves[quote]) * 100.0;
            cell.insert(QStringLiteral("change_pct"),
                        base == quote ? QJsonValue(QJsonValue::Null) : QJsonValue(std::round(pct * 1000.0) / 1000.0));
            cells.append(cell);
        }
    }
    std::array<size_t, 8> order{};
    for (size_t i = 0; i < n; ++i)
        order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return moves[a] > moves[b]; });
    QJsonArray strengths;
    for (size_t rank = 0; rank < n; ++rank) {
        const size_t i = order[rank];
        strengths.append(QJsonObject{{QStringLiteral("currency"), QLatin1String(kMatrixCurrencies[i])},
                                     {QStringLiteral("strength"), std::round((moves[i] - mean) * 1e6) / 1e6},
                                     {QStringLiteral("rank"), int(rank) + 1}});
    }
    return HttpReply::json(200, QJsonObject{{QStringLiteral("cells"), cells},
                                            {QStringLiteral("strengths"), strengths},
                                            {QStringLiteral("window_label"), QStringLiteral("1D")},
                                            {QStringLiteral("as_of_ms"), double(minuteMs)}});
}

}  // namespace

QStringList fxFlowsSeriesPaths()
{
    QStringList paths{QStringLiteral("/api/panels/cot-positioning-table")};
    for (const SeriesShape& shape : kFxSeriesShapes)
        paths.append(QString::fromLatin1(shape.path));
    return paths;
}

std::optional<HttpReply> fxFlowsReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    for (const SeriesShape& shape : kFxSeriesShapes) {
        if (path == QLatin1String(shape.path))
            return HttpReply::json(200, seriesDocument(shape, market.seed(), market.nowMs()));
    }
    if (path == QLatin1String("/api/panels/cot-positioning-table"))
        return HttpReply::json(200, sheetDocument(kCotRows, market.seed(), market.nowMs()));
    if (path == QLatin1String("/api/panels/pin-risk-table"))
        return pinRiskReply(request, market);
    if (path == QLatin1String("/api/panels/fx-matrix"))
        return fxMatrixReply(market);
    return std::nullopt;
}

QStringList fxFlowsPaths()
{
    return fxFlowsSeriesPaths() << QStringLiteral("/api/panels/cot-positioning-table") << QStringLiteral("/api/panels/pin-risk-table")
                                << QStringLiteral("/api/panels/fx-matrix");
}

}  // namespace veltrane::standin
