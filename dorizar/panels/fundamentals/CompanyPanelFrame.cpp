/*
 * Carries a company symbol from its source to a request and guards what comes back. followsBus_,
 * fixed by the constructor used, decides whether the symbol is handed over by the shell or comes
 * from the SymbolBus. onSymbolChanged stores it and refreshes, requestPath builds the path or
 * returns an empty one, and afterAsking notes the symbol asked for in requestedSymbol.
 * replyIsCurrent compares that note with the symbol wanted now, and readAnswer passes an answer on
 * to the member's takeAnswer. The free functions read JSON members leniently, giving a fallback
 * instead of failing.
 */
#include "panels/fundamentals/CompanyPanelFrame.h"

#include "charts/SessionTemplates.h"
#include "marketdata/SymbolBus.h"
#include "services/BackendAddress.h"
#include "ui/Translate.h"
#include "ui/dense/DenseKit.h"

#include <QJsonArray>
#include <QPainter>
#include <QJsonDocument>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr qsizetype kClickableTickerLength = 15;

// Any JSON object is an answer; a bus-following panel's failure keeps its own words.
PolledPanel::Poll companyPoll(const CompanyPanelSpec& spec, bool followsBus)
{
    PolledPanel::Poll poll;
    poll.generation = PanelGeneration::First;
    poll.timeoutMs = spec.timeoutMs;
    // Only a bus-following panel takes its refresh interval and hidden behaviour from the spec; a
    // shell-fed one keeps the Poll defaults for both.
    if (followsBus) {
        poll.refreshIntervalMs = spec.refreshMs;
        poll.hidden = spec.fetchWhileHidden ? PolledPanel::Hidden::Polls : PolledPanel::Hidden::Waits;
        poll.wording = FailureWording::ErrorOnly;
    } else if (spec.failureKeepsWords) {
        poll.wording = FailureWording::ErrorOnly;
    } else {
        // Compares the text, not the pointers. Any dash other than " - " selects the em dash
        // wording.
        poll.wording = qstrcmp(spec.failureDash, " - ") == 0 ? FailureWording::Hyphen : FailureWording::EmDash;
    }
    return poll;
}

} // namespace

QString companySymbolPath(const QString& route, const QString& symbol)
{
    return companyQueryPath(route, QStringLiteral("symbol"), symbol);
}

QString companyQueryPath(const QString& route, const QString& key, const QString& value)
{
    QUrlQuery query;
    // Encoding the value first keeps its own separators from splitting the query: "A&B" goes in as
    // "A%26B" and stays one item.
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return route + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QString busRequestSymbol(const QString& symbol)
{
    const QString upper = symbol.trimmed().toUpper();
    const qsizetype dot = upper.indexOf(QLatin1Char('.'));
    // Cuts at the first dot, so " aapl.us " becomes "AAPL". A dot in front is kept, since cutting
    // there would leave nothing.
    return dot > 0 ? upper.left(dot) : upper;
}

void drawCompanyEmptyState(QPainter& painter, const QRect& rect, int headerBottom, const QString& text)
{
    dense::drawTranslatedEmptyState(painter, rect.adjusted(16, headerBottom, -16, 0), text);
}

CompanyAnswer readCompanyAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    // Unparsable bytes give a null document, so they fail here together with a top-level array or
    // an empty body.
    if (!document.isObject())
        return {true, QString::fromLatin1(kCompanyBadJson), {}};
    const QJsonObject object = document.object();
    // The mere presence of the member is a failure, even when it is null; a value that is not a
    // string leaves the reason empty.
    if (object.contains(QLatin1String("error")))
        return {true, object.value(QLatin1String("error")).toString(), {}};
    return {false, {}, object};
}

bool isClickableTicker(const QString& ticker)
{
    if (ticker.isEmpty() || ticker.size() > kClickableTickerLength)
        return false;
    // "BRK.B" passes and "BRK B" does not. Empty text needs the check above, because all_of is
    // true for an empty range.
    return std::all_of(ticker.cbegin(), ticker.cend(), [](QChar c) { return c.isPrint() && !c.isSpace(); });
}

