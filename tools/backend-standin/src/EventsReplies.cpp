/*
 * Answers the event panels with generated JSON tables that can be repeated from the seed and the
 * clock. eventsReply matches the path and calls a document builder, directly or through the
 * kEventsPaths table. Builders draw in one of three ways: from the request's daily generator, from
 * a generator seeded by a record's own date, or from one seeded by a time slot in slottedRows. The
 * last two let a row keep its content while the clock moves on. Within a generator the order of
 * draws decides the values, so adding, removing or reordering a draw changes what follows it.
 */
#include "EventsReplies.h"

#include "CompanyReplies.h"
#include "EconCalendarReplies.h"
#include "ExchangeDays.h"
#include "Instrument.h"
#include "InventedNames.h"
#include "IssuerNames.h"
#include "MarketState.h"
#include "TapeRandom.h"

#include <QDateTime>
#include <QJsonArray>
#include <QTimeZone>

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

namespace veltrane::standin {
namespace {

// Repeated entries take up more of the positions a draw can land on: P2 and P3 hold two of the
// eight each, and TERMINATED holds two of the four statuses.
constexpr const char* kTrialPhases[] = {"P1", "P1/P2", "P2", "P2", "P2/P3", "P3", "P3", "P4"};
constexpr const char* kTrialStatuses[] = {"TERMINATED", "TERMINATED", "SUSPENDED", "WITHDRAWN"};
constexpr const char* kTrialConditions[] = {
    "Moderate to Severe Plaque Psoriasis", "Metastatic Non-Small Cell Lung Cancer", "Type 2 Diabetes",
    "Relapsed Multiple Myeloma",           "Early Alzheimer's Disease",            "Chronic Kidney Disease",
    "Heart Failure With Reduced Ejection", "Ulcerative Colitis",                   "Major Depressive Disorder",
    "Acute Myeloid Leukemia",              "Nonalcoholic Steatohepatitis",         "Duchenne Muscular Dystrophy",
};
constexpr const char* kTrialDesigns[] = {"A Study of %1 in Adults With %2", "%1 Versus Placebo in %2",
                                         "Safety and Efficacy of %1 in %2", "Open-Label Extension of %1 in %2"};

constexpr const char* kCompoundPrefixes[] = {"VX", "KR", "TB", "ML", "RZ", "AB", "CT", "HN"};

QString compoundCode(TapeRandom& random)
{
    // The number runs from 100 to 9999, so a code has three or four digits after its prefix.
    return QStringLiteral("%1-%2").arg(QString::fromUtf8(pickOf(random, kCompoundPrefixes)),
                                       QString::number(100 + random.below(9900)));
}

// A combined phase counts by its later half, so "P1/P2" is included and plain "P1" is the one
// listed phase left out.
bool midOrLatePhase(const QString& phase)
{
    return phase.contains(QLatin1String("P2")) || phase.contains(QLatin1String("P3")) ||
           phase.contains(QLatin1String("P4"));
}

// Each record draws from the generator handed to the callback. The callback also counts the late
// phases, so phase_late covers exactly the rows returned beside it.
QJsonObject trialSetbacksDocument(uint32_t seed, const QString& subject, int64_t nowMs)
{
    QJsonArray rows;
    int late = 0;
    const int count = forEachDatedRecord(seed, subject, nowMs, 36.0 / 21.0, 21, [&](const QDate& day, TapeRandom& random) {
        const QString phase = QString::fromUtf8(pickOf(random, kTrialPhases));
        late += midOrLatePhase(phase) ? 1 : 0;
        // The title is drawn before the row is built, so its draws come ahead of the status and
        // the sponsor. Inside the braces values are evaluated left to right, which makes the field
        // order part of the draw order too.
        const QString title = QString::fromUtf8(pickOf(random, kTrialDesigns))
                                  .arg(compoundCode(random), QString::fromUtf8(pickOf(random, kTrialConditions)));
        rows.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                {QStringLiteral("phase"), phase},
                                {QStringLiteral("status"), QString::fromUtf8(pickOf(random, kTrialStatuses))},
                                {QStringLiteral("sponsor"), inventedIssuer(random, IssuerKind::Biotech).name},
                                {QStringLiteral("title"), title}});
    });
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("count"), count}, {QStringLiteral("phase_late"), late}};
}

// A listed company's symbol or an invented issuer's ticker, with its name.
Issuer anyIssuer(TapeRandom& random, double listedShare = 0.3)
{
    const std::span<const StandinCompany> listed = standinCompanies();
    // The draw is made whatever the share is, so the share does not change how many draws come
    // before the issuer's own. A share of 0.0 can never pass the test and always gives an invented
    // issuer.
    if (random.uniform() < listedShare) {
        const StandinCompany& company = listed[size_t(random.below(int64_t(listed.size())))];
        return {QString::fromUtf8(company.name), QString::fromLatin1(company.symbol)};
    }
    return inventedIssuer(random);
}

// Chooses whether slottedRows keeps rows from each calendar day or only from days when the
// exchange is open.
enum class Days { Every, Open };

