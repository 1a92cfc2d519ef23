#pragma once

// VELTRANE_SYMSEARCHTEST: the ranked search of the built-in symbol catalogue and its
// display names. VELTRANE_AUDIOWIRE: the sound files the terminal expects beside the
// program are there, and the sound engine stays silent in a headless run.

#include "marketdata/SymbolCatalog.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>

namespace veltrane {

// Each returns its failure count.
int runSymbolSearchTestMode(std::FILE* out = stderr);
// What the search checks read of the catalogue, the built-in one by default.
struct SymbolCatalogueLookup {
    std::function<QStringList(const QString& query)> search = searchSymbolCatalog;
    std::function<QString(const QString& symbol)> displayName = symbolDisplayName;
};
// The same checks on another catalogue lookup: one that ranks or names otherwise fails them.
int runSymbolSearchTestMode(const SymbolCatalogueLookup& catalogue, std::FILE* out = stderr);
// A selector value other than empty or "1" names the report file.
int runAudioWireMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
