// Staging for the panel-shot harness: a given number of bars, a date or a time window, a
// pinned crosshair and labelled price lines, so two shots of the same data match. The
// harness finds it among the chart's children and calls its slots by name; they change the
// view and the drawing list only, and nothing is stored.
#pragma once

#include "journal/LevelObject.h"

#include <QDate>
#include <QList>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace veltrane {

class ChartShotStaging : public QObject {
    Q_OBJECT
public:
    // What the staging reads and changes of its chart.
    struct Chart {
        std::function<int64_t()> loadedBars;
        // The first bar in view and how many are in view.
        std::function<std::pair<int64_t, int64_t>()> view;
        std::function<int64_t(int64_t bar)> barTimeMs;
        std::function<QString()> symbol;
        std::function<void(int64_t bars, int64_t loaded)> showNewestBars;
        std::function<void(const QDate& date)> jumpToDate;
        // Fits the view to the window, paging older bars in at most `olderPages` times.
        std::function<void(int64_t fromMs, int64_t toMs, int olderPages)> jumpToWindow;
        std::function<qint64()> crosshairTime;
        std::function<void(qint64 ms)> setCrosshairTime;
        std::function<void(const QList<LevelObject>& levels)> setLevels;
    };

    static constexpr int kOlderPages = 8;
    static constexpr int64_t kFirstLineId = -900000;
    // The anchor bar sits this far (percent) into the visible bars, clear of the price axis.
    static constexpr int64_t kAnchorPercent = 72;
    static constexpr int32_t kCallColour = 1;
    static constexpr int32_t kPutColour = 4;

    ChartShotStaging(QObject* parent, Chart chart);

    // "fromMs,toMs" with from below to; nothing otherwise.
    static std::optional<std::pair<int64_t, int64_t>> windowOf(const QString& window);
    // The bar kAnchorPercent into the view, inside the loaded bars; -1 without bars.
    static int64_t anchorBar(int64_t firstBar, int64_t barCount, int64_t loaded);
    // A dashed level and its text beside it per "label=price" entry, ids counting down from
    // kFirstLineId; an entry without a label or a finite price is skipped.
    static QList<LevelObject> linesOf(const QString& spec, const QString& symbol, int64_t anchorMs);

    // The time the last crosshair staging pinned; 0 before any.
    qint64 crosshairTime() const { return crosshairTime_; }

    Q_SLOT void setShotVisibleBars(int bars);
    Q_SLOT void setShotJumpToDate(const QString& isoDate);
    // "fromMs,toMs"
    Q_SLOT void setShotFrameWindow(const QString& window);
    Q_SLOT void setShotCrosshairTime(qlonglong ms);
    // "label=price;label=price": a dashed level and its text beside it per entry.
    Q_SLOT void setShotAlertLines(const QString& spec);

private:
    Chart chart_;
    qint64 crosshairTime_ = 0;
};

} // namespace veltrane