// Events that happened at their own times: one in each slot of `slotMs` before the clock's
// slot, newest first, each drawn from its slot's own generator, so that a row keeps its
// time and content while the clock moves on and new ones arrive on top. What only happens
// on business days skips the slots of New York's closed days.
template <typename Fill>
QJsonArray slottedRows(uint32_t seed, const QString& key, int64_t nowMs, int64_t slotMs, int count, Days days,
                       Fill fill)
{
    QJsonArray rows;
    // Slots are counted from the epoch, and the one the clock is in is left out, so no row lies in
    // the future. With 30-minute slots at 10:10 the newest row falls between 09:30 and 10:00.
    // Slots do not overlap, so stepping back gives rows newest first.
    for (int64_t slot = nowMs / slotMs - 1; rows.size() < count; --slot) {
        // The slot number is part of the seed, so a slot gives the same row in every request with
        // the same seed and key, however far down the list it has moved.
        TapeRandom random(tapeSeed(seed, key, uint64_t(slot)));
        // The offset stays inside the slot, and dividing and multiplying by 1000 drops the
        // milliseconds. This is the generator's first draw; fill continues from the same
        // generator.
        const int64_t atMs = (slot * slotMs + random.below(slotMs)) / 1000 * 1000;
        // A skipped slot adds no row, so the loop reaches further back until it has count rows.
        // After a weekend the list therefore spans more clock time than count slots.
        if (days == Days::Open && isExchangeClosed(newYorkDate(atMs)))
            continue;
        rows.append(fill(random, QDateTime::fromMSecsSinceEpoch(atMs, Qt::UTC)));
    }
    return rows;
}

// Form, kind and text are kept together and drawn as one, so a filing's kind fits its form.
struct CatalystForm {
    const char* form;
    const char* kind;
    const char* item;
};

constexpr CatalystForm kCatalystForms[] = {
    {"8-K", "MATERIAL", "Item 1.01 entry into a material definitive agreement"},
    {"8-K", "EARNINGS", "Item 2.02 results of operations and financial condition"},
    {"8-K", "LEADERSHIP", "Item 5.02 departure of a director or officer"},
    {"S-3", "DILUTION", "shelf registration for the sale of securities"},
    {"424B5", "DILUTION", "prospectus supplement for an at-the-market offering"},
    {"SC 13D", "ACTIVIST", "beneficial ownership above 5% with intent to influence"},
    {"8-K", "M&A", "Item 2.01 completion of an acquisition"},
    {"DEF 14A", "PROXY", "definitive proxy statement"},
    {"10-Q", "PERIODIC", "quarterly report"},
};

// A filing every 72 minutes on average, over the last day and a half of business days.
QJsonObject catalystsDocument(uint32_t seed, int64_t nowMs)
{
    // Thirty slots of 72 minutes make 36 hours. The key is fixed text, so nothing in the request
    // changes the rows.
    const QJsonArray events = slottedRows(seed, QStringLiteral("catalysts"), nowMs, 72 * 60'000, 30, Days::Open,
                                          [](TapeRandom& random, const QDateTime& time) {
        // An invented filing is an invented issuer's: no listed company departs an officer here.
        const Issuer issuer = anyIssuer(random, 0.0);
        const CatalystForm& form = pickOf(random, kCatalystForms);
        // About one filing in ten has an empty ticker while its company name stays, so a reader
        // has to cope with a blank symbol.
        return QJsonObject{{QStringLiteral("ticker"), random.uniform() < 0.9 ? issuer.ticker : QString()},
                           {QStringLiteral("company"), issuer.name},
                           {QStringLiteral("form"), QString::fromLatin1(form.form)},
                           {QStringLiteral("item"), QString::fromUtf8(form.item)},
                           {QStringLiteral("kind"), QString::fromLatin1(form.kind)},
                           {QStringLiteral("time"), time.toString(Qt::ISODate)}};
    });
    return {{QStringLiteral("events"), events}};
}

// The bank code is the key that ties a speaker to a link, so it must be spelled exactly as in the
// officials' list.
struct SpeechIndex {
    const char* bank;
    const char* link;  // the bank's own index of speeches
};

constexpr SpeechIndex kSpeechIndexes[] = {
    {"Fed", "https://www.federalreserve.gov/newsevents/speeches.htm"},
    {"ECB", "https://www.ecb.europa.eu/press/key/html/index.en.html"},
    {"BoE", "https://www.bankofengland.co.uk/news/speeches"},
    {"BoJ", "https://www.boj.or.jp/en/about/press/index.htm"},
    {"BoC", "https://www.bankofcanada.ca/press/speeches/"},
};

QLatin1String speechIndexOf(const char* bank)
{
    for (const SpeechIndex& index : kSpeechIndexes) {
        // The string_view makes this compare the text. Two plain char pointers would compare
        // addresses, and the speaker's code comes from a different table.
        if (std::string_view(index.bank) == bank)
            return QLatin1String(index.link);
    }
    // A bank without an entry gets an empty link, and the speech is still listed.
    return {};
}

