// The market a symbol belongs to: the root under which gamma levels, gamma regime and
// the other per-market context are stored ("ES" for every ES contract and for MES).
#pragma once

#include <QString>

namespace veltrane {

// The upper-case market root of `symbol`, or an empty string when it has none.
QString canonicalMarketSymbol(const QString& symbol);

// `symbol` is `root` itself or `root` followed by one month code and one or two digits
// ("ESZ5", "ESZ25"). Case-sensitive.
bool isFuturesContractOf(const QString& symbol, const QString& root);

} // namespace veltrane
