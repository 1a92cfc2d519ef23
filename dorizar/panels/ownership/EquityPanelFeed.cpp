/*
 * Turns a symbol change into a request or a fixed status, and an answer into data or a no-data
 * word. setSymbol normalises the symbol, sets the wording and calls refresh; requestPath then
 * classifies the same symbol again, so the two can't disagree. readAnswer screens out errors
 * before the subclass reads, and afterAnswer settles the status before the subclass hook runs.
 */
#include "panels/ownership/EquityPanelFeed.h"

#include "charts/SessionTemplates.h"
#include "panels/framework/PanelJson.h"
#include "services/BackendAddress.h"
#include "ui/Translate.h"

namespace veltrane {

QString nextEquitySymbol(const QString& current, const QString& incoming)
{
    // With "AAPL" current, both " aapl " and a blank input return empty, and setSymbol takes
    // either as no change. A symbol once set is therefore replaced but not cleared.
    const QString canonical = incoming.trimmed().toUpper();
    return canonical == current ? QString() : canonical;
}

EquityRequest equityRequestFor(const QString& symbol)
{
    if (symbol.isEmpty())
        return EquityRequest::Nothing;
    if (isFuturesSymbol(symbol))
        return EquityRequest::EquityOnly;
    if (hasControlChar(symbol))
        return EquityRequest::InvalidSymbol;
    return EquityRequest::Fetch;
}

QString equityEmptyNotice(const QString& symbol, const QString& status, const char* noData)
{
    if (symbol.isEmpty())
        return translate(QStringLiteral("Select a symbol (links to the active chart group)"));
    if (isFuturesSymbol(symbol))
        return translate(QStringLiteral("Equity symbol required — %1 is a future")).arg(symbol);
    // Matched by its beginning, because the reason for the failure follows the word.
    if (status.startsWith(QLatin1String("OFFLINE")))
        return status;
    return translate(QString::fromUtf8(noData)).arg(symbol);
}

EquitySymbolPanel::EquitySymbolPanel(EngineHandle* engine, const Words& words, QWidget* parent)
    : PolledPanel(engine, {QString(), 0, PanelGeneration::First,
                           FailureWording::EmDash, Hidden::Polls, words.timeoutMs}, parent),
      words_(words)
{
    frame_.status = QStringLiteral("No symbol");
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString EquitySymbolPanel::emptyNotice() const
{
    return equityEmptyNotice(symbol_, frame_.status, words_.notice);
}

void EquitySymbolPanel::setSymbol(const QString& symbol)
{
    const QString canonical = nextEquitySymbol(symbol_, symbol);
    if (canonical.isEmpty())
        return;
    symbol_ = canonical;
    // Dropped before the request, so data of the earlier symbol doesn't count as held under the
    // new one.
    frame_.hasData = false;
    switch (equityRequestFor(symbol_)) {
    case EquityRequest::EquityOnly:
        frame_.status = QString::fromLatin1(kEquityOnly);
        break;
    case EquityRequest::InvalidSymbol:
        frame_.fail(FailureWording::EmDash, QString::fromLatin1(kInvalidSymbol));
        break;
    case EquityRequest::Nothing:
    case EquityRequest::Fetch:
        frame_.status = (words_.loading ? translate(QString::fromUtf8(words_.loading))
                                        : translate(QStringLiteral("Loading %1…")))
                            .arg(symbol_);
        break;
    }
    markContentDirty();
    refresh();
}

QString EquitySymbolPanel::requestPath() const
{
    // setSymbol calls refresh for refused symbols too, so the refusal is repeated here as an empty
    // path.
    if (equityRequestFor(symbol_) != EquityRequest::Fetch)
        return {};
    return panelQueryPath(words_.path, "symbol", symbol_);
}

bool EquitySymbolPanel::readAnswer(const QJsonObject& root)
{
    // The key's presence alone refuses the answer; a value that is not text leaves the reason
    // empty.
    if (root.contains(QLatin1String("error")))
        return refuseAnswer(root.value(QLatin1String("error")).toString());
    return readSymbolAnswer(root);
}

void EquitySymbolPanel::afterAnswer()
{
    if (!frame_.hasData)
        frame_.status = QString::fromUtf8(words_.noData);
    answerTaken();
}

} // namespace veltrane
