#include "panels/ownership/EquityPanelFeed.h"

#include "charts/SessionTemplates.h"
#include "marketdata/PanelDataFetcher.h"
#include "panels/framework/PanelJson.h"
#include "ui/Translate.h"
#include "ui/dense/DenseFormats.h"

#include <QJsonDocument>

namespace veltrane {

QString nextEquitySymbol(const QString& current, const QString& incoming)
{
    const QString canonical = incoming.trimmed().toUpper();
    return canonical == current ? QString() : canonical;
}

EquityRequest equityRequestFor(const QString& symbol)
{
    if (symbol.isEmpty())
        return EquityRequest::Nothing;
    if (isFuturesSymbol(symbol))
        return EquityRequest::EquityOnly;
    if (hasControlBytes(symbol))
        return EquityRequest::InvalidSymbol;
    return EquityRequest::Fetch;
}

bool mayFetchEquity(const QString& symbol, bool* hasData, QString* status)
{
    const EquityRequest request = equityRequestFor(symbol);
    if (request == EquityRequest::Fetch)
        return true;
    if (request == EquityRequest::Nothing)
        return false;
    *hasData = false;
    *status = request == EquityRequest::EquityOnly ? QString::fromLatin1(kEquityOnly)
                                                   : panelFailureStatus(false, QString::fromLatin1(kInvalidSymbol));
    return false;
}

std::optional<QJsonObject> panelAnswer(const QByteArray& body, QString* reason)
{
    const QJsonDocument parsed = QJsonDocument::fromJson(body);
    if (!parsed.isObject()) {
        *reason = QStringLiteral("bad json");
        return std::nullopt;
    }
    QJsonObject root = parsed.object();
    if (root.contains(QLatin1String("error"))) {
        *reason = root.value(QLatin1String("error")).toString();
        return std::nullopt;
    }
    return root;
}

QString panelFailureStatus(bool hasData, const QString& reason)
{
    return (hasData ? QStringLiteral("STALE — %1") : QStringLiteral("OFFLINE — %1")).arg(reason);
}

QString equityEmptyNotice(const QString& symbol, const QString& status, const char* noData)
{
    if (symbol.isEmpty())
        return translate(QStringLiteral("Select a symbol (links to the active chart group)"));
    if (isFuturesSymbol(symbol))
        return translate(QStringLiteral("Equity symbol required — %1 is a future")).arg(symbol);
    if (status.startsWith(QLatin1String("OFFLINE")))
        return status;
    return translate(QString::fromUtf8(noData)).arg(symbol);
}

namespace {
constexpr int kEquityTimeoutMs = 9000;
} // namespace

EquitySymbolPanel::EquitySymbolPanel(EngineHandle* engine, const Words& words, QWidget* parent)
    : PerfPanel(parent), engine_(engine), words_(words), status_(QStringLiteral("No symbol"))
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    fetcher_ = new PanelDataFetcher(this);
    connect(fetcher_, &PanelDataFetcher::fetched, this, &EquitySymbolPanel::onFetched);
    connect(fetcher_, &PanelDataFetcher::failed, this, &EquitySymbolPanel::onFetchFailed);
}

QString EquitySymbolPanel::emptyNotice() const
{
    return equityEmptyNotice(symbol_, status_, words_.notice);
}

void EquitySymbolPanel::setSymbol(const QString& symbol)
{
    const QString canonical = nextEquitySymbol(symbol_, symbol);
    if (canonical.isEmpty())
        return;
    symbol_ = canonical;
    hasData_ = false;
    status_ = translate(QString::fromUtf8(words_.loading)).arg(symbol_);
    markContentDirty();
    refresh();
}

void EquitySymbolPanel::refresh()
{
    if (symbol_.isEmpty())
        return;
    if (mayFetchEquity(symbol_, &hasData_, &status_))
        fetcher_->fetch(panelQueryPath(words_.path, "symbol", symbol_), kEquityTimeoutMs);
    else
        markContentDirty();
}

void EquitySymbolPanel::onFetched(const QByteArray& body)
{
    QString reason;
    const std::optional<QJsonObject> answer = panelAnswer(body, &reason);
    if (!answer) {
        onFetchFailed(reason);
        return;
    }
    hasData_ = readAnswer(*answer);
    status_ = QString::fromUtf8(hasData_ ? dense::kStatusLive : words_.noData);
    answerTaken();
    markContentDirty();
}

void EquitySymbolPanel::onFetchFailed(const QString& reason)
{
    status_ = panelFailureStatus(hasData_, reason);
    markContentDirty();
}

} // namespace veltrane