constexpr const char* kSpeechTopics[] = {
    "The economic outlook and monetary policy",       "Inflation expectations and the path of rates",
    "Balance sheet normalisation: where we stand",    "Labour market tightness and wage growth",
    "Financial stability in a higher-rate world",     "Payments innovation and the role of central bank money",
    "Productivity, technology and potential growth",  "Bank capital and the resilience of the system",
    "Lessons from the recent disinflation",           "Global spillovers and the strong dollar",
};

// Each speech draws its speaker first and then its topic. The link follows from the speaker's bank
// and uses no draw.
QJsonObject centralBanksDocument(uint32_t seed, const QString& subject, int64_t nowMs)
{
    QJsonArray speeches;
    forEachDatedRecord(seed, subject, nowMs, 30.0 / 30.0, 30, [&](const QDate& day, TapeRandom& random) {
        const std::span<const Official> officials = centralBankOfficials();
        const Official& speaker = officials[size_t(random.below(int64_t(officials.size())))];
        const QString name = QStringLiteral("%1, %2").arg(QLatin1String(speaker.surname), QLatin1String(speaker.bank));
        speeches.append(QJsonObject{{QStringLiteral("speaker"), name},
                                    {QStringLiteral("topic"), QString::fromUtf8(pickOf(random, kSpeechTopics))},
                                    // Month and day: the wires' date column is narrow.
                                    {QStringLiteral("date"), day.toString(QStringLiteral("MM-dd"))},
                                    {QStringLiteral("link"), speechIndexOf(speaker.bank)}});
    });
    return {{QStringLiteral("speeches"), speeches}};
}

// The link sits in the same entry as the agency and the title, so one draw yields a row whose
// parts belong together.
struct RegulatoryKind {
    const char* agency;
    const char* kind;
    const char* title;
    const char* link;
};

constexpr RegulatoryKind kRegulatoryKinds[] = {
    {"SEC", "sec", "Amendments to the shareholder proposal rule", "https://www.sec.gov/rules-regulations"},
    {"SEC", "sec", "Order granting exemptive relief to an exchange", "https://www.sec.gov/rules-regulations"},
    {"CFTC", "proposed", "Proposed rule on event contracts", "https://www.cftc.gov/LawRegulation/FederalRegister"},
    {"FDIC", "rule", "Final rule on deposit insurance assessments",
     "https://www.federalregister.gov/agencies/federal-deposit-insurance-corporation"},
    {"OCC", "proposed", "Proposed guidance on third-party risk",
     "https://www.federalregister.gov/agencies/comptroller-of-the-currency"},
    {"FRB", "rule", "Final rule on capital plan submissions",
     "https://www.federalregister.gov/agencies/federal-reserve-system"},
    {"EPA", "rule", "Final rule on emission standards for power plants",
     "https://www.federalregister.gov/agencies/environmental-protection-agency"},
    {"FTC", "proposed", "Proposed rule on subscription cancellations",
     "https://www.federalregister.gov/agencies/federal-trade-commission"},
    {"FERC", "notice", "Notice of technical conference on grid reliability",
     "https://www.federalregister.gov/agencies/federal-energy-regulatory-commission"},
    {"Treasury", "rule", "Final rule on outbound investment",
     "https://www.federalregister.gov/agencies/treasury-department"},
    {"FAA", "notice", "Airworthiness directives for transport aircraft",
     "https://www.federalregister.gov/agencies/federal-aviation-administration"},
};

QJsonObject regulatoryDocument(uint32_t seed, const QString& subject, int64_t nowMs)
{
    QJsonArray items;
    forEachDatedRecord(seed, subject, nowMs, 34.0 / 15.0, 15, [&](const QDate& day, TapeRandom& random) {
        const RegulatoryKind& item = pickOf(random, kRegulatoryKinds);
        // The date has no year, so its text alone cannot order records across New Year: "12-30"
        // sorts after "01-02".
        items.append(QJsonObject{{QStringLiteral("date"), day.toString(QStringLiteral("MM-dd"))},
                                 {QStringLiteral("agency"), QString::fromLatin1(item.agency)},
                                 {QStringLiteral("kind"), QString::fromLatin1(item.kind)},
                                 {QStringLiteral("title"), QString::fromUtf8(item.title)},
                                 {QStringLiteral("link"), QString::fromLatin1(item.link)}});
    });
    return {{QStringLiteral("items"), items}};
}

// The yes value is the centre that each day's price is drawn around, as a probability between 0
// and 1.
struct PredictionQuestion {
    const char* category;
    const char* title;
    double yes;  // where the market usually prices it
};

