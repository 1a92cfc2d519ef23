// The frame of the shell-fed company cards: the symbol their link group hands them, one
// request for it, and of its replies only the current one, read by the company frame's
// failure rules and handed to the member as the answer's object. A member gives its route
// and words (its company panel record) and its smallest size as data, and reads and paints
// its own card.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QSize>

namespace veltrane {

class CompanyCardPanel : public CompanyPanelFrame {
    Q_OBJECT
public slots:
    void setSymbol(const QString& text);

protected:
    CompanyCardPanel(const CompanyPanelSpec& spec, QSize minimumSize, EngineHandle* engine, QWidget* parent);
};

} // namespace veltrane
