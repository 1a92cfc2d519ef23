#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class QTimer;

namespace veltrane {

class PaintTimeWindow;

// The translucent box in the main window's top-right corner: GUI-thread responsiveness,
// chart and ladder paint times, memory, engine heartbeats and the engine's version.
class PerfOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 220;
    static constexpr int kHeight = 116;
    static constexpr int kRefreshMs = 250;
    static constexpr int kRightMargin = 8;
    static constexpr int kTop = 32;
    static constexpr char kShowEnvVar[] = "VELTRANE_PERF";

    // One text of the box: where its baseline starts, its face and colour.
    struct Line {
        QString text;
        QPointF at;
        int pointSize = 8;
        bool bold = false;
        QColor colour;
    };

    // The area that owns the engine sits above this one, so the shell hands over the
    // version text; no version means no engine, and the version line is left out.
    explicit PerfOverlay(std::optional<QString> engineVersion, QWidget* parent = nullptr);
    ~PerfOverlay() override;

    // Test seams: the clock (ms since the epoch), the memory reader (bytes) and the
    // paint-time windows; by default the wall clock, this process and the shared windows.
    void setClock(std::function<int64_t()> nowMs);
    void setMemoryReader(std::function<uint64_t()> workingSetBytes);
    void setPaintTimeSources(const PaintTimeWindow* chart, const PaintTimeWindow* dom);

    int heartbeats() const { return heartbeats_; }
    double tickMs() const { return tickMs_; }
    uint64_t rssKiB() const { return rssKiB_; }
    bool isRefreshing() const;

    // The texts the next paint draws.
    QList<Line> lines() const;

public slots:
    void onHeartbeat();
    void onRefreshTick();
    // Hidden: placed at the parent's top-right corner, raised and shown; shown: hidden.
    void onToggleRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void placeAtTopRight();

    std::optional<QString> engineVersion_;
    QTimer* refreshTimer_ = nullptr;
    int64_t lastTickMs_ = 0;
    double tickMs_ = 0;
    int heartbeats_ = 0;
    uint64_t rssKiB_ = 0;
    std::function<int64_t()> nowMs_;
    std::function<uint64_t()> workingSetBytes_;
    const PaintTimeWindow* chartTimes_ = nullptr;
    const PaintTimeWindow* domTimes_ = nullptr;
};

} // namespace veltrane
