// The journal window as the shell reaches it: the live-book flag and the source banner
// it rebuilds, and the three requests of a trade row (replay it, show it on the chart,
// trade it again). Until the window is built the banner is counted.
#pragma once

#include <QString>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class JournalWindow : public QWidget {
    Q_OBJECT
public:
    explicit JournalWindow(QWidget* parent = nullptr) : QWidget(parent) {}

    // Whether the journal reads the broker's live book (a FIX route is online).
    bool liveBook() const { return liveBook_; }
    void setLiveBook(bool live) { liveBook_ = live; }

    void refreshSourceBanner() { ++bannerRefreshes_; }
    int64_t bannerRefreshes() const { return bannerRefreshes_; }

public slots:
    // Redraws the book-source banner only when the value changes.
    void setBrokerSessionLive(bool live)
    {
        if (live == liveBook_)
            return;
        liveBook_ = live;
        refreshSourceBanner();
    }
    // Today's day card to the clipboard; counted until the card is built.
    void onDayCardToClipboard() { ++dayCardCopies; }
    void focusTodayReview() { ++todayReviewFocuses; }

public:
    int dayCardCopies = 0;
    int todayReviewFocuses = 0;

signals:
    void replayRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);
    void showTradeOnChartRequested(qint64 tradeId);
    void retradeRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine,
                          qint64 tradeId);

private:
    bool liveBook_ = false;
    int64_t bannerRefreshes_ = 0;
};

} // namespace veltrane