constexpr PredictionQuestion kPredictionQuestions[] = {
    {"Fed", "Fed cuts rates at the next meeting?", 0.35},
    {"Fed", "Fed funds upper bound at or below 4% by year end?", 0.55},
    {"Fed", "Two or more cuts this year?", 0.42},
    {"Economy", "US recession declared this year?", 0.22},
    {"Economy", "CPI year over year above 3% next print?", 0.38},
    {"Economy", "Payrolls above 150k next report?", 0.5},
    {"Economy", "Unemployment rate at 4.5% or higher by year end?", 0.3},
    {"Markets", "S&P 500 closes the year higher?", 0.68},
    {"Markets", "Bitcoin above $100k on the last day of the month?", 0.45},
    {"Markets", "WTI crude above $80 at month end?", 0.25},
    {"Markets", "10-year yield above 4.5% at month end?", 0.33},
    {"Politics", "Government shutdown before the deadline?", 0.27},
    {"Politics", "New tariff package announced this quarter?", 0.6},
    {"Politics", "Debt ceiling raised before the X-date?", 0.8},
    {"Tech", "Largest chipmaker beats revenue guidance?", 0.72},
    {"Tech", "Major AI model release this month?", 0.64},
    {"World", "ECB cuts at its next meeting?", 0.48},
    {"World", "BoJ raises rates this year?", 0.4},
    {"World", "Brent above $90 this quarter?", 0.18},
    {"World", "Eurozone GDP growth positive next quarter?", 0.7},
};
// Invented venues.
constexpr const char* kPredictionVenues[] = {"Quorvex", "Tallimere", "Oddvane"};

// One generator runs through the whole list, so inserting a question changes the figures of those
// after it and leaves those before it alone.
QJsonObject predictionMarketsDocument(TapeRandom& random)
{
    QJsonArray contracts;
    for (const PredictionQuestion& question : kPredictionQuestions) {
        // The noise has a standard deviation of 8 points: 0.35 with a draw of 1.5 becomes 0.47.
        // The clamp matters for the long shots, where 0.18 with a draw of -2.5 would be -0.02 and
        // is held at 0.01.
        const double yes = std::clamp(question.yes + random.normal() * 0.08, 0.01, 0.99);
        // The exponentials spread the sizes unevenly, with many small contracts and a few large
        // ones: volume runs from 20,000 to about 2.97 million dollars and liquidity from 50,000 to
        // about 2.73 million.
        contracts.append(QJsonObject{{QStringLiteral("venue"), QString::fromLatin1(pickOf(random, kPredictionVenues))},
                                     {QStringLiteral("title"), QString::fromUtf8(question.title)},
                                     {QStringLiteral("category"), QString::fromLatin1(question.category)},
                                     {QStringLiteral("yes_mid"), std::round(yes * 1000.0) / 1000.0},
                                     {QStringLiteral("volume_24h_usd"), std::round(2e4 * std::exp(random.uniform() * 5.0))},
                                     {QStringLiteral("liquidity_usd"), std::round(5e4 * std::exp(random.uniform() * 4.0))}});
    }
    return {{QStringLiteral("contracts"), contracts}, {QStringLiteral("data_state"), QStringLiteral("live")}};
}

// Sets both the length of the series and the daily chance of a spike, so a window holds one spike
// on average whatever its length.
constexpr int kWikiBuzzDays = 60;

QJsonObject wikiBuzzDocument(const QString& symbol, uint32_t seed, int64_t nowMs)
{
    // The result is null for a symbol that is not a listed company. The article name then comes
    // from the instrument, and the baseline is drawn instead of being taken from a market cap.
    const StandinCompany* company = standinCompanyFor(symbol);
    const QString article = company ? QString::fromUtf8(company->name) : instrumentFor(symbol).name;
    const QString subject = QStringLiteral("wiki-buzz/") + symbol;
    // This generator is seeded without a date, so a symbol's baseline does not drift from day to
    // day.
    TapeRandom own(tapeSeed(seed, subject));
    // A company worth 1 trillion dollars gets 20,000 + 10,000 = 30,000 views a day. Other symbols
    // get between 800 and 5,800, so the ratio below never divides by zero for them.
    const double baseline = company ? 20000.0 + company->marketCap / 1e8 : 800.0 + own.uniform() * 5000.0;
    const QDate yesterday = standinToday(nowMs).addDays(-1);
    QJsonArray series;
    double latest = baseline;
    for (int day = 0; day < kWikiBuzzDays; ++day) {
        // Each day's views are drawn from its own date, so a day reads the same whenever asked.
        const QDate date = yesterday.addDays(day - kWikiBuzzDays + 1);
        TapeRandom random = datedRandom(seed, subject, date);
        // The size of a spike, 2 to 5 times the usual views, is drawn only on a spike day. The
        // extra draw shifts nothing on other days, as each has its own generator.
        const double spike = random.uniform() < 1.0 / kWikiBuzzDays ? 2.0 + random.uniform() * 3.0 : 1.0;
        const double weekly = date.dayOfWeek() > 5 ? 0.8 : 1.0;
        // Overwritten on each pass, so after the loop it holds yesterday's views, the newest point
        // of the series.
        latest = std::round(baseline * weekly * spike * std::exp(random.normal() * 0.15));
        series.append(QJsonObject{{QStringLiteral("date"), date.toString(Qt::ISODate)}, {QStringLiteral("views"), latest}});
    }
    // The ratio is taken from the unrounded baseline and kept to two decimals: 45,000 views on a
    // baseline of 30,000 give 1.5.
    return {{QStringLiteral("symbol"), symbol},
            {QStringLiteral("article"), article},
            {QStringLiteral("latest"), latest},
            {QStringLiteral("baseline"), std::round(baseline)},
            {QStringLiteral("ratio"), std::round(latest / baseline * 100.0) / 100.0},
            {QStringLiteral("series"), series}};
}

