// A filings sheet: several filings feeds merged into one dated list, newest first, with a
// line of per-feed counts, numbered view chips that narrow it to one tab of feeds, and a
// status that counts the healthy feeds. Refreshes every ten minutes whether shown or not.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "panels/ownership/FilingRow.h"

#include <QList>
#include <QStringList>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class EdgarSheetWindow : public PerfPanel {
    Q_OBJECT
public:
    // Stale or offline once a feed is down; loading until every feed answered.
    PanelDataState dataState() const override;
    struct Feed {
        QString label;  // upper-case English, translated where shown
        QString path;
        int tab = 0;  // the feed belongs to view tab + 1
    };

    struct FeedState {
        bool answered = false;
        bool down = false;
        std::int64_t lastOkMs = 0;
        int total = 0;
        QList<FilingRow> rows;
    };

    EdgarSheetWindow(EngineHandle* engine, const QString& title, QList<Feed> feeds, QStringList tabs,
                     const QString& caption, QWidget* parent = nullptr);

    void refresh();
    void onFeedFetched(int index, const QByteArray& body);
    void onFeedFailed(int index, const QString& reason);
    void selectView(int view);

    QString statusText() const;
    QString feedCountsText() const;
    QStringList rowTexts() const;

    EngineHandle* engine() const { return engine_; }
    const QString& title() const { return title_; }
    const QList<Feed>& feeds() const { return feeds_; }
    const QStringList& tabs() const { return tabs_; }
    const QString& caption() const { return caption_; }
    const QList<FeedState>& feedStates() const { return feedStates_; }
    const QList<FilingRow>& mergedRows() const { return mergedRows_; }
    int view() const { return view_; }
    QTimer* refreshTimer() const { return timer_; }
    const std::vector<QRect>& chipRects() const { return chipRects_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuildRows();
    int highestView() const;
    int healthyFeeds() const;
    bool anyAnswered() const;
    void paintRows(QPainter& painter, int y, int width, int height) const;

    EngineHandle* engine_;
    QString title_;
    QList<Feed> feeds_;
    QStringList tabs_;
    QString caption_;
    QList<PanelDataFetcher*> fetchers_;
    QList<FeedState> feedStates_;
    QTimer* timer_ = nullptr;
    QList<FilingRow> mergedRows_;
    int view_ = 0;
    std::vector<QRect> chipRects_;
};

} // namespace veltrane
