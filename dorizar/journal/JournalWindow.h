// The journal window as the shell's FIX handlers reach it: the live-book flag and
// the source banner it rebuilds. Until the window is built the banner is counted.
#pragma once

#include <QWidget>

#include <cstdint>

namespace veltrane {

class JournalWindow : public QWidget {
public:
    explicit JournalWindow(QWidget* parent = nullptr) : QWidget(parent) {}

    // Whether the journal reads the broker's live book (a FIX route is online).
    bool liveBook() const { return liveBook_; }
    void setLiveBook(bool live) { liveBook_ = live; }

    void refreshSourceBanner() { ++bannerRefreshes_; }
    int64_t bannerRefreshes() const { return bannerRefreshes_; }

private:
    bool liveBook_ = false;
    int64_t bannerRefreshes_ = 0;
};

} // namespace veltrane
