#include "NewsReplies.h"

#include "Market.h"
#include "TapeRandom.h"

#include <QDateTime>
#include <QJsonArray>

namespace veltrane::standin {
namespace {

struct NewsTemplate {
    const char* title;  // %1 the first symbol
    const char* summary;  // %1 the first symbol, %2 the move in percent
};

constexpr NewsTemplate kNewsTemplates[] = {
    {"%1 jumps after results beat estimates", "%1 rose %2% in the first hour as guidance came in above forecasts."},
    {"%1 slips as traders trim risk ahead of CPI", "%1 eased %2% while desks cut exposure before the inflation print."},
    {"Fed speakers keep the rate path in focus; %1 steady",
     "Two regional presidents repeated that policy stays data dependent; %1 moved %2%."},
    {"Crude stocks draw for a third week; %1 extends gains",
     "Inventories fell more than expected and %1 added %2% into the settlement."},
    {"Option volume in %1 spikes into expiry", "Call volume in %1 ran at twice its average; it moved %2%."},
    {"Treasury yields climb after a soft auction; %1 under pressure",
     "The tail on the ten-year sale lifted yields and %1 gave back %2%."},
    {"%1 block trade crosses above the offer", "A large print went through above the offer; %1 is %2% from the open."},
    {"Analyst lifts %1 target on margin outlook", "The new target implies further upside; %1 trades %2% higher."},
};

constexpr const char* kNewsSources[] = {"Stand-in Wire", "Desk Notes", "Macro Brief", "Flow Monitor"};
constexpr const char* kNewsSymbols[] = {"ES", "NQ", "CL", "GC", "NVDA", "AAPL", "TSLA", "MSFT", "SPY", "BTC-PERP"};

template <typename T, size_t N>
const T& newsPick(TapeRandom& random, const T (&table)[N])
{
    return table[random.below(int64_t(N))];
}

QJsonObject newsHeadline(uint32_t seed, int64_t slot)
{
    TapeRandom random(tapeSeed(seed, QStringLiteral("news"), uint64_t(slot)));
    const NewsTemplate& text = newsPick(random, kNewsTemplates);
    QJsonArray symbols;
    const QString first = QString::fromLatin1(newsPick(random, kNewsSymbols));
    symbols.append(first);
    if (random.uniform() < 0.4) {
        const QString second = QString::fromLatin1(newsPick(random, kNewsSymbols));
        if (second != first)
            symbols.append(second);
    }
    const double draw = random.uniform();
    const int importance = draw < 0.2 ? 2 : draw < 0.55 ? 1 : 0;
    const QString move = QString::number(0.1 + random.uniform() * 3.9, 'f', 1);
    const QString source = QString::fromLatin1(newsPick(random, kNewsSources));
    const QDateTime time = QDateTime::fromMSecsSinceEpoch(slot * kNewsEveryMs, Qt::UTC);
    return {{QStringLiteral("id"), QStringLiteral("news-%1").arg(slot)},
            {QStringLiteral("title"), QString::fromLatin1(text.title).arg(first)},
            {QStringLiteral("time"), time.toString(Qt::ISODate)},
            {QStringLiteral("source"), source},
            {QStringLiteral("importance"), importance},
            {QStringLiteral("summary"), QString::fromLatin1(text.summary).arg(first, move)},
            {QStringLiteral("symbols"), symbols}};
}

}  // namespace

HttpReply newsReply(const Market& market)
{
    const int64_t newest = market.nowMs() / kNewsEveryMs;
    QJsonArray headlines;
    for (int64_t slot = newest; slot > newest - kNewsHeadlineCount; --slot)
        headlines.append(newsHeadline(market.seed(), slot));
    return HttpReply::json(200, {{QStringLiteral("headlines"), headlines}});
}

}  // namespace veltrane::standin
