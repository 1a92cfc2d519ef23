// The stand-in's listed companies, and "/api/panels/security-master" and
// "/api/panels/fundamentals": their entity master and fundamentals card. A symbol it does
// not list gets an answer without a company, which the terminal shows as having no data.
#pragma once

#include "HttpMessage.h"

#include <span>

namespace veltrane::standin {

class Market;

// A company the stand-in lists, with figures of the right size, fixed so screens repeat.
struct StandinCompany {
    const char* symbol;
    const char* name;
    const char* cik;
    const char* sic;
    const char* sector;
    const char* industry;
    const char* exchange;
    const char* formerName;  // empty: none
    double marketCap;
    double peTtm;
    double revenueTtm;
    double revenueGrowthPct;
    double grossMarginPct;
    double netMarginPct;
    double employees;
    const char* rating;
    double targetOverPrice;  // the analysts' target as a multiple of the base price
    const char* headquarters;
    const char* founded;
    double dividendPerQuarter;  // per share; 0: pays none
    double buybackPerYear;      // dollars
};

std::span<const StandinCompany> standinCompanies();
// Null for a symbol the stand-in does not list.
const StandinCompany* standinCompanyFor(const QString& symbol);
// The company's shares, fixed: its market cap over the catalogue's price it was sized at.
double sharesOutstanding(const StandinCompany& company);
// What the shares are worth at `price`, the day's close or the last print.
double marketCapAt(const StandinCompany& company, double price);
// The request's "symbol", trimmed and upper-cased; a 400 answer in `refusal` when it has none.
QString companySymbolOf(const HttpRequest& request, HttpReply* refusal);

HttpReply securityMasterReply(const HttpRequest& request);
HttpReply fundamentalsReply(const HttpRequest& request, Market& market);

}  // namespace veltrane::standin
