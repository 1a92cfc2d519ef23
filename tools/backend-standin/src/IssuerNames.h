// Invented issuers for the stand-in's filings, awards, trials and calendars: names and
// tickers that read like listed companies but belong to none, and the recent business days
// their events fall on.
#pragma once

#include "CompanyReplies.h"
#include "HttpMessage.h"
#include "Market.h"
#include "TapeRandom.h"

#include <QDate>
#include <QString>

#include <cmath>
#include <cstdint>
#include <span>
#include <vector>

namespace veltrane::standin {

struct Issuer {
    QString name;    // "Kestrel Ridge Therapeutics Inc"
    QString ticker;  // "KRTX"
};

enum class IssuerKind { Any, Biotech, Industrial, Contractor };

Issuer inventedIssuer(TapeRandom& random, IssuerKind kind = IssuerKind::Any);
// A person-free fund or firm name ("Northgate Capital Partners").
QString inventedInvestor(TapeRandom& random);
// An invented person: a given name and a surname no family bears ("Elena Vasquelle").
QString inventedPerson(TapeRandom& random);

// An invented member of a central bank's board, who speaks for that bank alone.
struct Official {
    const char* surname;
    const char* bank;  // the bank's short name: the wires' speaker column is narrow
};
std::span<const Official> centralBankOfficials();

// The stand-in's calendar day at `nowMs`, New York's: nothing is dated a day New York has not begun.
QDate standinToday(int64_t nowMs);
// Business days are the days the New York exchanges open: no weekend, no holiday.
// The business day `back` business days before `today` (0: today, or the open day before a
// closed one).
QDate businessDayBefore(const QDate& today, int back);
// The business day `ahead` business days after `today` (0: today, or the open day after a
// closed one).
QDate businessDayAfter(const QDate& today, int ahead);

// The generator of a request's table for the stand-in's current day: the same answer all
// day for one seed, a new one the next day, as the feeds behind these tables refresh daily.
TapeRandom dailyRandom(const HttpRequest& request, const Market& market);

// The generator of a subject's records of one day ("insider AAPL"): drawn from the seed and
// the date alone, so a past day's records read the same at every clock.
TapeRandom datedRandom(uint32_t seed, const QString& subject, const QDate& day);

// The business days among the `windowDays` up to today on which a subject has a record, each
// day in with odds `share` drawn from its own date, newest first.
std::vector<QDate> datedBusinessDays(uint32_t seed, const QString& subject, int64_t nowMs, double share, int windowDays);

// The records of a dated tape over the `windowDays` business days up to today, about `perDay`
// on each, newest day first: each day's count and records come from that day's own generator
// for `subject`, so a past day reads the same records at every clock. Returns the count.
template <typename Fill>
int forEachDatedRecord(uint32_t seed, const QString& subject, int64_t nowMs, double perDay, int windowDays, Fill fill)
{
    const QDate today = standinToday(nowMs);
    int records = 0;
    for (int back = 0; back < windowDays; ++back) {
        const QDate day = businessDayBefore(today, back);
        TapeRandom random = datedRandom(seed, subject, day);
        // A Poisson count of the day's records.
        double odds = random.uniform();
        int count = 0;
        for (const double floor = std::exp(-perDay); odds > floor; odds *= random.uniform())
            ++count;
        for (int i = 0; i < count; ++i, ++records)
            fill(day, random);
    }
    return records;
}

// The answer of a table about one symbol: 400 with the reason when the request has no
// acceptable "symbol", else `build(symbol, random)` with the request's daily generator.
template <typename Build>
HttpReply symbolTableReply(const HttpRequest& request, const Market& market, Build build)
{
    HttpReply refusal;
    const QString symbol = companySymbolOf(request, &refusal);
    if (refusal.status != 200)
        return refusal;
    TapeRandom random = dailyRandom(request, market);
    return build(symbol, random);
}

// "$1.24B", "$412M", "$86.5K": a dollar amount as the tapes print it.
QString compactDollars(double amount);

template <typename T, size_t N>
const T& pickOf(TapeRandom& random, const T (&table)[N])
{
    return table[random.below(int64_t(N))];
}

}  // namespace veltrane::standin
