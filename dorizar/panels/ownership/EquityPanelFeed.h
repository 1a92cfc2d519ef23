// What the per-symbol equity panels (ownership, insiders, analyst ratings) share in
// following a symbol and taking an answer: the canonical symbol, whether it may be asked
// for, and the words from a new symbol to its answer or failure.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QJsonObject>
#include <QString>

#include <cstddef>
#include <utility>

namespace veltrane {

inline constexpr char kEquityOnly[] = "EQUITY ONLY";
inline constexpr char kInvalidSymbol[] = "invalid symbol";

// The trimmed, upper-cased symbol; empty when it is blank or equal to `current`.
QString nextEquitySymbol(const QString& current, const QString& incoming);

enum class EquityRequest { Nothing, EquityOnly, InvalidSymbol, Fetch };
// Nothing for no symbol, EquityOnly for a futures symbol, InvalidSymbol for control bytes.
EquityRequest equityRequestFor(const QString& symbol);

// The centred notice without data: select a symbol, equity required, the OFFLINE status
// itself, else `noData` (translated) filled with the symbol.
QString equityEmptyNotice(const QString& symbol, const QString& status, const char* noData);

class EngineHandle;

// A panel of one equity symbol from its link group, asked once per new symbol: "No symbol"
// at start, the loading word on a new symbol, "EQUITY ONLY" for a future, the live or
// no-data word on a good answer, "OFFLINE — …" / "STALE — …" after a failed one; an
// answer carrying "error" fails with its text. Subclasses read the answer and paint.
class EquitySymbolPanel : public PolledPanel {
    Q_OBJECT
public:
    struct Words {
        const char* path = nullptr;     // the request, asked with ?symbol=
        const char* loading = nullptr;  // with %1, translated; none: "Loading %1…"
        const char* noData = nullptr;   // the status of a good answer without data
        const char* notice = nullptr;   // the centred text without data, with %1, translated
        int timeoutMs = kPolledFetchTimeoutMs;
    };

    const QString& symbol() const { return symbol_; }
    const QString& status() const { return frame_.status; }
    bool hasData() const { return frame_.hasData; }
    // The centred notice shown while no data is held.
    QString emptyNotice() const;

public slots:
    void setSymbol(const QString& symbol);

protected:
    EquitySymbolPanel(EngineHandle* engine, const Words& words, QWidget* parent);
    // Takes a good answer; true when it holds something to show.
    virtual bool readSymbolAnswer(const QJsonObject& root) = 0;
    // After a good answer's status is set, before the repaint.
    virtual void answerTaken() {}

private:
    QString requestPath() const final;
    bool readAnswer(const QJsonObject& root) final;
    void afterAnswer() final;

    Words words_;
    QString symbol_;
};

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
