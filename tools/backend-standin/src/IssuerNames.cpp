#include "IssuerNames.h"

#include "ExchangeDays.h"
#include "Instrument.h"
#include "InventedNames.h"

#include <QDateTime>

#include <algorithm>
#include <iterator>

namespace veltrane::standin {
namespace {

// The first words and the two letters every ticker of theirs begins with, all different,
// so no two invented companies share a ticker.
struct FirstWord {
    const char* word;
    const char* code;
};
constexpr FirstWord kIssuerFirst[] = {
    {"Kestrel", "KS"},   {"Harrowgate", "HW"}, {"Belmora", "BM"},   {"Castellan", "CS"}, {"Driftwood", "DW"},
    {"Everline", "EV"},  {"Fairhaven", "FH"},  {"Granmoor", "GM"},  {"Halvorsen", "HV"}, {"Ironvale", "IV"},
    {"Juneberry", "JB"}, {"Larkmoor", "LM"},   {"Marrowind", "MW"}, {"Northbeck", "NB"}, {"Orrin", "OR"},
    {"Pellham", "PH"},   {"Quarrystone", "QS"}, {"Redfern", "RF"},  {"Saltmarsh", "SM"}, {"Thornbury", "TB"},
    {"Umberlyn", "UL"},  {"Valecrest", "VC"},  {"Westmarch", "WM"}, {"Yarrowby", "YB"},  {"Ashcombe", "AC"},
    {"Brackwell", "BW"}, {"Coldwater", "CW"},  {"Dunmore", "DM"},   {"Elmstead", "EL"},  {"Foxbourne", "FB"},
};
constexpr const char* kIssuerSecond[] = {"Ridge", "Point", "Harbor", "Creek", "Bay", "Hill", "Field", "Lake", "Mills",
                                         "Stone", "Gate", "Cross"};
// The industries of every kind in one list, each kind a run of it.
constexpr const char* kIssuerIndustry[] = {
    "Holdings", "Industries", "Technologies", "Brands", "Energy", "Financial", "Logistics", "Materials", "Software",
    "Retail Group", "Therapeutics", "Biosciences", "Pharmaceuticals", "Oncology", "Bio", "Manufacturing", "Steel",
    "Components", "Chemicals", "Machinery", "Systems", "Defense Solutions", "Aerospace", "Engineering",
    "Federal Services", "Construction",
};
// One letter each for the second word (none counting as one) and the industry.
static_assert(std::size(kIssuerIndustry) <= 26 && std::size(kIssuerSecond) + 1 <= 13);
constexpr const char* kIssuerForm[] = {"Inc", "Corp", "Co", "Ltd", "plc", "Inc"};

constexpr const char* kInvestorFirst[] = {"Northgate", "Stonebridge", "Elmhurst", "Blackfen", "Carvenholt", "Tarrow",
                                          "Halden", "Marlowe", "Quillon", "Ravensmoor", "Sable Point", "Whitcombe"};
constexpr const char* kInvestorSecond[] = {"Capital Partners", "Value Fund", "Asset Management", "Opportunity Fund",
                                           "Investors LP", "Advisors", "Equity Partners", "Global Master Fund"};

constexpr const char* kGivenNames[] = {"Avery", "Jordan", "Morgan", "Elena", "Marcus", "Priya", "Tobias", "Ingrid",
                                      "Rafael", "Naomi", "Declan", "Sofia", "Hugo", "Leona", "Felix", "Maren"};
constexpr const char* kSurnames[] = {"Vasquelle", "Orrinvale", "Brantmoor", "Castevorne", "Whitlowen", "Varrimond",
                                     "Lindquessa", "Ashdarrow", "Morravine", "Takemoryn", "Pellavoro", "Strandquill"};

// Surnames of their own, so no official shares a name with an insider.
constexpr Official kOfficials[] = {
    {"Harwendel", "Fed"},  {"Quillamar", "Fed"},   {"Desmorrow", "Fed"},    {"Fennivale", "Fed"},
    {"Lautermoss", "ECB"}, {"Corbequin", "ECB"},   {"Valdrenne", "ECB"},    {"Oskavel", "ECB"},
    {"Pemberwick", "BoE"}, {"Thistlecombe", "BoE"}, {"Ashtonvire", "BoE"},
    {"Ishivaro", "BoJ"},   {"Okavashi", "BoJ"},    {"Tremblaine", "BoC"},   {"Beaumarque", "BoC"},
};

struct IndustryRun {
    int first;
    int count;
};

IndustryRun industriesOf(IssuerKind kind)
{
    switch (kind) {
    case IssuerKind::Any: return {0, 10};
    case IssuerKind::Biotech: return {10, 5};
    case IssuerKind::Industrial: return {15, 5};
    case IssuerKind::Contractor: return {20, 6};
    }
    return {0, 10};
}

// Two letters for the rest of the name (the second word, none counting as one, and the
// industry): every combination its own. The first letter runs from A to M; where that
// would spell a real listing ("CSCO", "ORCL"), it moves to N to Z, which no other takes.
QString tickerOf(const char* code, int second, int industry)
{
    const QChar letters[] = {QChar(u'A' + char16_t(second)), QChar(u'A' + char16_t(industry))};
    const QString ticker = QString::fromLatin1(code) + QString(letters, 2);
    if (!isListedTicker(ticker))
        return ticker;
    const QChar moved[] = {QChar(u'N' + char16_t(second)), letters[1]};
    return QString::fromLatin1(code) + QString(moved, 2);
}

}  // namespace

Issuer inventedIssuer(TapeRandom& random, IssuerKind kind)
{
    const int first = int(random.below(int64_t(std::size(kIssuerFirst))));
    // 0: one word before the industry; else the second word's place in its list plus one.
    const int second = random.uniform() < 0.5 ? 0 : 1 + int(random.below(int64_t(std::size(kIssuerSecond))));
    const IndustryRun run = industriesOf(kind);
    const int industry = run.first + int(random.below(run.count));
    // One company, one legal form: the form follows from the rest of the name.
    const int form = (first * 7 + second * 3 + industry) % int(std::size(kIssuerForm));

    QString name = QString::fromUtf8(kIssuerFirst[first].word);
    if (second > 0)
        name += QLatin1Char(' ') + QString::fromUtf8(kIssuerSecond[second - 1]);
    name += QLatin1Char(' ') + QString::fromUtf8(kIssuerIndustry[industry]) + QLatin1Char(' ') +
            QString::fromUtf8(kIssuerForm[form]);
    return {name, tickerOf(kIssuerFirst[first].code, second, industry)};
}

QString inventedInvestor(TapeRandom& random)
{
    return QString::fromUtf8(pickOf(random, kInvestorFirst)) + QLatin1Char(' ') +
           QString::fromUtf8(pickOf(random, kInvestorSecond));
}

QString inventedPerson(TapeRandom& random)
{
    return QString::fromLatin1(pickOf(random, kGivenNames)) + QLatin1Char(' ') + QString::fromLatin1(pickOf(random, kSurnames));
}

std::span<const Official> centralBankOfficials()
{
    return kOfficials;
}

QDate standinToday(int64_t nowMs)
{
    return newYorkDate(nowMs);
}

QDate businessDayBefore(const QDate& today, int back)
{
    QDate day = today;
    while (isExchangeClosed(day))
        day = day.addDays(-1);
    for (int step = 0; step < back; ++step)
        day = openDayBefore(day);
    return day;
}

QDate businessDayAfter(const QDate& today, int ahead)
{
    QDate day = today;
    while (isExchangeClosed(day))
        day = day.addDays(1);
    for (int step = 0; step < ahead;) {
        day = day.addDays(1);
        if (!isExchangeClosed(day))
            ++step;
    }
    return day;
}

TapeRandom dailyRandom(const HttpRequest& request, const Market& market)
{
    return requestRandom(market.seed(), request, uint64_t(standinToday(market.nowMs()).toJulianDay()));
}

TapeRandom datedRandom(uint32_t seed, const QString& subject, const QDate& day)
{
    return TapeRandom(tapeSeed(seed, subject, uint64_t(day.toJulianDay())));
}

std::vector<QDate> datedBusinessDays(uint32_t seed, const QString& subject, int64_t nowMs, double share, int windowDays)
{
    const QDate today = standinToday(nowMs);
    const QString key = subject + QStringLiteral(" days");
    std::vector<QDate> days;
    for (int back = 0; back < windowDays; ++back) {
        const QDate day = businessDayBefore(today, back);
        if (datedRandom(seed, key, day).uniform() < share)
            days.push_back(day);
    }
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

QStringList issuerNameParts()
{
    QStringList parts = namesOf(kIssuerFirst, &FirstWord::word) + namesOf(kIssuerSecond) + namesOf(kIssuerIndustry) +
                        namesOf(kIssuerForm) + namesOf(kInvestorFirst) + namesOf(kInvestorSecond) +
                        namesOf(kGivenNames) + namesOf(kSurnames);
    for (const Official& official : kOfficials)
        parts << QString::fromUtf8(official.surname) << QString::fromUtf8(official.bank);
    return parts;
}

}  // namespace veltrane::standin
