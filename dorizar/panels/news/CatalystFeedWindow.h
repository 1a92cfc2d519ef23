// The filings catalyst wire, polled while shown: time, ticker, form and filer per filing,
// dilution filings in the down colour; a press on a row with a ticker hands it on.
#pragma once

#include "panels/news/FeedListPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

struct CatalystFiling {
    QString ticker;
    QString company;
    QString form;
    QString item;
    QString kind;
    QString time;
};

// The five characters after the first "T" of a filing time, or empty.
QString catalystClockTime(const QString& time);

class CatalystFeedWindow : public FeedListOf<CatalystFiling> {
    Q_OBJECT
public:
    static constexpr int kRefetchIntervalMs = 30000;
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 240;

    explicit CatalystFeedWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    void paintContent(QPainter& painter, const QRect& rect) override;
};

} // namespace veltrane
