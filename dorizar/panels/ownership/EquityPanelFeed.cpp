#include "panels/ownership/EquityPanelFeed.h"

#include "charts/SessionTemplates.h"
#include "panels/framework/PanelJson.h"
#include "ui/Translate.h"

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

} // namespace veltrane
