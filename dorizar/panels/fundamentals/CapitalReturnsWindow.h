// Capital returns as the shell docks it: follows its link group's symbol and reports the
// buyback programmes it finds as spans for the chart. Its tables come with the
// fundamentals panels.
#pragma once

#include "ui/PendingPanel.h"

#include <QList>
#include <QPair>

namespace veltrane {

class CapitalReturnsWindow : public PendingLinkedEnginePanel {
    Q_OBJECT
public:
    // From and to, ms since the epoch.
    using BuybackSpans = QList<QPair<qint64, qint64>>;

    explicit CapitalReturnsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : PendingLinkedEnginePanel(QStringLiteral("Cap Returns"), engine, parent)
    {
    }

signals:
    void buybackMarksReady(const QString& symbol, const veltrane::CapitalReturnsWindow::BuybackSpans& spans);
};

} // namespace veltrane
