// Insider activity as the shell docks it: follows its link group's symbol and reports
// the insider trades it finds as dated marks for the chart. Its filings come with the
// ownership panels.
#pragma once

#include "ui/PendingPanel.h"

#include <QList>
#include <QPair>

namespace veltrane {

class InsiderActivityWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    // Time in ms since the epoch and the mark's kind (1 a sale, 0 a purchase).
    using InsiderMarks = QList<QPair<qint64, int>>;

    explicit InsiderActivityWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Insider Activity"), engine, parent)
    {
    }

signals:
    void insiderMarksReady(const QString& symbol, const veltrane::InsiderActivityWindow::InsiderMarks& marks);
};

} // namespace veltrane
