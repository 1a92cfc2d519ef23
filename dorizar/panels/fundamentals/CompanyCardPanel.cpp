/*
 * Sets a card's smallest size and passes symbols to the frame, which as a shell-fed panel asks
 * again only on change.
 */
#include "panels/fundamentals/CompanyCardPanel.h"

namespace veltrane {

CompanyCardPanel::CompanyCardPanel(const CompanyPanelSpec& spec, QSize minimumSize, EngineHandle* engineHandle,
                                   QWidget* parent)
    : CompanyPanelFrame(spec, engineHandle, parent)
{
    setMinimumSize(minimumSize);
}

void CompanyCardPanel::setSymbol(const QString& text)
{
    onSymbolChanged(text);
}

} // namespace veltrane