// The detail pattern has a single place for a product code, and the kind and label beside it match
// its wording.
struct FdaAction {
    const char* kind;
    const char* label;
    const char* detail;  // %1: a product
};

constexpr FdaAction kFdaActions[] = {
    {"NEW_DRUG", "Novel approval", "%1 approved for first use"},
    {"NEW_INDICATION", "New indication", "%1 approved for an additional indication"},
    {"APPROVAL", "Approval", "supplemental approval for %1"},
    {"APPROVAL", "Generic approval", "first generic of %1"},
    {"RECALL_I", "Class I recall", "%1 recalled over sterility concerns"},
    {"RECALL_II", "Class II recall", "%1 recalled over a labelling error"},
};

QJsonObject fdaCatalystsDocument(uint32_t seed, const QString& subject, int64_t nowMs)
{
    QJsonArray events;
    forEachDatedRecord(seed, subject, nowMs, 34.0 / 30.0, 30, [&](const QDate& day, TapeRandom& random) {
        const FdaAction& action = pickOf(random, kFdaActions);
        // The product is drawn ahead of the company, although it appears after it in the row.
        const QString product = compoundCode(random);
        events.append(QJsonObject{{QStringLiteral("kind"), QString::fromLatin1(action.kind)},
                                  {QStringLiteral("label"), QString::fromUtf8(action.label)},
                                  {QStringLiteral("date"), day.toString(Qt::ISODate)},
                                  {QStringLiteral("company"), inventedIssuer(random, IssuerKind::Biotech).name},
                                  {QStringLiteral("detail"), QString::fromUtf8(action.detail).arg(product)}});
    });
    return {{QStringLiteral("events"), events}};
}

// Ordered from best to worst, because the screen picks a rating by position from the score.
constexpr const char* kIntelRatings[] = {"STRONG", "BUY", "WATCH", "NEUTRAL"};
constexpr const char* kIntelComponents[] = {"trend", "momentum", "volume", "breadth", "insider", "options flow",
                                            "short interest", "earnings drift"};

// The New York day of the newest screen: it builds at 17:25 after each session's close.
QDate intelScreenDay(int64_t nowMs)
{
    const QDateTime newYork = QDateTime::fromMSecsSinceEpoch(nowMs, QTimeZone(QByteArrayLiteral("America/New_York")));
    QDate day = newYork.date();
    // Monday at 10:00 is before the build, so the search starts from Sunday and goes back to a
    // business day. A closed day is treated the same way at any hour.
    if (newYork.time() < QTime(17, 25) || isExchangeClosed(day))
        day = businessDayBefore(day.addDays(-1), 0);
    return day;
}

