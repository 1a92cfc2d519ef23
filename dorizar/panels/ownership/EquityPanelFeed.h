// What the per-symbol equity panels (ownership, insiders, analyst ratings) share in
// following a symbol and taking an answer: the canonical symbol, whether it may be asked
// for, the answer's object or why it failed, and the failure status word.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <optional>
#include <utility>

namespace veltrane {

inline constexpr char kEquityOnly[] = "EQUITY ONLY";
inline constexpr char kInvalidSymbol[] = "invalid symbol";

// The trimmed, upper-cased symbol; empty when it is blank or equal to `current`.
QString nextEquitySymbol(const QString& current, const QString& incoming);

enum class EquityRequest { Nothing, EquityOnly, InvalidSymbol, Fetch };
// Nothing for no symbol, EquityOnly for a futures symbol, InvalidSymbol for control bytes.
EquityRequest equityRequestFor(const QString& symbol);

// True when `symbol` is to be fetched. Otherwise, for a futures symbol or one with control
// bytes, data is dropped and `status` says why; nothing changes without a symbol.
bool mayFetchEquity(const QString& symbol, bool* hasData, QString* status);

// The answer's root object; empty with `reason` "bad json" for a body that is not an
// object, or the "error" text when the object carries that key.
std::optional<QJsonObject> panelAnswer(const QByteArray& body, QString* reason);

// "STALE — %1" while data is shown, else "OFFLINE — %1".
QString panelFailureStatus(bool hasData, const QString& reason);

// The centred notice without data: select a symbol, equity required, the OFFLINE status
// itself, else `noData` (translated) filled with the symbol.
QString equityEmptyNotice(const QString& symbol, const QString& status, const char* noData);

// The label of a feed code by exact, case-sensitive match; `otherwise` for any other code.
template <std::size_t N>
QString codeLabel(const std::pair<const char*, const char*> (&table)[N], const QString& code, const QString& otherwise)
{
    for (const auto& [key, label] : table) {
        if (code == QLatin1String(key))
            return QString::fromLatin1(label);
    }
    return otherwise;
}

} // namespace veltrane
