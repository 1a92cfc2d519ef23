// Base of the painted data panels: a cached rendering at full device resolution, so an
// unchanged repaint is one pixmap copy, and an optional tick that runs only while shown.
#pragma once

#include "ui/PanelDataState.h"

#include <QPixmap>
#include <QWidget>

#include <functional>

class QTimer;

namespace veltrane {

// The cache's pixel size for a widget of `logical` size at `dpr`: each side rounded
// half away from zero, never below 1.
QSize perfCacheSize(const QSize& logical, qreal dpr);

class PerfPanel : public QWidget {
    Q_OBJECT
public:
    explicit PerfPanel(QWidget* parent = nullptr);
    ~PerfPanel() override;

    // Call after the drawn data changed; the next paint regenerates the cache.
    void markContentDirty();

    // Installs or replaces the periodic callback. Runs only while the panel is visible;
    // never calls `fn` itself.
    void setTick(int intervalMs, std::function<void()> fn);
    bool isTicking() const;
    int regenCount() const { return regenCount_; }
    // The picture last painted; shared, so holding it copies nothing.
    const QPixmap& cachedFrame() const { return cache_; }

    // What the panel holds, as it judges it; reported on the widget (reportPanelDataState)
    // each time the picture is drawn anew. A data panel overrides it.
    virtual PanelDataState dataState() const { return PanelDataState::Unreported; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    // Draws the whole panel into the cache. `rect` is the widget's rectangle in logical
    // pixels; the painter is already scaled by the device-pixel ratio.
    virtual void paintContent(QPainter& painter, const QRect& rect) = 0;

    // Derived panels may set it directly and call update(); markContentDirty does both.
    bool dirty = true;

private:
    void regenerateCache(const QSize& pixelSize, qreal dpr);
    void runTick();

    // Destroyed in reverse: the callback goes first, then the cache.
    QPixmap cache_;
    int regenCount_ = 0;
    QTimer* tickTimer_ = nullptr;
    std::function<void()> tickFn_;
};

} // namespace veltrane
