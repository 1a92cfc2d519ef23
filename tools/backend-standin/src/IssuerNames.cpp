#include "IssuerNames.h"

#include <QDateTime>

#include <algorithm>

namespace veltrane::standin {
namespace {

constexpr const char* kIssuerFirst[] = {
    "Kestrel", "Harrowgate", "Belmora", "Castellan", "Driftwood", "Everline", "Fairhaven", "Granmoor", "Halvorsen",
    "Ironvale", "Juneberry", "Larkmoor", "Marrowind", "Northbeck", "Orrin", "Pellham", "Quarrystone", "Redfern",
    "Saltmarsh", "Thornbury", "Umberlyn", "Valecrest", "Westmarch", "Yarrowby", "Ashcombe", "Brackwell", "Coldwater",
    "Dunmore", "Elmstead", "Foxbourne",
};
constexpr const char* kIssuerSecond[] = {"Ridge", "Point", "Harbor", "Creek", "Bay", "Hill", "Field", "Lake", "Mills",
                                         "Stone", "Gate", "Cross"};
constexpr const char* kIssuerIndustry[] = {"Holdings", "Industries", "Technologies", "Brands", "Energy",
                                           "Financial", "Logistics", "Materials", "Software", "Retail Group"};
constexpr const char* kBiotechIndustry[] = {"Therapeutics", "Biosciences", "Pharmaceuticals", "Oncology", "Bio"};
constexpr const char* kIndustrialIndustry[] = {"Manufacturing", "Steel", "Components", "Chemicals", "Machinery"};
constexpr const char* kContractorIndustry[] = {"Systems", "Defense Solutions", "Aerospace", "Engineering",
                                               "Federal Services", "Construction"};
constexpr const char* kIssuerForm[] = {"Inc", "Corp", "Co", "Ltd", "plc", "Inc"};

constexpr const char* kInvestorFirst[] = {"Northgate", "Stonebridge", "Elmhurst", "Blackfen", "Corvane", "Tarrow",
                                          "Halden", "Marlowe", "Quillon", "Ravensmoor", "Sable Point", "Whitcombe"};
constexpr const char* kInvestorSecond[] = {"Capital Partners", "Value Fund", "Asset Management", "Opportunity Fund",
                                           "Investors LP", "Advisors", "Equity Partners", "Global Master Fund"};

QString tickerOf(const QString& first, const QString& second, TapeRandom& random)
{
    QString ticker = first.left(random.uniform() < 0.5 ? 3 : 2).toUpper();
    ticker += second.left(1).toUpper();
    if (ticker.size() < 4 && random.uniform() < 0.5)
        ticker += QChar(u'A' + char16_t(random.below(26)));
    return ticker;
}

}  // namespace

Issuer inventedIssuer(TapeRandom& random, IssuerKind kind)
{
    const QString first = QString::fromUtf8(pickOf(random, kIssuerFirst));
    const bool twoWords = random.uniform() < 0.5;
    const QString second = twoWords ? QString::fromUtf8(pickOf(random, kIssuerSecond)) : QString();
    const char* industry = "";
    switch (kind) {
    case IssuerKind::Any: industry = pickOf(random, kIssuerIndustry); break;
    case IssuerKind::Biotech: industry = pickOf(random, kBiotechIndustry); break;
    case IssuerKind::Industrial: industry = pickOf(random, kIndustrialIndustry); break;
    case IssuerKind::Contractor: industry = pickOf(random, kContractorIndustry); break;
    }
    QString name = first;
    if (twoWords)
        name += QLatin1Char(' ') + second;
    name += QLatin1Char(' ') + QString::fromUtf8(industry) + QLatin1Char(' ') +
            QString::fromUtf8(pickOf(random, kIssuerForm));
    return {name, tickerOf(first, twoWords ? second : QString::fromUtf8(industry), random)};
}

QString inventedInvestor(TapeRandom& random)
{
    return QString::fromUtf8(pickOf(random, kInvestorFirst)) + QLatin1Char(' ') +
           QString::fromUtf8(pickOf(random, kInvestorSecond));
}

QDate standinToday(int64_t nowMs)
{
    return QDateTime::fromMSecsSinceEpoch(nowMs, Qt::UTC).date();
}

QDate businessDayBefore(const QDate& today, int back)
{
    QDate day = today;
    while (day.dayOfWeek() > 5)
        day = day.addDays(-1);
    for (int step = 0; step < back;) {
        day = day.addDays(-1);
        if (day.dayOfWeek() <= 5)
            ++step;
    }
    return day;
}

QDate businessDayAfter(const QDate& today, int ahead)
{
    QDate day = today;
    while (day.dayOfWeek() > 5)
        day = day.addDays(1);
    for (int step = 0; step < ahead;) {
        day = day.addDays(1);
        if (day.dayOfWeek() <= 5)
            ++step;
    }
    return day;
}

TapeRandom dailyRandom(const HttpRequest& request, const Market& market)
{
    return requestRandom(market.seed(), request, uint64_t(standinToday(market.nowMs()).toJulianDay()));
}

std::vector<QDate> recentBusinessDays(TapeRandom& random, int64_t nowMs, int count, int windowDays)
{
    std::vector<int> back;
    back.reserve(size_t(count));
    for (int i = 0; i < count; ++i)
        back.push_back(int(random.below(windowDays)));
    std::sort(back.begin(), back.end());
    const QDate today = standinToday(nowMs);
    std::vector<QDate> days;
    days.reserve(back.size());
    for (const int steps : back)
        days.push_back(businessDayBefore(today, steps));
    return days;
}

QString compactDollars(double amount)
{
    const double size = amount < 0 ? -amount : amount;
    const QString sign = amount < 0 ? QStringLiteral("-") : QString();
    if (size >= 1e9)
        return sign + QStringLiteral("$%1B").arg(size / 1e9, 0, 'f', 2);
    if (size >= 1e6)
        return sign + QStringLiteral("$%1M").arg(size / 1e6, 0, 'f', size >= 1e8 ? 0 : 1);
    return sign + QStringLiteral("$%1K").arg(size / 1e3, 0, 'f', 1);
}

}  // namespace veltrane::standin
