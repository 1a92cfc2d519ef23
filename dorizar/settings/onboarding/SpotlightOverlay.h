// Points the user at one rectangle of a window for a few seconds: the window dims except
// a rounded hole ringed in magenta, and clicks pass through to the widgets below.
#pragma once

#include <QRect>
#include <QTimer>
#include <QWidget>

namespace veltrane {

class SpotlightOverlay : public QWidget {
    Q_OBJECT
public:
    explicit SpotlightOverlay(QWidget* parent = nullptr);

    static constexpr int kDefaultMs = 8000;
    // `rect` in the parent's coordinates; 0 or less ms is the default time.
    void spotlight(const QRect& rect, int durationMs);
    const QRect& target() const { return target_; }
    bool hideTimerActive() const { return hideTimer_.isActive(); }
    int hideTimerIntervalMs() const { return hideTimer_.interval(); }

public slots:
    void dismiss();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QRect target_;
    QTimer hideTimer_;
};

} // namespace veltrane
