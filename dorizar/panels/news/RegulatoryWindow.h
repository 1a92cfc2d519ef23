// Recent regulatory documents, polled every 30 minutes whether shown or not; the agency is
// tinted by the document's kind and a press on a row opens the document in the browser.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

struct RegulatoryItem {
    QString date;
    QString agency;
    QString kind;
    QString title;
    QString link;
};

class RegulatoryWindow : public FeedListOf<RegulatoryItem> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 1800000;
    static constexpr int kMinimumWidth = 440;
    static constexpr int kMinimumHeight = 260;

    explicit RegulatoryWindow(EngineHandle* engine, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
