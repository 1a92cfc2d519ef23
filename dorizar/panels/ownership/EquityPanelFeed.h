// What the per-symbol equity panels (ownership, insiders, analyst ratings) share in
// following a symbol and taking an answer: the canonical symbol, whether it may be asked
// for, the answer's object or why it failed, and the failure status word.
#pragma once

#include "panels/framework/PerfPanel.h"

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

class EngineHandle;
class PanelDataFetcher;

// A panel of one equity symbol from its link group: "No symbol" at start, the loading
// word on a new symbol, "EQUITY ONLY" for a future, the live or no-data word on a good
// answer and the failure word after a failed one. Subclasses read the answer and paint.
class EquitySymbolPanel : public PerfPanel {
    Q_OBJECT
public:
    struct Words {
        const char* path;     // the request, asked with ?symbol=
        const char* loading;  // with %1, translated
        const char* noData;   // the status of a good answer without data
        const char* notice;   // the centred text without data, with %1, translated
    };

    EngineHandle* engine() const { return engine_; }
    const QString& symbol() const { return symbol_; }
    const QString& status() const { return status_; }
    bool hasData() const { return hasData_; }
    // The centred notice shown while no data is held.
    QString emptyNotice() const;

public slots:
    void setSymbol(const QString& symbol);
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    EquitySymbolPanel(EngineHandle* engine, const Words& words, QWidget* parent);
    // Takes a good answer; true when it holds something to show.
    virtual bool readAnswer(const QJsonObject& root) = 0;
    // After a good answer's status is set, before the repaint.
    virtual void answerTaken() {}

private:
    EngineHandle* engine_;
    Words words_;
    QString symbol_;
    QString status_;
    bool hasData_ = false;
    PanelDataFetcher* fetcher_ = nullptr;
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