QFont companyFont(const QPainter& painter, double pointSize, QFont::Weight weight)
{
    QFont font = painter.font();
    font.setPointSizeF(pointSize);
    font.setWeight(weight);
    return font;
}

bool companyShotMode()
{
    // Set means present in the environment, even with an empty value.
    return qEnvironmentVariableIsSet("VELTRANE_PANELSHOT") || qEnvironmentVariableIsSet("VELTRANE_PRESETWS");
}

// No answer yet shows the waiting word, not LIVE.
dense::ColoredText companyStatusPill(const PanelFrameStatus& frame, qint64 nowMs)
{
    return panelStatusPill(frame.lastOkMs, frame.lastOkMs > 0, frame.errorText, nowMs);
}

QString companyText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

double companyNumber(const QJsonObject& object, const char* key, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    // A number sent as a string, such as "1.5" in quotes, is not a double and gives the fallback.
    return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
}

int companyWholeNumber(const QJsonObject& object, const char* key, int fallback)
{
    // NaN marks a missing number, so the caller's fallback is used for it too. 3.0 gives 3, while
    // 3.5 and 3000000000 give the fallback; the range test must precede the cast, which is
    // undefined for values an int cannot hold.
    const double value = companyNumber(object, key, std::nan(""));
    if (!std::isfinite(value) || value != std::floor(value) || value < std::numeric_limits<int>::min()
        || value > std::numeric_limits<int>::max())
        return fallback;
    return int(value);
}

QStringList companyTextList(const QJsonObject& object, const char* key)
{
    QStringList texts;
    for (const QJsonValue& element : object.value(QLatin1String(key)).toArray())
        texts.append(element.toString());
    return texts;
}

CompanyPanelFrame::CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engineHandle, QWidget* parent)
    : PolledPanel(engineHandle, companyPoll(spec, false), parent), spec_(spec)
{
    frame_.status = QString::fromUtf8(spec.initialStatus);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CompanyPanelFrame::CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engineHandle, SymbolBus* symbolBus,
                                     QWidget* parent)
    : PolledPanel(engineHandle, companyPoll(spec, true), parent), bus(symbolBus), spec_(spec), followsBus_(true)
{
    frame_.status.clear();
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A bus without a symbol, or no bus at all, falls back to the spec's default. Nothing is
    // requested in this constructor itself.
    symbol = bus && !bus->symbol().isEmpty() ? bus->symbol() : QString::fromUtf8(spec.defaultSymbol);
    if (bus)
        connect(bus, &SymbolBus::symbolChanged, this, &CompanyPanelFrame::onSymbolChanged);
}

CompanyPanelFrame::~CompanyPanelFrame() = default;

void CompanyPanelFrame::onSymbolChanged(const QString& text)
{
    // A shell-fed panel handed a symbol this way takes it as its link group would.
    if (!followsBus_) {
        if (takeSymbol(text))
            refresh();
        return;
    }
    // The bus text is compared and stored as it comes, without the trimming and upper-casing of
    // takeSymbol.
    if (text.isEmpty() || text == symbol)
        return;
    symbol = text;
    // The comparison in replyIsCurrent would not be enough here: "BRK.A" and "BRK.B" are both
    // asked as "BRK", so a late reply for the first would match the second.
    requestedSymbol.clear();
    // The old company's failure is not the new one's.
    frame_.errorText.clear();
    dropBusData();
    refresh();
    changed();
}

QString CompanyPanelFrame::symbolAskedNow() const
{
    return followsBus_ ? busAskedSymbol() : symbol;
}

// An empty result means no request. Futures are held back only for a shell-fed panel; a
// bus-following one may ask for them.
QString CompanyPanelFrame::askableSymbol() const
{
    const QString asked = symbolAskedNow();
    // Control bytes would split the query or a header; nothing is sent for them.
    if (asked.isEmpty() || hasControlChar(asked) || (!followsBus_ && isFuturesSymbol(asked)))
        return {};
    return asked;
}

QString CompanyPanelFrame::requestPath() const
{
    const QString asked = askableSymbol();
    if (asked.isEmpty())
        return {};
    QString path = companySymbolPath(QString::fromLatin1(spec_.route), asked);
    // fixedQuery is dereferenced, so it must point to at least an empty string. It is appended as
    // it stands and must already be encoded, without a leading '&'.
    if (*spec_.fixedQuery)
        path += QLatin1Char('&') + QLatin1String(spec_.fixedQuery);
    return path;
}

