// The built-in catalogue of well-known instruments and its ranked local search, used by
// the pickers that suggest symbols as the user types. GUI thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace veltrane {

// Every catalogue symbol, in code-unit order.
const QStringList& symbolCatalog();

// 0 exact symbol, 1 symbol prefix, 2 prefix of a word of the name, 3 symbol contains,
// 4 name contains, 5 in-order characters of the symbol (queries of two or more); -1 none.
// All three are expected upper-case.
int symbolMatchTier(const QString& query, const QString& symbol, const QString& name);

// Catalogue symbols matching the trimmed, upper-cased query, best tier first, then by
// symbol; the whole sorted catalogue for a blank query.
QStringList searchSymbolCatalog(const QString& query);

}  // namespace veltrane
