// What the company panels share: taking the symbol their link group hands them (shell-fed)
// or following the symbol bus (bus-following), refusing futures and unsafe text before any
// request, the request path, the failure rules of an answer and the status words. GUI
// thread only.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "ui/dense/DenseFormats.h"

#include <QByteArray>
#include <QFont>
#include <QJsonObject>
#include <QString>
#include <QStringList>

namespace veltrane {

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

// The common empty state below a header ending at `headerBottom`; `text` is already translated.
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

// The header pill of a panel whose words are its own: the last good answer's age, turned
// STALE by an error since; the waiting word before any answer.
dense::ColoredText companyStatusPill(const PanelFrameStatus& frame, qint64 nowMs);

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
    // Shell-fed: a failed fetch leaves the words to the panel and records only its reason.
    bool failureKeepsWords = false;
};

// A polled panel asking its route for one company. Shell-fed panels ask when their symbol
// is set and fail with the frame's words; bus-following ones ask on their timer too, and a
// failure only records its reason beside the panel's own words.
class CompanyPanelFrame : public PolledPanel {
    Q_OBJECT
public:
    ~CompanyPanelFrame() override;

    using PolledPanel::fetcher;
    // The company panels report no data state.
    PanelDataState dataState() const override { return PerfPanel::dataState(); }

    QString symbol;
    // The symbol of the last request sent; empty while none may answer (no symbol, a
    // future, a refused symbol). Replies meant for any other symbol are dropped.
    QString requestedSymbol;
    // Bus-following panels: the bus (may be null).
    SymbolBus* bus = nullptr;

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
    // the bus and runs the refresh timer; a hidden panel waits for its first show. A panel
    // that asks while hidden asks at the end of its own constructor, once its state exists.
    CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engine, SymbolBus* bus, QWidget* parent);

    // A current answer that is not a failure, read into what the panel shows; whether it
    // now holds data. dropAnswer() leaves one that names another company without a trace.
    virtual bool takeAnswer(const QJsonObject& answer) = 0;
    // Panels with more than one feed send the others here, after the main request.
    virtual void fetchCompanionFeeds(const QString& requestSymbol);
    // The symbol a bus-following panel's request carries.
    QString busAskedSymbol() const;
    // Forgets the old company's parsed data when a bus-following panel takes a new symbol.
    virtual void dropBusData();

    // Trimmed and upper-cased; true when it is a new symbol, now loading.
    bool takeSymbol(const QString& text);
    // STALE with data on screen, OFFLINE without, then the panel's dash and the reason.
    QString failureStatus(const QString& reason) const;
    // The no-symbol and futures texts, translated, or empty when the panel's own text applies.
    QString commonNotice() const;
    void changed();

private:
    QString requestPath() const override;
    void afterAsking(const QString& path) override;
    bool replyIsCurrent() const override;
    bool readAnswer(const QJsonObject& answer) final;
    // The symbol the panel would ask for now, before the refusal rules.
    QString symbolAskedNow() const;
    // The symbol a request may carry now; empty when none may go out.
    QString askableSymbol() const;

    const CompanyPanelSpec& spec_;
    bool followsBus_ = false;
};

} // namespace veltrane