// An empty path means askableSymbol refused, so the branches below work out why. No symbol at all
// leaves the status as it was, and what remains after the futures case is a symbol with control
// characters.
void CompanyPanelFrame::afterAsking(const QString& path)
{
    if (!path.isEmpty()) {
        requestedSymbol = symbolAskedNow();
        // Companion feeds start after requestedSymbol is set, so replyIsCurrent already holds for
        // this symbol.
        fetchCompanionFeeds(requestedSymbol);
        return;
    }
    requestedSymbol.clear();
    const QString asked = symbolAskedNow();
    if (asked.isEmpty())
        return;
    if (!followsBus_ && isFuturesSymbol(asked)) {
        // Dropping the data makes the panel show the equity-only words instead of figures from
        // before.
        frame_.hasData = false;
        frame_.status = QString::fromLatin1(kCompanyEquityOnly);
        changed();
        return;
    }
    // A refused symbol: a shell-fed panel shows the frame's failure words, a bus-following
    // one takes it as a failure of its feed.
    if (followsBus_)
        return onFetchFailed(QString::fromLatin1(kCompanyInvalidSymbol));
    frame_.status = failureStatus(QString::fromLatin1(kCompanyInvalidSymbol));
    changed();
}

// The fetcher drops superseded replies only when a newer request went out; a future, a
// refused symbol or a hidden panel that changed symbol sends none, so a reply, a waiting
// retry or a queued fixture of the previous company would otherwise land under the new
// symbol.
bool CompanyPanelFrame::replyIsCurrent() const
{
    // The empty check matters when there is no symbol: both sides would be empty and compare
    // equal.
    return !requestedSymbol.isEmpty() && requestedSymbol == symbolAskedNow();
}

bool CompanyPanelFrame::readAnswer(const QJsonObject& answer)
{
    // Without errorMemberFails the member's takeAnswer receives the object with its "error" member
    // and has to deal with it.
    if (spec_.errorMemberFails && answer.contains(QLatin1String("error")))
        return refuseAnswer(companyText(answer, "error"));
    return takeAnswer(answer);
}

void CompanyPanelFrame::fetchCompanionFeeds(const QString& /*requestSymbol*/) {}

QString CompanyPanelFrame::busAskedSymbol() const
{
    // wholeSymbol keeps the part after the dot: "BRK.B" is asked as it is instead of as "BRK".
    return spec_.wholeSymbol ? symbol : busRequestSymbol(symbol);
}

void CompanyPanelFrame::dropBusData() {}

dense::ColoredText CompanyPanelFrame::busStatusPill(qint64 nowMs) const
{
    return companyStatusPill(frame_, nowMs);
}

// Returns true only for a real change, so the caller does not refresh when " aapl " arrives while
// AAPL is shown.
bool CompanyPanelFrame::takeSymbol(const QString& text)
{
    const QString next = text.trimmed().toUpper();
    if (next.isEmpty() || next == symbol)
        return false;
    symbol = next;
    // Cleared before the repaint, or the old company's figures would be painted under the new
    // symbol.
    frame_.hasData = false;
    frame_.status = QString::fromUtf8(spec_.loadingFormat).arg(symbol);
    changed();
    return true;
}

QString CompanyPanelFrame::failureStatus(const QString& reason) const
{
    const char* word = frame_.hasData ? "STALE" : "OFFLINE";
    return QString::fromLatin1(word) + QString::fromUtf8(spec_.failureDash) + reason;
}

// An empty result tells the member to choose its own words, as the capital-returns card does.
QString CompanyPanelFrame::commonNotice() const
{
    if (symbol.isEmpty())
        return translate(QString::fromUtf8(kCompanyNoSymbolNotice));
    if (isFuturesSymbol(symbol))
        return translate(QString::fromUtf8(kCompanyEquityRequired)).arg(symbol);
    return {};
}

void CompanyPanelFrame::changed()
{
    markContentDirty();
}

} // namespace veltrane
