// The small always-on-top "MIC LIVE" window shown while hands-free listening is on; a left
// click on it asks to turn hands-free off.
#pragma once

#include <QPointer>
#include <QRect>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace veltrane {

class WakeWordIndicator : public QWidget {
    Q_OBJECT
public:
    WakeWordIndicator();

    void setPhrase(const QString& text);
    QString phraseText() const { return phrase; }
    void setAnchor(QWidget* window) { anchor = window; }
    // Top right of the anchor window (the primary screen without one), kept on screen.
    void placeNearAnchor();
    void startAnimation();
    bool isAnimating() const { return animTimer.isActive(); }
    float pulsePhase() const { return phase; }

signals:
    void killRequested();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void onAnimationTick();
    bool isAnchorHidden() const;

    QTimer animTimer;
    float phase = 0.0f;
    QString phrase;
    QPointer<QWidget> anchor;
    QRect lastAnchorRect;
    bool anchorHidden = false;
};

} // namespace veltrane
