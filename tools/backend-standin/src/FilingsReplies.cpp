/*
 * Answers the filings and award panels with invented documents, choosing the document by request
 * path. A table row supplies a panel's labels and sizes, and one builder serves each table:
 * filingsDocument for the dated filings, awardDocument for the awards, with activist stakes built
 * apart because their rows have another shape. Dated rows go through datedRows, which stamps the
 * date before a callback draws the other fields. Every draw advances the generator it uses, so
 * adding, removing or moving one changes the values drawn after it. The family functions at the
 * end join these panels with the events, company-detail and ownership ones.
 */
#include "FilingsReplies.h"

#include "CompanyDetailReplies.h"
#include "EventsReplies.h"
#include "IssuerNames.h"
#include "OwnershipReplies.h"
#include "TapeRandom.h"

#include <QJsonArray>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace veltrane::standin {
namespace {

// Selects the wording in filingDetail and the issuer type in issuerKindOf. A new kind needs a case
// in the first, or its rows get an empty detail; the second falls back to IssuerKind::Any.
enum class FilingKind {
    GoingPrivate,
    LateFiler,
    TenderOffer,
    PassiveStake,
    DrugShortage,
    TradeAction,
    Buyback,
    Spinoff,
    BondIssue,
    Bankruptcy,
    Restatement,
    GoingConcern,
    MaterialWeakness,
};

struct FilingsTape {
    const char* path;
    FilingKind kind;
    const char* heroLabel;
    // This text goes through arg(), so it must hold %1 once and no other numbered placeholder. The
    // hero label and footer are copied as they are, which is why "5%+" can stand in them.
    const char* sub;  // %1: the number of filings
    const char* footer;
    // The day count written in `sub` is in calendar days and is not derived from this: 10, 21 and
    // 42 business days go with "last 14", "last 30" and "last 60 days". Change the two together.
    int windowDays;   // how far back the filings reach, in business days
    // Compared with one uniform draw per row: at 0.7, about 25 of some 36 rows come out new.
    double newShare;  // the share of fresh filings; the rest are amendments
};

// A row added here is both served by filingsReply and listed by datedFilingPaths. Paths must
// differ, since the lookup stops at the first match.
constexpr FilingsTape kFilingsTapes[] = {
    {"/api/panels/going-private", FilingKind::GoingPrivate, "NEW TAKE-PRIVATE FILINGS",
     "SC 13E-3 going-private filings · last 30 days · %1 total", "13E-3 = going-private transaction statement", 21,
     0.7},
    {"/api/panels/late-filers", FilingKind::LateFiler, "NEW LATE NOTICES",
     "NT 10-K / NT 10-Q notices · last 30 days · %1 total", "NT = notification of late filing (Rule 12b-25)", 21, 0.85},
    {"/api/panels/tender-offers", FilingKind::TenderOffer, "NEW TENDER OFFERS",
     "SC TO-T / SC TO-I filings · last 30 days · %1 total", "TO-T = third-party offer · TO-I = issuer offer", 21, 0.6},
    {"/api/panels/passive-stakes", FilingKind::PassiveStake, "NEW 5%+ PASSIVE STAKES",
     "SC 13G filings · last 14 days · %1 total", "13G = 5%+ stake held passively", 10, 0.65},
    {"/api/panels/drug-shortages", FilingKind::DrugShortage, "NEW SHORTAGES",
     "FDA drug shortage list · last 60 days · %1 entries", "FDA CDER shortage database · NEW = newly listed", 42, 0.5},
    {"/api/panels/tariff-tape", FilingKind::TradeAction, "NEW TRADE ACTIONS",
     "Federal Register tariff and trade notices · last 30 days · %1 total",
     "Section 232 / 301 / AD-CVD notices · NEW = initial action", 21, 0.6},
    {"/api/panels/buyback-filings", FilingKind::Buyback, "NEW BUYBACK PLANS",
     "8-K repurchase authorisations · last 30 days · %1 total", "EDGAR full-text 8-K signals · NEW = fresh filing",
     21, 0.8},
    {"/api/panels/spinoff-filings", FilingKind::Spinoff, "NEW SPIN-OFF FILINGS",
     "Form 10 / 8-K separation filings · last 60 days · %1 total", "Form 10 = registration of the spun-off company",
     42, 0.55},
    {"/api/panels/bond-issuance", FilingKind::BondIssue, "NEW DEBT OFFERINGS",
     "424B2 / 8-K note offerings · last 14 days · %1 total", "EDGAR prospectus supplements · NEW = fresh offering", 10,
     0.9},
    {"/api/panels/bankruptcy-filings", FilingKind::Bankruptcy, "NEW CH.11 CASES",
     "8-K Item 1.03 bankruptcy filings · last 60 days · %1 total", "Item 1.03 = bankruptcy or receivership", 42, 0.75},
    {"/api/panels/restatement-filings", FilingKind::Restatement, "NEW NON-RELIANCE",
     "8-K Item 4.02 non-reliance notices · last 60 days · %1 total",
     "Item 4.02 = prior financial statements should no longer be relied upon", 42, 0.8},
    {"/api/panels/going-concern", FilingKind::GoingConcern, "NEW DOUBT OPINIONS",
     "10-K / 10-Q going-concern language · last 60 days · %1 total",
     "substantial doubt about the ability to continue as a going concern", 42, 0.7},
    {"/api/panels/material-weakness", FilingKind::MaterialWeakness, "NEW WEAKNESSES",
     "10-K Item 9A material weakness disclosures · last 60 days · %1 total",
     "Item 9A = controls and procedures · NEW = first disclosure", 42, 0.7},
};

constexpr const char* kShortageDrugs[] = {
    "Amoxicillin oral suspension", "Cisplatin injection",       "Methotrexate injection",
    "Lidocaine HCl injection",     "Albuterol sulfate solution", "Dextrose 50% injection",
    "Carboplatin injection",       "Methylphenidate ER tablets", "Bupivacaine HCl injection",
    "Sterile water for injection", "Furosemide injection",       "Vancomycin HCl for injection",
};
constexpr const char* kTradeGoods[] = {"steel wire rod", "aluminium extrusions", "solar cells and modules",
                                       "lithium-ion batteries", "hardwood plywood", "passenger tyres",
                                       "semiconductor wafers", "forged steel fittings", "quartz surface products",
                                       "brake drums", "ceramic tile", "electric vehicles"};
constexpr const char* kTradeOrigins[] = {"China", "Vietnam", "Mexico", "India", "Korea", "Thailand", "Turkey",
                                         "Indonesia", "Malaysia", "Brazil"};
// filingDetail fills every template with the same three values: %1 the rate, %2 the goods, %3 the
// origin. The numbers decide the places, so a template may use them in any order but needs all
// three. The bare "%" after %1 is printed.
constexpr const char* kTradeActions[] = {"Section 301 duty of %1% on %2 from %3", "AD order on %2 from %3, %1% margin",
                                         "CVD preliminary on %2 from %3, %1% rate",
                                         "Section 232 tariff of %1% on %2, %3 exclusion ended"};
constexpr const char* kTradeAgencies[] = {"Office of the U.S. Trade Representative", "Commerce · ITA",
                                          "U.S. International Trade Commission"};
constexpr const char* kSpinUnits[] = {"industrial", "consumer health", "energy", "payments", "specialty chemicals",
                                      "cloud software", "medical devices", "real estate"};
// "NT 10-K" is listed twice so that it fills two of the four slots pickOf draws from.
constexpr const char* kLateForms[] = {"NT 10-K", "NT 10-Q", "NT 10-K", "NT 20-F"};
constexpr const char* kLateReasons[] = {"audit not yet complete", "impairment review pending",
                                        "auditor change", "restatement review", "inventory count delayed"};
constexpr const char* kRestatementAreas[] = {"revenue recognition", "lease accounting", "inventory valuation",
                                             "stock compensation", "tax provision", "segment reporting"};
constexpr const char* kWeaknessAreas[] = {"IT general controls", "revenue cut-off", "inventory controls",
                                          "segregation of duties", "financial close process",
                                          "acquired-business controls"};
constexpr const char* kCourts[] = {"D. Delaware", "S.D. Texas", "S.D. New York", "D. New Jersey", "N.D. Texas"};

// Builds the free-text column of one row from the row's own generator. Only the bond and
// restatement cases read `year`, the year of the row's filing date; the others depend on the draws
// alone.
QString filingDetail(FilingKind kind, TapeRandom& random, int year)
{
    switch (kind) {
    case FilingKind::GoingPrivate:
        return QStringLiteral("$%1/sh cash by %2").arg(QString::number(5.0 + random.uniform() * 75.0, 'f', 2),
                                                       inventedInvestor(random));
    case FilingKind::LateFiler:
        return QStringLiteral("%1 · %2")
            .arg(QString::fromUtf8(pickOf(random, kLateForms)), QString::fromUtf8(pickOf(random, kLateReasons)));
    case FilingKind::TenderOffer:
        return QStringLiteral("$%1/sh tender by %2")
            .arg(QString::number(3.0 + random.uniform() * 90.0, 'f', 2), inventedInvestor(random));
    // Stakes start at 5.0 because the panel is about holdings of 5% and more; a uniform draw of
    // 0.5 gives 5.0 + 3.0, printed as "8.0%".
    case FilingKind::PassiveStake:
        return QStringLiteral("%1 · %2% passive")
            .arg(inventedInvestor(random), QString::number(5.0 + random.uniform() * 6.0, 'f', 1));
    case FilingKind::DrugShortage:
        return QStringLiteral("%1 · %2")
            .arg(QString::fromUtf8(pickOf(random, kShortageDrugs)),
                 random.uniform() < 0.7 ? QStringLiteral("currently in shortage") : QStringLiteral("resolved"));
    // Rates move in steps of five from 10: a draw of 3 gives 10 + 15, so the text reads, for
    // instance, "AD order on ceramic tile from Brazil, 25% margin".
    case FilingKind::TradeAction:
        return QString::fromUtf8(pickOf(random, kTradeActions))
            .arg(QString::number(10 + random.below(16) * 5), QString::fromUtf8(pickOf(random, kTradeGoods)),
                 QString::fromUtf8(pickOf(random, kTradeOrigins)));
    // The exponential spreads sizes evenly by ratio, so small plans outnumber large ones. It
    // starts at $200 million for a draw of 0; a draw of 0.5 gives 2e8 * e^2.25, about $1.9
    // billion.
    case FilingKind::Buyback:
        return QStringLiteral("%1 repurchase authorised").arg(compactDollars(2e8 * std::exp(random.uniform() * 4.5)));
    case FilingKind::Spinoff:
        return QStringLiteral("separation of the %1 unit").arg(QString::fromUtf8(pickOf(random, kSpinUnits)));
    // The size is a whole multiple of $250 million: a draw of 3 gives $1 billion. The note runs at
    // least three years: filed in 2025 with a draw of 7, it is due in 2035.
    case FilingKind::BondIssue:
        return QStringLiteral("%1 %2% senior notes due %3")
            .arg(compactDollars(2.5e8 * (1 + random.below(12))), QString::number(4.0 + random.uniform() * 4.0, 'f', 3),
                 QString::number(year + 3 + int(random.below(28))));
    case FilingKind::Bankruptcy:
        return QStringLiteral("Chapter 11 · %1").arg(QString::fromUtf8(pickOf(random, kCourts)));
    // The year restated lies before the filing year: a 2025 filing names FY2024 for a draw of 0
    // and FY2023 for a draw of 1.
    case FilingKind::Restatement:
        return QStringLiteral("non-reliance · FY%1 %2")
            .arg(QString::number(year - 1 - int(random.below(2))),
                 QString::fromUtf8(pickOf(random, kRestatementAreas)));
    case FilingKind::GoingConcern:
        return QStringLiteral("substantial doubt · %1")
            .arg(random.uniform() < 0.6 ? QStringLiteral("10-K") : QStringLiteral("10-Q"));
    case FilingKind::MaterialWeakness:
        return QStringLiteral("material weakness · %1").arg(QString::fromUtf8(pickOf(random, kWeaknessAreas)));
    }
    return {};
}

// Picks the type of issuer to draw for a row. The industrial issuer of a trade action never shows,
// as filingsDocument puts an agency in its place and leaves the ticker empty.
IssuerKind issuerKindOf(FilingKind kind)
{
    switch (kind) {
    case FilingKind::DrugShortage: return IssuerKind::Biotech;
    case FilingKind::TradeAction: return IssuerKind::Industrial;
    default: return IssuerKind::Any;
    }
}

// About `perDay` rows on each business day of the window, newest first, each day's drawn from
// its own generator for `subject`; `fill` completes each row.
QJsonArray datedRows(uint32_t seed, const QString& subject, int64_t nowMs, double perDay, int windowDays,
                     const std::function<void(QJsonObject&, TapeRandom&)>& fill)
{
    QJsonArray rows;
    forEachDatedRecord(seed, subject, nowMs, perDay, windowDays, [&](const QDate& day, TapeRandom& random) {
        // The date goes in before `fill` runs because filingsDocument reads it back from the row
        // to get the filing year.
        QJsonObject row{{QStringLiteral("date"), day.toString(Qt::ISODate)}};
        fill(row, random);
        rows.append(row);
    });
    return rows;
}

// Builds the document for one entry of kFilingsTapes. The callback fills a row and counts the new
// ones in `fresh`, so the counts are read only once datedRows has returned.
QJsonObject filingsDocument(const FilingsTape& tape, uint32_t seed, const QString& subject, int64_t nowMs)
{
    int fresh = 0;
    // Dividing by the window keeps every tape near 36 rows whatever its length: 3.6 a day over 10
    // days, about 0.86 a day over 42.
    const QJsonArray rows = datedRows(seed, subject, nowMs, 36.0 / tape.windowDays, tape.windowDays,
                                      [&](QJsonObject& row, TapeRandom& random) {
        const bool trade = tape.kind == FilingKind::TradeAction;
        // Drawn even for a trade action, which shows neither its name nor its ticker. Skipping it
        // there would shift the later draws and change those rows.
        const Issuer issuer = inventedIssuer(random, issuerKindOf(tape.kind));
        // Trade actions are the government's, not an issuer's: no ticker.
        const bool listed = !trade && !(tape.kind == FilingKind::DrugShortage && random.uniform() < 0.3);
        // Drawn after the listing test above, which takes a draw of its own only for drug
        // shortages. About three in ten of those rows have a company name but an empty ticker.
        const bool isNew = random.uniform() < tape.newShare;
        fresh += isNew ? 1 : 0;
        row.insert(QStringLiteral("ticker"), listed ? issuer.ticker : QString());
        row.insert(QStringLiteral("company"),
                   trade ? QString::fromUtf8(pickOf(random, kTradeAgencies)) : issuer.name);
        // A note's maturity counts from the year it was filed.
        const int year = QDate::fromString(row.value(QStringLiteral("date")).toString(), Qt::ISODate).year();
        // filingDetail goes on with the same generator, so the detail depends on how many draws
        // were made above it.
        row.insert(QStringLiteral("detail"), filingDetail(tape.kind, random, year));
        row.insert(QStringLiteral("is_new"), isNew);
    });
    // Taken from the finished array, so total_count and the number in `sub` agree with the rows
    // sent even when the days yield more or fewer than 36.
    const int count = int(rows.size());
    return {{QStringLiteral("rows"), rows},
            {QStringLiteral("total_count"), count},
            {QStringLiteral("new_count"), fresh},
            {QStringLiteral("hero_label"), QString::fromUtf8(tape.heroLabel)},
            {QStringLiteral("sub"), QString::fromUtf8(tape.sub).arg(count)},
            {QStringLiteral("footer"), QString::fromUtf8(tape.footer)}};
}

// Kept apart from filingsDocument because its rows carry an extra `activist` field and the
// document has no hero label, sub or footer. The rate of 34 over 15 business days comes to about
// 2.3 rows a day.
QJsonObject activistStakesDocument(uint32_t seed, const QString& subject, int64_t nowMs)
{
    int fresh = 0;
    const QJsonArray rows = datedRows(seed, subject, nowMs, 34.0 / 15.0, 15, [&](QJsonObject& row, TapeRandom& random) {
        const Issuer issuer = inventedIssuer(random);
        const bool isNew = random.uniform() < 0.6;
        fresh += isNew ? 1 : 0;
        row.insert(QStringLiteral("ticker"), issuer.ticker);
        row.insert(QStringLiteral("company"), issuer.name);
        row.insert(QStringLiteral("activist"), inventedInvestor(random));
        // Stakes start at 5%: a uniform draw of 0.5 gives 5.0 + 4.5, printed as "9.5% stake".
        row.insert(QStringLiteral("detail"), QStringLiteral("%1% stake").arg(5.0 + random.uniform() * 9.0, 0, 'f', 1));
        row.insert(QStringLiteral("is_new"), isNew);
    });
    return {{QStringLiteral("rows"), rows}, {QStringLiteral("total_count"), int(rows.size())}, {QStringLiteral("new_count"), fresh}};
}

struct AwardTape {
    const char* path;
    // Each tape must name six: a shorter list leaves null pointers at the end of the array, and
    // picking one would give a row a blank agency.
    const char* agencies[6];
    double largest;  // the size of the largest award on the tape, in dollars
    const char* heroLabel;
    const char* footer;
};

constexpr AwardTape kAwardTapes[] = {
    {"/api/panels/federal-contracts", {"DoD", "HHS", "VA", "DHS", "GSA", "DOE"}, 4.0e9, "OBLIGATED · LAST 7 DAYS",
     "USAspending.gov prime contract awards over $25M"},
    {"/api/panels/defense-contracts", {"Army", "Navy", "Air Force", "DLA", "MDA", "SOCOM"}, 6.0e9,
     "OBLIGATED · LAST 7 DAYS", "DoD contract announcements over $7.5M"},
    {"/api/panels/federal-grants", {"HHS", "NSF", "DOE", "USDA", "ED", "HUD"}, 1.5e9, "AWARDED · LAST 7 DAYS",
     "USAspending.gov grant and cooperative-agreement awards"},
    {"/api/panels/nasa-contracts", {"NASA", "NASA JSC", "NASA KSC", "NASA GSFC", "NASA MSFC", "NASA JPL"}, 1.2e9,
     "OBLIGATED · LAST 30 DAYS", "NASA prime contract awards"},
    {"/api/panels/transport-contracts", {"FHWA", "FAA", "FTA", "FRA", "MARAD", "DOT"}, 9.0e8,
     "OBLIGATED · LAST 30 DAYS", "DOT contracts and infrastructure grants"},
    {"/api/panels/homeland-contracts", {"CBP", "FEMA", "TSA", "USCG", "CISA", "ICE"}, 8.0e8,
     "OBLIGATED · LAST 30 DAYS", "DHS prime contract awards"},
    {"/api/panels/health-contracts", {"NIH", "CMS", "CDC", "VA", "FDA", "IHS"}, 1.8e9, "OBLIGATED · LAST 30 DAYS",
     "HHS and VA prime contract awards"},
};

// Draws a whole award document from one generator, unlike the dated tapes, where each day has its
// own. The rows therefore carry no date and are ordered by size.
QJsonObject awardDocument(const AwardTape& tape, TapeRandom& random)
{
    // Never below 24, so amounts.front() further down always has an element to read.
    const int count = 24 + int(random.below(8));
    std::vector<double> amounts(static_cast<size_t>(count));
    // tape.largest is the ceiling, reached only by a draw of 0, and the top row usually falls
    // short of it. With a ceiling of $4 billion, a draw of 0.5 gives 4e9 * e^-2, about $541
    // million.
    for (double& amount : amounts)
        amount = tape.largest * std::exp(-random.uniform() * 4.0);
    // Sorting before the rows are built puts them largest first and makes front() the largest
    // award named in `sub`.
    std::sort(amounts.begin(), amounts.end(), std::greater<>());
    double total = 0.0;
    QJsonArray rows;
    for (const double amount : amounts) {
        total += amount;
        const Issuer recipient = inventedIssuer(random, IssuerKind::Contractor);
        rows.append(QJsonObject{{QStringLiteral("recipient"), recipient.name},
                                {QStringLiteral("agency"), QString::fromUtf8(pickOf(random, tape.agencies))},
                                {QStringLiteral("amount_str"), compactDollars(amount)}});
    }
    // The rows stand for the top of a longer list, so the award count is a multiple of the rows
    // shown: 24 rows and a draw of 2 give 24 * 6 = 144 awards.
    const int awards = count * (4 + int(random.below(6)));
    // The headline sum is likewise scaled past the rows: if they add up to $5 billion, it shows $8
    // billion. A client must not expect the rows to add up to it.
    return {{QStringLiteral("rows"), rows},
            {QStringLiteral("hero_str"), compactDollars(total * 1.6)},
            {QStringLiteral("hero_label"), QString::fromUtf8(tape.heroLabel)},
            {QStringLiteral("sub"), QStringLiteral("%1 awards · largest %2").arg(QString::number(awards),
                                                                                 compactDollars(amounts.front()))},
            {QStringLiteral("footer"), QString::fromUtf8(tape.footer)}};
}

}  // namespace

