// The built-in catalogue of well-known instruments, its ranked local search and the
// display names of symbols, used by the pickers that suggest symbols as the user types.
// GUI thread only: the registered names and the last remote search take no lock.
#pragma once

#include <QString>
#include <QList>
#include <QStringList>

#include <utility>

namespace veltrane {

// Every catalogue symbol, in code-unit order.
const QStringList& symbolCatalog();

// 0 exact symbol, 1 symbol prefix, 2 prefix of a word of the name, 3 symbol contains,
// 4 name contains, 5 in-order characters of the symbol (queries of two or more); -1 none.
// All three are expected upper-case.
int symbolMatchTier(const QString& query, const QString& symbol, const QString& name);

// Catalogue symbols matching the trimmed, upper-cased query, best tier first, then by
// symbol, followed by the last remote search's other symbols when it was for the same
// query; the whole sorted catalogue for a blank query.
QStringList searchSymbolCatalog(const QString& query);

// The catalogue's name (symbol compared ignoring case), else a registered one; empty
// when none is known.
QString symbolDisplayName(const QString& symbol);

// Keys are trimmed and upper-cased; empty keys are skipped; a later name replaces an
// earlier one.
void registerSymbolNames(const QList<std::pair<QString, QString>>& names);

// Whether any name has been registered in this process.
bool hasRegisteredSymbolNames();

// The latest backend answer: its query trimmed and upper-cased, its symbols upper-cased
// in answer order.
void setRemoteSearchResults(const QString& query, const QStringList& symbols);

// Drops the registered names and the last remote search, so each test starts from the
// catalogue alone.
void forgetRemoteSymbolSearchForTests();

}  // namespace veltrane
