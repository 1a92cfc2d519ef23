// Recent activist 13D stakes: a big count of new stakes and the filings in the shared
// filings tape layout.
#pragma once

#include "panels/ownership/FilingsTapePanel.h"

namespace veltrane {

class ActivistStakesWindow : public FilingsTapePanel {
    Q_OBJECT
public:
    explicit ActivistStakesWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    int totalCount() const { return tape().totalCount; }

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
