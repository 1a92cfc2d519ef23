// What the shell-fed company panels share: taking the symbol their link group hands them,
// refusing futures and unsafe text before any request, the request path, the failure
// rules of an answer and the status words. GUI thread only.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

inline constexpr char kCompanyNoSymbolNotice[] = "Select a symbol (links to the active chart group)";
inline constexpr char kCompanyEquityRequired[] = "Equity symbol required \u2014 %1 is a future";
inline constexpr char kCompanyEquityOnly[] = "EQUITY ONLY";
inline constexpr char kCompanyLive[] = "LIVE";
inline constexpr char kCompanyNoData[] = "NO DATA";
inline constexpr char kCompanyBadJson[] = "bad json";
inline constexpr char kCompanyInvalidSymbol[] = "invalid symbol";

// `route` followed by "?symbol=" and the symbol percent-encoded, so that no character of
// it can add or change a query item. Letters, digits, '.' and '-' stay as they are, which
// keeps the fixture file names of ordinary symbols.
QString companySymbolPath(const QString& route, const QString& symbol);

// The symbol a bus-following company panel asks for: trimmed, upper-cased and cut before
// its first '.' unless the '.' comes first ("BRK.B" asks for "BRK").
QString busRequestSymbol(const QString& symbol);

// The common empty state below a header ending at `headerBottom`.
void drawCompanyEmptyState(QPainter& painter, const QRect& rect, int headerBottom, const QString& text);

// A body that is not a JSON object fails with "bad json"; an object with an "error" member
// fails with that member's text (empty when it is not a string).
struct CompanyAnswer {
    bool failed = false;
    QString reason;
    QJsonObject object;
};
CompanyAnswer readCompanyAnswer(const QByteArray& body);

// A member's text; empty when it is missing or not a string.
QString companyText(const QJsonObject& object, const char* key);

struct CompanyPanelSpec {
    const char* route;
    int timeoutMs;
    const char* initialStatus;
    const char* loadingFormat;
    // " - " or " \u2014 " between the failure word and its reason.
    const char* failureDash;
};

class CompanyPanelFrame : public PerfPanel {
    Q_OBJECT
public:
    ~CompanyPanelFrame() override;

    EngineHandle* engine = nullptr;
    PanelDataFetcher* fetcher = nullptr;
    QString symbol;
    QString status;
    bool hasData = false;
    // The symbol of the last request sent; empty while none may answer (no symbol, a
    // future, a refused symbol). Replies meant for any other symbol are dropped.
    QString requestedSymbol;

protected:
    CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engine, QWidget* parent);

    // Trimmed and upper-cased; true when it is a new symbol, now loading.
    bool takeSymbol(const QString& text);
    // The request for the current symbol, or the state that stands for it.
    void startFetch();
    bool replyIsCurrent() const;
    QString failureStatus(const QString& reason) const;
    // STALE with data on screen, OFFLINE without; the data stays either way.
    virtual void recordFailure(const QString& reason);
    // The no-symbol and futures texts, or empty when the panel's own text applies.
    QString commonNotice() const;
    void changed();

private:
    const CompanyPanelSpec& spec_;
};

} // namespace veltrane
