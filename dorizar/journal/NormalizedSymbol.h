// Instrument texts of broker exports and other sources reduced to one canonical symbol
// per instrument: the futures root, the option's underlying, the six-letter currency
// pair. Pure apart from reading today's date; safe on any thread.
#pragma once

#include <QDate>
#include <QString>

#include <cstdint>

namespace veltrane {

enum class InstrumentClass : int32_t {
    Futures = 0,
    Equity = 1,
    EquityOption = 2,
    FuturesOption = 3,
    Forex = 4,
    Crypto = 5,
    Unclassified = 6,
};

struct NormalizedSymbol {
    QString symbol;
    QString root; // always the same text as `symbol`
    // First day of the contract month, or the exact expiry of an OCC option or a dated contract.
    QDate expiry;
    int32_t instrumentClass = int32_t(InstrumentClass::Unclassified);
    bool sim = false; // the text began with "[Sim]"
};

// `sourceKind` is the export layout's number (0 for none); `referenceDate` anchors
// one-digit contract years, today when invalid.
NormalizedSymbol normalizeImportSymbol(const QString& raw, int32_t sourceKind, const QDate& referenceDate);

// 1 futures exchange, 2 currency venue, 3 crypto venue, 4 equity venue, 0 anything else.
int32_t venueClassOf(const QString& prefix);
bool isFxCurrency(const QString& code);
// CQG's roots (EP, ENQ, CLE, GCE, NGE) as the exchange writes them.
QString cqgRootAlias(const QString& root);

} // namespace veltrane