// Draws 25 issuers, scores each on the eight components and returns them best first. The scores
// come from the daily generator, while the closes and the day follow the clock.
QJsonObject intelScreenDocument(TapeRandom& random, int64_t nowMs, uint32_t seed)
{
    std::vector<std::pair<int, QJsonObject>> screened;
    for (int i = 0; i < 25; ++i) {
        const Issuer issuer = anyIssuer(random, 0.25);
        QStringList why;
        int score = 0;
        for (const char* component : kIntelComponents) {
            // Each component gives -2 to 17 points, so eight of them sum to between -16 and 136,
            // with a mean of 60.
            const int points = int(random.below(20)) - 2;
            score += points;
            // Only the plus sign has to be added, since a negative number brings its own minus.
            const QString sign = points >= 0 ? QStringLiteral("+") : QString();
            why.append(QStringLiteral("%1 %2%3").arg(QString::fromLatin1(component), sign, QString::number(points)));
        }
        // The clamp applies to the total only. The points listed in the reasons keep their drawn
        // values, so they can add up to more than the score shown.
        score = std::clamp(score, 0, 100);
        // The limits are inclusive: 60 is STRONG, 59 and 45 are BUY, 44 and 30 are WATCH, and 29
        // is NEUTRAL.
        const char* rating = kIntelRatings[score >= 60 ? 0 : score >= 45 ? 1 : score >= 30 ? 2 : 3];
        // The score is kept beside the row so that the sort need not read it back out of the JSON.
        screened.push_back({score, QJsonObject{{QStringLiteral("symbol"), issuer.ticker},
                                              {QStringLiteral("confluence"), score},
                                              {QStringLiteral("close"), std::round(lastCloseOf(issuer.ticker, seed, nowMs) * 100.0) / 100.0},
                                              {QStringLiteral("rating"), QString::fromLatin1(rating)},
                                              {QStringLiteral("why"), why.join(QStringLiteral(" · "))}}});
    }
    // Issuers with equal scores stay in the order they were drawn, which keeps the table the same
    // from one request to the next.
    std::stable_sort(screened.begin(), screened.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
    QJsonArray rows;
    for (const auto& entry : screened)
        rows.append(entry.second);
    return {{QStringLiteral("day"), intelScreenDay(nowMs).toString(Qt::ISODate)}, {QStringLiteral("signals"), rows}};
}

constexpr const char* kReportTimes[] = {"BMO", "AMC", "AMC", "BEFOREOPEN", "AFTERCLOSE", "DURINGDAY"};

// A listed company's report of a quarter: a business day of its season, three to seven weeks
// after the quarter ends, drawn from the seed, the symbol and the quarter. Its newest report not
// older than five days: the same date, and the same estimate, at every clock.
QDate listedReportDay(uint32_t seed, const QString& symbol, const QDate& today, QDate* quarter)
{
    // Integer division finds the first month of the quarter: August gives (8 - 1) / 3 * 3 + 1 = 7,
    // so 1 July.
    QDate start(today.year(), (today.month() - 1) / 3 * 3 + 1, 1);
    // Starts two quarters back, because the report on an earlier quarter may still be due or only
    // a few days old.
    start = start.addMonths(-6);
    for (int i = 0; i < 4; ++i, start = start.addMonths(3)) {
        // The generator depends on the seed, the symbol and the quarter but not on the clock, so
        // each quarter's date stays fixed as today moves past it.
        TapeRandom draw = datedRandom(seed, QStringLiteral("earnings ") + symbol, start);
        // The quarter from 1 April reports between 21 July and 17 August, before any move to a
        // business day.
        const QDate day = businessDayAfter(start.addMonths(3).addDays(20 + int(draw.below(28))), 0);
        // On 10 August a report dated 5 August is still returned; one dated 4 August is passed
        // over for the next quarter's. The caller gets that quarter's first day through the
        // pointer, which must not be null.
        if (day >= today.addDays(-5)) {
            *quarter = start;
            return day;
        }
    }
    *quarter = start;
    return businessDayAfter(start.addMonths(3).addDays(20), 0);
}

// Two loops feed one lambda: the first adds one report for each listed company, the second a few
// invented names for each business day near today. The lambda draws the estimates from the
// generator it is given.
QJsonObject earningsCalendarDocument(int64_t nowMs, uint32_t seed)
{
    const QDate today = standinToday(nowMs);
    QJsonArray entries;
    // Every report is drawn from its own date: a listed company's from its quarter, priced at the
    // close before the quarter began; an invented name's from its report day, priced a month before it.
    const auto entry = [&](const QString& symbol, const QDate& day, TapeRandom& random, double marketCap, double revenueTtm,
                           double estimatePrice) {
        // At a price of 100 dollars and 25 times earnings, a year earns 4.00 and the quarter 1.00.
        const double eps = estimatePrice / (15.0 + random.uniform() * 25.0) / 4.0;  // a quarter at 15 to 40 times earnings
        // Unconfirmed dates carry no count, thinly covered names no estimate, and the options
        // market's implied move is missing where no options trade.
        const bool dateConfirmed = random.uniform() >= 0.08;
        // The flags and the implied move are drawn even when a field ends up null. The number of
        // draws per entry thus stays the same, which matters for invented names that share one
        // generator for the day.
        const bool covered = random.uniform() >= 0.1;
        const double impliedMove = 0.02 + random.uniform() * 0.12;
        const bool optionable = random.uniform() >= 0.15;
        // A default QJsonValue is null, so an unknown figure keeps its key in the object.
        // days_to_report is 0 on the report day and negative for reports already out.
        entries.append(QJsonObject{
            {QStringLiteral("symbol"), symbol},
            {QStringLiteral("report_date"), day.toString(Qt::ISODate)},
            {QStringLiteral("days_to_report"), dateConfirmed ? QJsonValue(int(today.daysTo(day))) : QJsonValue()},
            {QStringLiteral("time_of_day"), QString::fromLatin1(pickOf(random, kReportTimes))},
            {QStringLiteral("eps_estimate"), covered ? QJsonValue(std::round(eps * 100.0) / 100.0) : QJsonValue()},
            {QStringLiteral("implied_move"),
             optionable ? QJsonValue(std::round(impliedMove * 1e4) / 1e4) : QJsonValue()},
            {QStringLiteral("revenue_estimate"), std::round(revenueTtm / 4.0 / 1e6) * 1e6},
            {QStringLiteral("market_cap_usd"), std::round(marketCap / 1e6) * 1e6}});
    };
    for (const StandinCompany& company : standinCompanies()) {
        const QString symbol = QString::fromLatin1(company.symbol);
        QDate quarter;
        const QDate day = listedReportDay(seed, symbol, today, &quarter);
        // The key differs from the one that draws the report day, so the estimates do not reuse
        // the same numbers as the date.
        TapeRandom random = datedRandom(seed, QStringLiteral("earnings report ") + symbol, quarter);
        // The price before the quarter is fixed, which keeps the earnings estimate the same at
        // every clock. Today's close would make it move each day.
        const double price = instrumentCloseOn(instrumentFor(symbol), seed, openDayBefore(quarter));
        // Its size is today's, at the state's close.
        const double close = lastCloseOf(symbol, seed, nowMs);
        // The market cap uses the latest close and the estimate the older price, so only the size
        // follows the market.
        entry(symbol, day, random, marketCapAt(company, close), company.revenueTtm, price);
    }
    // Invented names report on the business days from five days back to three weeks on, one to
    // three a day, as a real season always has some.
    for (QDate day = today.addDays(-5); day <= today.addDays(20); day = day.addDays(1)) {
        if (day.dayOfWeek() > 5 || isExchangeClosed(day))
            continue;
        // One generator per report day supplies the count, the tickers and all their figures, so a
        // day's names stay the same while the window slides over it.
        TapeRandom random = datedRandom(seed, QStringLiteral("earnings invented"), day);
        // The count is drawn once, when the loop starts, and is 1, 2 or 3.
        for (int count = 1 + int(random.below(3)); count > 0; --count) {
            const QString ticker = inventedIssuer(random).ticker;
            // Gives sizes from 500 million to about 202 billion dollars, with small companies the
            // most common.
            const double marketCap = 5e8 * std::exp(random.uniform() * 6.0);
            const double price = instrumentCloseOn(instrumentFor(ticker), seed, openDayBefore(day.addDays(-30)));
            // Revenue is 0.2 to 1.2 times the market cap. It is drawn before the lambda runs and
            // so comes ahead of the estimate's draws.
            entry(ticker, day, random, marketCap, marketCap * (0.2 + random.uniform()), price);
        }
    }
    return {{QStringLiteral("entries"), entries}};
}

// The kind also decides what fills the %1 of the action, so a new entry with a placeholder needs a
// kind that yields the right sort of value.
struct CorpAction {
    const char* kind;
    const char* action;  // %1: a ratio, an amount or a name
};

constexpr CorpAction kCorpActions[] = {
    {"revsplit", "1-for-%1 reverse split"},  {"fwdsplit", "%1-for-1 forward split"},
    {"dist", "special dividend $%1"},        {"cusip", "CUSIP change"},
    {"mna", "merger completed; delisted"},   {"name", "name change to %1"},
    {"dist", "spin-off distribution"},       {"mna", "tender offer expired"},
};

// An action every half hour on average, over the last twelve hours.
QJsonObject corpActionsDocument(uint32_t seed, int64_t nowMs)
{
    // Twenty-four half-hour slots cover twelve hours. Days::Every keeps weekends and holidays, so
    // the newest row is at most an hour old on those days as well.
    const QJsonArray rows = slottedRows(seed, QStringLiteral("corp-actions-feed"), nowMs, 30 * 60'000, 24, Days::Every,
                                        [](TapeRandom& random, const QDateTime& time) {
        const Issuer issuer = inventedIssuer(random);
        const CorpAction& action = pickOf(random, kCorpActions);
        QString text = QString::fromUtf8(action.action);
        // Actions without a placeholder skip the draw. Each row has its own generator, so this
        // does not affect the others.
        if (text.contains(QLatin1String("%1"))) {
            const QString kind = QString::fromLatin1(action.kind);
            // A dividend is 0.25 to 4.25 dollars, a name change takes a second invented name, and
            // what is left, the splits, gets a whole ratio from 2 to 20.
            text = text.arg(kind == QLatin1String("dist")  ? QString::number(0.25 + random.uniform() * 4.0, 'f', 2)
                            : kind == QLatin1String("name") ? inventedIssuer(random).name
                                                            : QString::number(2 + random.below(19)));
        }
        // The time is in UTC and has no date. The feed spans less than a day, so each time of day
        // still points to one moment.
        return QJsonObject{{QStringLiteral("time"), time.toString(QStringLiteral("HH:mm"))},
                           {QStringLiteral("symbol"), issuer.ticker},
                           {QStringLiteral("company"), issuer.name},
                           {QStringLiteral("action"), text},
                           {QStringLiteral("kind"), QString::fromLatin1(action.kind)}};
    });
    return {{QStringLiteral("rows"), rows}};
}

struct PipelineEvent {
    const char* kind;
    const char* event;  // %1: dollars, %2: a price
};

constexpr PipelineEvent kPipelineEvents[] = {
    {"ipo", "S-1 filed · %1 raise"},     {"ipo", "priced at $%2"},     {"ipo", "terms set · %1 raise"},
    {"spinoff", "Form 10 effective"},    {"ma", "S-4 filed · merger"}, {"withdrawn", "registration withdrawn"},
    {"spac", "SPAC merger vote set"},
};

// An event names at most one figure: a raise (%1) or a price (%2).
QString pipelineEventText(TapeRandom& random, const PipelineEvent& event)
{
    const QString pattern = QString::fromUtf8(event.event);
    // The raise runs from 50 million to about 1.66 billion dollars, with smaller ones more common.
    if (pattern.contains(QLatin1String("%1")))
        return pattern.arg(compactDollars(5e7 * std::exp(random.uniform() * 3.5)));
    // arg fills the lowest-numbered placeholder left in the text, so a %2 standing alone is
    // replaced by this first call. Prices run from 8 to 38 dollars.
    if (pattern.contains(QLatin1String("%2")))
        return pattern.arg(8.0 + random.uniform() * 30.0, 0, 'f', 2);
    return pattern;
}

QJsonObject ipoPipelineDocument(uint32_t seed, const QString& subject, int64_t nowMs)
{
    QJsonArray rows;
    forEachDatedRecord(seed, subject, nowMs, 34.0 / 20.0, 20, [&](const QDate& day, TapeRandom& random) {
        const Issuer issuer = inventedIssuer(random);
        const PipelineEvent& event = pickOf(random, kPipelineEvents);
        // The text is built before the row, so its draw, if it has one, comes ahead of the draw
        // that leaves about 15 in 100 tickers blank.
        const QString text = pipelineEventText(random, event);
        rows.append(QJsonObject{{QStringLiteral("date"), day.toString(Qt::ISODate)},
                                {QStringLiteral("ticker"), random.uniform() < 0.85 ? issuer.ticker : QString()},
                                {QStringLiteral("company"), issuer.name},
                                {QStringLiteral("event"), text},
                                {QStringLiteral("kind"), QString::fromLatin1(event.kind)}});
    });
    return {{QStringLiteral("rows"), rows}};
}

// A table drawn from the request's daily generator, or (a dated tape) from each record's day.
using EventsDocument = QJsonObject (*)(TapeRandom& daily, int64_t nowMs, uint32_t seed, const QString& subject);

// The builders are plain function pointers with one shared signature, so the lambdas in the table
// must not capture and each ignores the arguments it has no use for.
struct EventsPath {
    const char* path;
    EventsDocument document;
    // This flag only decides whether datedEventPaths lists the path; eventsReply calls dated and
    // undated builders alike.
    bool dated = false;  // a tape of dated records, each drawn from its own day
};

constexpr EventsPath kEventsPaths[] = {
    {"/api/panels/central-banks",
     [](TapeRandom&, int64_t now, uint32_t seed, const QString& subject) { return centralBanksDocument(seed, subject, now); },
     true},
    {"/api/panels/earnings-calendar",
     [](TapeRandom&, int64_t now, uint32_t seed, const QString&) { return earningsCalendarDocument(now, seed); }},
    {"/api/panels/fda-catalysts",
     [](TapeRandom&, int64_t now, uint32_t seed, const QString& subject) { return fdaCatalystsDocument(seed, subject, now); },
     true},
    {"/api/panels/intel-screen",
     [](TapeRandom& r, int64_t now, uint32_t seed, const QString&) { return intelScreenDocument(r, now, seed); }},
    {"/api/panels/ipo-pipeline",
     [](TapeRandom&, int64_t now, uint32_t seed, const QString& subject) { return ipoPipelineDocument(seed, subject, now); },
     true},
    {"/api/panels/prediction-markets",
     [](TapeRandom& random, int64_t, uint32_t, const QString&) { return predictionMarketsDocument(random); }},
    {"/api/panels/regulatory",
     [](TapeRandom&, int64_t now, uint32_t seed, const QString& subject) { return regulatoryDocument(seed, subject, now); },
     true},
    {"/api/panels/trial-setbacks",
     [](TapeRandom&, int64_t now, uint32_t seed, const QString& subject) { return trialSetbacksDocument(seed, subject, now); },
     true},
};

}  // namespace

