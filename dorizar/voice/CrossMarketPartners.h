// The cross-market vocabulary: how a symbol reduces to a market root, which session of the
// day a New York minute is in, which partner markets a root is compared with in that
// session, and how a root is spoken. Static tables, read-only after their first use.
#pragma once

#include <QString>
#include <QStringList>

namespace veltrane {

enum CrossMarketSession : int { CrossMarketAsia = 0, CrossMarketLondon = 1, CrossMarketCash = 2 };

// True when `symbol` is `root` or a dated contract of it: the root, a month code of
// "FGHJKMNQUVXZ" and one or two digits (case-sensitive).
bool isRootOrContract(const QString& symbol, const QString& root);

// Trimmed, upper-cased and cut at its first inner "."; BTC, ETH and SOL for symbols that
// start so; a micro's full-size root; a listed root for its contracts; else the cleaned text.
QString crossMarketRoot(const QString& symbol);
inline QString crossMarketSeedSymbol(const QString& symbol)
{
    return crossMarketRoot(symbol);
}

// 03:00-09:29 London, 09:30-15:59 cash, the rest Asia.
int crossMarketSessionAt(int minuteOfDay);
// "asia", "london" or "cash" for the log.
QString crossMarketSessionName(int session);
// The root's partners in the session, in the order they are quoted and weighed; outside
// the cash session a root without its own list takes its cash list.
QStringList crossMarketPartners(const QString& root, int session);
// The cash-session partners; empty for anything but the fourteen cash roots.
QStringList crossMarketPartnerList(const QString& root);
// "the S and P", "gold", "Bitcoin"; empty for a root it does not know.
QString crossMarketSpokenName(const QString& root);

} // namespace veltrane
