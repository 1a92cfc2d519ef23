#pragma once

// The harness's own painted panels, for the cache, tick-gate and soak modes, and the spy
// that tells whether a widget painted.

#include "panels/framework/PerfPanel.h"

#include <QObject>

namespace veltrane {

// Paints itself rgb(contentValue, 0, 0).
class TestPanel : public PerfPanel {
public:
    explicit TestPanel(QWidget* parent = nullptr) : PerfPanel(parent) {}
    int contentValue = 0;

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
};

// Draws nothing; counts the ticks it was armed for.
class GateTestPanel : public PerfPanel {
public:
    explicit GateTestPanel(QWidget* parent = nullptr) : PerfPanel(parent) {}
    int tickCount = 0;
    void arm(int intervalMs);

protected:
    void paintContent(QPainter&, const QRect&) override {}
};

// Forty rows of text whose colours and words move with `value`.
class SoakPanel : public PerfPanel {
public:
    explicit SoakPanel(QWidget* parent = nullptr) : PerfPanel(parent) {}
    int value = 0;

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;
};

// Set on every paint event of the widgets it is installed on; the events pass unchanged.
class PaintSpy : public QObject {
public:
    using QObject::QObject;
    bool painted = false;

    // On `target` and every widget below it.
    void watch(QWidget* target);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace veltrane
