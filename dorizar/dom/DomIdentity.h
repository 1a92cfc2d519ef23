// The instrument the ladder shows: its symbol key and the key's hash, made once per symbol
// for the caches and probes that fold it in, and the one rule for whether a book, a print
// or a paper change is this ladder's.
#pragma once

#include <QString>

#include <cstdint>

namespace veltrane {

struct DomIdentity {
    QString symbol = QStringLiteral("ES");
    uint64_t symbolHash = 0;

    // A root and its dated contracts match either way round, case and spaces ignored.
    static bool matches(const QString& ladderSymbol, const QString& incoming);
    // Whether what came for `incoming` is this ladder's: anything unnamed is, and so is
    // anything while the ladder has no symbol.
    bool takes(const QString& incoming) const
    {
        return incoming.isEmpty() || symbol.isEmpty() || matches(symbol, incoming);
    }
};

} // namespace veltrane
