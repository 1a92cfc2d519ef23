// The strip at the top of the journal window: TRADE JOURNAL, the period in force and five
// statistics of the filtered trades. The owner sets the values and the height.
#pragma once

#include "journal/JournalRecords.h"

#include <QString>
#include <QWidget>

namespace veltrane {

class JournalSummaryStrip : public QWidget {
public:
    explicit JournalSummaryStrip(QWidget* parent = nullptr);

    TradeSummary summary;
    QString scopeLabel = QStringLiteral("TODAY");

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrane
