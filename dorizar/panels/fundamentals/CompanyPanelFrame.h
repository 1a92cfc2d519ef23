// What the company panels share: taking the symbol their link group hands them (shell-fed)
// or following the symbol bus (bus-following), refusing futures and unsafe text before any
// request, the request path, the failure rules of an answer and the status words. GUI
// thread only.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "ui/dense/DenseFormats.h"

#include <QByteArray>
#include <QFont>
#include <QJsonObject>
#include <QString>
#include <QStringList>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;
class SymbolBus;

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
// The same with a query key of the caller's choice ("symbols" for a batch quote).
QString companyQueryPath(const QString& route, const QString& key, const QString& value);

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

// A ticker from a backend answer that a click may hand to the symbol bus: 1 to 15
// printable characters, no blank, no control byte.
bool isClickableTicker(const QString& ticker);

// The painter's font at that size and weight (its family and spacing kept).
QFont companyFont(const QPainter& painter, double pointSize, QFont::Weight weight);

// The panel shot or preset-workspace mode: animated panels show a fixed frame.
bool companyShotMode();

// A member's text; empty when it is missing or not a string.
QString companyText(const QJsonObject& object, const char* key);
// A member's finite number, else `fallback`.
double companyNumber(const QJsonObject& object, const char* key, double fallback);
// A member's whole number within int range, else `fallback` (also for 2.5).
int companyWholeNumber(const QJsonObject& object, const char* key, int fallback);
// A member's array read as texts, a non-string element as an empty text.
QStringList companyTextList(const QJsonObject& object, const char* key);

struct CompanyPanelSpec {
    const char* route;
    int timeoutMs;
    const char* initialStatus;
    const char* loadingFormat;
    // " - " or " \u2014 " between the failure word and its reason.
    const char* failureDash;
    // Bus-following panels only: the refresh timer's interval (0: none), the symbol taken
    // while the bus has none, and whether the panel asks while hidden.
    int refreshMs = 0;
    const char* defaultSymbol = "";
    bool fetchWhileHidden = false;
    // The symbol asked for as stored, not cut to its share-class root.
    bool wholeSymbol = false;
    // An answer with an "error" member is a failure with that member's text.
    bool errorMemberFails = false;
    // Fixed query items after the symbol ("limit=10"); written here, never from outside.
    const char* fixedQuery = "";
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
    // Bus-following panels: the bus (may be null), the timer that asks again, the reason
    // of the last failure (cleared by the next good answer) and the time of that answer.
    SymbolBus* bus = nullptr;
    QTimer* refreshTimer = nullptr;
    QString errorText;
    qint64 lastOkMs = 0;

    // The header pill of a bus-following panel, from its last good answer and last error.
    dense::ColoredText busStatusPill(qint64 nowMs) const;

public slots:
    // A bus-following panel's symbol intake: a new symbol drops the old company's data
    // and is asked for.
    void onSymbolChanged(const QString& text);

protected:
    // Shell-fed: sends nothing until the creator calls setSymbol.
    CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engine, QWidget* parent);
    // Bus-following: starts on the bus's symbol (else the panel's default symbol), follows
    // the bus, runs the refresh timer and asks once; a hidden panel waits for its first
    // show unless its panel record lets it fetch while hidden.
    CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engine, SymbolBus* bus, QWidget* parent);

    void showEvent(QShowEvent* event) override;
    // The request of a bus-following panel: the share-class root of the symbol.
    void fetchForBus();
    // A good answer of a bus-following panel; the frame then stamps it and clears the error.
    virtual void takeBusAnswer(const QJsonObject& answer);
    // False drops an answer without any change (one that names another company).
    virtual bool acceptsBusAnswer(const QJsonObject& answer) const;
    // Panels with more than one feed send the others here, after the main request.
    virtual void fetchCompanionFeeds(const QString& requestSymbol);
    // A failure of the main feed (or a refused symbol); by default it becomes errorText.
    virtual void takeBusFailure(const QString& reason);
    // The symbol a bus-following panel's request carries.
    QString busAskedSymbol() const;
    // Forgets the old company's parsed data when a bus-following panel takes a new symbol.
    virtual void dropBusData();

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
    // The main feed's answer and failure of a bus-following panel.
    void onBusFetched(const QByteArray& body);
    void onBusFetchFailed(const QString& reason);

private:
    bool busReplyIsCurrent() const;

    const CompanyPanelSpec& spec_;
    bool followsBus_ = false;
};

} // namespace veltrane