// Returns nullopt for a path that is not an events path, so the caller can tell "not mine" from a
// reply.
std::optional<HttpReply> eventsReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    if (path == QLatin1String("/api/calendar"))
        return calendarReply(market);
    if (path == QLatin1String("/api/panels/catalysts"))
        return HttpReply::json(200, catalystsDocument(market.seed(), market.nowMs()));
    if (path == QLatin1String("/api/panels/corp-actions-feed"))
        return HttpReply::json(200, corpActionsDocument(market.seed(), market.nowMs()));
    for (const EventsPath& candidate : kEventsPaths) {
        if (path == QLatin1String(candidate.path)) {
            // Built afresh for each request, so no draw carries over to the next one. The dated
            // builders ignore it and use the request key as their subject instead.
            TapeRandom random = dailyRandom(request, market);
            return HttpReply::json(200, candidate.document(random, market.nowMs(), market.seed(), requestKey(request)));
        }
    }
    if (path != QLatin1String("/api/panels/wiki-buzz"))
        return std::nullopt;
    // The generator offered to the callback is left unused, because the views are drawn from the
    // symbol's own seed and from each day's date.
    return symbolTableReply(request, market, [&market](const QString& symbol, TapeRandom&) {
        return HttpReply::json(200, wikiBuzzDocument(symbol, market.seed(), market.nowMs()));
    });
}

// Read from the same table that serves the requests, so a newly flagged entry appears here without
// further work.
QStringList datedEventPaths()
{
    QStringList paths;
    for (const EventsPath& candidate : kEventsPaths)
        if (candidate.dated)
            paths << QString::fromLatin1(candidate.path);
    return paths;
}

QStringList predictionVenueNames()
{
    return namesOf(kPredictionVenues);
}

QStringList eventsPaths()
{
    // These four paths are matched by hand in eventsReply, so a new one there has to be added here
    // too. Table entries follow by themselves.
    QStringList paths{QStringLiteral("/api/calendar"), QStringLiteral("/api/panels/catalysts"),
                      QStringLiteral("/api/panels/corp-actions-feed"), QStringLiteral("/api/panels/wiki-buzz")};
    for (const EventsPath& candidate : kEventsPaths)
        paths << QString::fromLatin1(candidate.path);
    return paths;
}

}  // namespace veltrane::standin
