#include "panels/fundamentals/CompanyPanelFrame.h"

#include "charts/SessionTemplates.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "services/BackendAddress.h"
#include "ui/dense/DenseKit.h"

#include <QDateTime>
#include <QJsonArray>
#include <QPainter>
#include <QJsonDocument>
#include <QTimer>
#include <QUrl>
#include <QUrlQuery>

#include <algorithm>
#include <cmath>
#include <limits>

namespace veltrane {

namespace {

constexpr qsizetype kClickableTickerLength = 15;

} // namespace

QString companySymbolPath(const QString& route, const QString& symbol)
{
    return companyQueryPath(route, QStringLiteral("symbol"), symbol);
}

QString companyQueryPath(const QString& route, const QString& key, const QString& value)
{
    QUrlQuery query;
    query.addQueryItem(key, QString::fromLatin1(QUrl::toPercentEncoding(value)));
    return route + QLatin1Char('?') + query.toString(QUrl::FullyEncoded);
}

QString busRequestSymbol(const QString& symbol)
{
    const QString upper = symbol.trimmed().toUpper();
    const qsizetype dot = upper.indexOf(QLatin1Char('.'));
    return dot > 0 ? upper.left(dot) : upper;
}

void drawCompanyEmptyState(QPainter& painter, const QRect& rect, int headerBottom, const QString& text)
{
    dense::drawEmptyState(painter, rect.adjusted(16, headerBottom, -16, 0), text);
}

CompanyAnswer readCompanyAnswer(const QByteArray& body)
{
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return {true, QString::fromLatin1(kCompanyBadJson), {}};
    const QJsonObject object = document.object();
    if (object.contains(QLatin1String("error")))
        return {true, object.value(QLatin1String("error")).toString(), {}};
    return {false, {}, object};
}

bool isClickableTicker(const QString& ticker)
{
    if (ticker.isEmpty() || ticker.size() > kClickableTickerLength)
        return false;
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
    return qEnvironmentVariableIsSet("VELTRANE_PANELSHOT") || qEnvironmentVariableIsSet("VELTRANE_PRESETWS");
}

QString companyText(const QJsonObject& object, const char* key)
{
    return object.value(QLatin1String(key)).toString();
}

double companyNumber(const QJsonObject& object, const char* key, double fallback)
{
    const QJsonValue value = object.value(QLatin1String(key));
    return value.isDouble() && std::isfinite(value.toDouble()) ? value.toDouble() : fallback;
}

int companyWholeNumber(const QJsonObject& object, const char* key, int fallback)
{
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
    : PerfPanel(parent)
    , engine(engineHandle)
    , fetcher(new PanelDataFetcher(this))
    , status(QString::fromUtf8(spec.initialStatus))
    , spec_(spec)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

CompanyPanelFrame::CompanyPanelFrame(const CompanyPanelSpec& spec, EngineHandle* engineHandle, SymbolBus* symbolBus,
                                     QWidget* parent)
    : CompanyPanelFrame(spec, engineHandle, parent)
{
    bus = symbolBus;
    followsBus_ = true;
    status.clear();
    connect(fetcher, &PanelDataFetcher::fetched, this, &CompanyPanelFrame::onBusFetched);
    connect(fetcher, &PanelDataFetcher::failed, this, &CompanyPanelFrame::onBusFetchFailed);
    if (spec.refreshMs > 0) {
        refreshTimer = new QTimer(this);
        refreshTimer->setInterval(spec.refreshMs);
        connect(refreshTimer, &QTimer::timeout, this, &CompanyPanelFrame::fetchForBus);
        refreshTimer->start();
    }
    symbol = bus && !bus->symbol().isEmpty() ? bus->symbol() : QString::fromUtf8(spec.defaultSymbol);
    if (bus)
        connect(bus, &SymbolBus::symbolChanged, this, &CompanyPanelFrame::onSymbolChanged);
    // A panel that asks while hidden asks at the end of its own constructor, once its own
    // state exists; the others wait here for their first show.
    if (!spec.fetchWhileHidden)
        fetchForBus();
}

CompanyPanelFrame::~CompanyPanelFrame() = default;

void CompanyPanelFrame::onSymbolChanged(const QString& text)
{
    // A shell-fed panel handed a symbol this way takes it as its link group would.
    if (!followsBus_) {
        if (takeSymbol(text) && !QMetaObject::invokeMethod(this, "refresh", Qt::DirectConnection))
            startFetch();
        return;
    }
    if (text.isEmpty() || text == symbol)
        return;
    symbol = text;
    requestedSymbol.clear();
    // The old company's failure is not the new one's.
    errorText.clear();
    dropBusData();
    fetchForBus();
    changed();
}

void CompanyPanelFrame::showEvent(QShowEvent* event)
{
    PerfPanel::showEvent(event);
    // A hidden panel asked for nothing: it catches up now.
    if (followsBus_ && !spec_.fetchWhileHidden)
        fetchForBus();
}

void CompanyPanelFrame::fetchForBus()
{
    if (!spec_.fetchWhileHidden && !isVisible())
        return;
    const QString asked = busAskedSymbol();
    if (asked.isEmpty())
        return;
    // Control bytes would split the query or a header; nothing is sent for them.
    if (hasControlChar(asked)) {
        requestedSymbol.clear();
        takeBusFailure(QString::fromLatin1(kCompanyInvalidSymbol));
        changed();
        return;
    }
    requestedSymbol = asked;
    QString path = companySymbolPath(QString::fromLatin1(spec_.route), asked);
    if (*spec_.fixedQuery)
        path += QLatin1Char('&') + QLatin1String(spec_.fixedQuery);
    fetcher->fetch(path, spec_.timeoutMs);
    fetchCompanionFeeds(asked);
}

void CompanyPanelFrame::takeBusAnswer(const QJsonObject& /*answer*/) {}

bool CompanyPanelFrame::acceptsBusAnswer(const QJsonObject& /*answer*/) const
{
    return true;
}

void CompanyPanelFrame::fetchCompanionFeeds(const QString& /*requestSymbol*/) {}

void CompanyPanelFrame::takeBusFailure(const QString& reason)
{
    errorText = reason;
}

QString CompanyPanelFrame::busAskedSymbol() const
{
    return spec_.wholeSymbol ? symbol : busRequestSymbol(symbol);
}

void CompanyPanelFrame::dropBusData() {}

// No answer yet shows the waiting word, not LIVE.
dense::ColoredText CompanyPanelFrame::busStatusPill(qint64 nowMs) const
{
    return panelStatusPill(lastOkMs, lastOkMs > 0, errorText, nowMs);
}

// A hidden panel that changed symbol sent nothing, so a reply or retry of the previous
// company may still come.
bool CompanyPanelFrame::busReplyIsCurrent() const
{
    return !requestedSymbol.isEmpty() && requestedSymbol == busAskedSymbol();
}

void CompanyPanelFrame::onBusFetched(const QByteArray& body)
{
    if (!busReplyIsCurrent())
        return;
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject()) {
        onBusFetchFailed(QString::fromLatin1(kCompanyBadJson));
        return;
    }
    const QJsonObject object = document.object();
    if (spec_.errorMemberFails && object.contains(QLatin1String("error"))) {
        onBusFetchFailed(companyText(object, "error"));
        return;
    }
    if (!acceptsBusAnswer(object))
        return;
    takeBusAnswer(object);
    lastOkMs = QDateTime::currentMSecsSinceEpoch();
    errorText.clear();
    changed();
}

void CompanyPanelFrame::onBusFetchFailed(const QString& reason)
{
    if (!busReplyIsCurrent())
        return;
    takeBusFailure(reason);
    changed();
}

bool CompanyPanelFrame::takeSymbol(const QString& text)
{
    const QString next = text.trimmed().toUpper();
    if (next.isEmpty() || next == symbol)
        return false;
    symbol = next;
    hasData = false;
    status = QString::fromUtf8(spec_.loadingFormat).arg(symbol);
    changed();
    return true;
}

void CompanyPanelFrame::startFetch()
{
    requestedSymbol.clear();
    if (symbol.isEmpty())
        return;
    if (isFuturesSymbol(symbol)) {
        hasData = false;
        status = QString::fromLatin1(kCompanyEquityOnly);
        changed();
        return;
    }
    // Control bytes would split the query or a header; nothing is sent for them.
    if (hasControlChar(symbol)) {
        recordFailure(QString::fromLatin1(kCompanyInvalidSymbol));
        return;
    }
    requestedSymbol = symbol;
    fetcher->fetch(companySymbolPath(QString::fromLatin1(spec_.route), symbol), spec_.timeoutMs);
}

// The fetcher drops superseded replies only when a newer request went out; a future or a
// refused symbol sends none, so a reply, a waiting retry or a queued fixture of the
// previous company would otherwise land under the new symbol.
bool CompanyPanelFrame::replyIsCurrent() const
{
    return !requestedSymbol.isEmpty() && requestedSymbol == symbol;
}

QString CompanyPanelFrame::failureStatus(const QString& reason) const
{
    const char* word = hasData ? "STALE" : "OFFLINE";
    return QString::fromLatin1(word) + QString::fromUtf8(spec_.failureDash) + reason;
}

void CompanyPanelFrame::recordFailure(const QString& reason)
{
    status = failureStatus(reason);
    changed();
}

QString CompanyPanelFrame::commonNotice() const
{
    if (symbol.isEmpty())
        return QString::fromUtf8(kCompanyNoSymbolNotice);
    if (isFuturesSymbol(symbol))
        return QString::fromUtf8(kCompanyEquityRequired).arg(symbol);
    return {};
}

void CompanyPanelFrame::changed()
{
    markContentDirty();
}

} // namespace veltrane
