// Currently halted listings from the backend, polled while shown; a press on a row hands
// its ticker on through symbolActivated.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

struct HaltRow {
    QString symbol;
    QString reason;
    QString kind;
    QString haltTime;
    QString resumeTime;
};

class HaltsWindow : public FeedListOf<HaltRow> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 220;

    explicit HaltsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
