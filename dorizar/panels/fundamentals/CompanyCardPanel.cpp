#include "panels/fundamentals/CompanyCardPanel.h"

#include "marketdata/PanelDataFetcher.h"

namespace veltrane {

CompanyCardPanel::CompanyCardPanel(const CompanyPanelSpec& spec, QSize minimumSize, EngineHandle* engineHandle,
                                   QWidget* parent)
    : CompanyPanelFrame(spec, engineHandle, parent)
{
    setMinimumSize(minimumSize);
    connect(fetcher, &PanelDataFetcher::fetched, this, &CompanyCardPanel::onFetched);
    connect(fetcher, &PanelDataFetcher::failed, this, &CompanyCardPanel::onFetchFailed);
}

void CompanyCardPanel::setSymbol(const QString& text)
{
    if (takeSymbol(text))
        refresh();
}

void CompanyCardPanel::refresh()
{
    startFetch();
}

void CompanyCardPanel::onFetched(const QByteArray& body)
{
    if (!replyIsCurrent())
        return;
    const CompanyAnswer answer = readCompanyAnswer(body);
    if (answer.failed) {
        takeFailure(answer.reason);
        return;
    }
    applyAnswer(answer.object);
}

void CompanyCardPanel::onFetchFailed(const QString& reason)
{
    if (replyIsCurrent())
        takeFailure(reason);
}

} // namespace veltrane
