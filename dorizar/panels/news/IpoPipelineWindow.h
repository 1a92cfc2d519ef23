// Upcoming and recent IPO, spin-off and merger filings, polled every five minutes whether
// shown or not; a press on a row with a ticker hands it on.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QColor>
#include <QString>

#include <vector>

namespace veltrane {

struct IpoPipelineRow {
    QString date;
    QString ticker;
    QString company;
    QString event;
    QString kind;
};

QColor ipoKindColor(const QString& kind);
// "Mar 7" in the interface language for a "yyyy-MM-dd" date; any other text as sent.
QString ipoDateLabel(const QString& text);

class IpoPipelineWindow : public FeedListOf<IpoPipelineRow> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 300000;
    static constexpr int kMinimumWidth = 440;
    static constexpr int kMinimumHeight = 240;

    explicit IpoPipelineWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