std::optional<HttpReply> filingsReply(const HttpRequest& request, Market& market)
{
    const QString path = request.path();
    for (const FilingsTape& tape : kFilingsTapes) {
        if (path == QLatin1String(tape.path)) {
            return HttpReply::json(200, filingsDocument(tape, market.seed(), requestKey(request), market.nowMs()));
        }
    }
    // This path is written out here and again in datedFilingPaths; change both, or the list no
    // longer matches what is answered.
    if (path == QLatin1String("/api/panels/activist-stakes")) {
        return HttpReply::json(200, activistStakesDocument(market.seed(), requestKey(request), market.nowMs()));
    }
    for (const AwardTape& tape : kAwardTapes) {
        if (path == QLatin1String(tape.path)) {
            // Needs a named variable because awardDocument takes the generator by non-const
            // reference and advances it.
            TapeRandom random = dailyRandom(request, market);
            return HttpReply::json(200, awardDocument(tape, random));
        }
    }
    // An unknown path is not an error here: the empty result lets filingsFamilyReply go on to the
    // next table.
    return std::nullopt;
}

QStringList datedFilingPaths()
{
    QStringList paths;
    for (const FilingsTape& tape : kFilingsTapes)
        paths << QString::fromLatin1(tape.path);
    return paths << QStringLiteral("/api/panels/activist-stakes");
}

std::optional<HttpReply> filingsFamilyReply(const HttpRequest& request, Market& market)
{
    // The list holds plain function pointers, so every entry must have exactly filingsReply's
    // signature. The first one with an answer wins, and the later ones are not called.
    for (const auto family : {filingsReply, eventsReply, companyDetailReply, ownershipReply}) {
        if (std::optional<HttpReply> reply = family(request, market))
            return reply;
    }
    return std::nullopt;
}

QStringList filingsFamilyPaths()
{
    // Award paths are added here and not in datedFilingPaths, whose callers expect rows drawn day
    // by day.
    QStringList paths = datedFilingPaths();
    for (const AwardTape& tape : kAwardTapes)
        paths << QString::fromLatin1(tape.path);
    // A table added to filingsFamilyReply needs its path list joined here too, as nothing links
    // the two.
    return paths + eventsPaths() + companyDetailPaths() + ownershipPaths();
}

}  // namespace veltrane::standin
