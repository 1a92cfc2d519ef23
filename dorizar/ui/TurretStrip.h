#pragma once

// Four channel lamps of the status bar (SHIP, ALERTS, BRIEF, ECON). A lamp reports only
// once a live source is wired to it, glows when its channel carries something and fades
// with a 700 ms half-life; pressing a channel asks for its panel. GUI thread only.

#include <QElapsedTimer>
#include <QFont>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

class TurretStrip : public QWidget {
    Q_OBJECT
public:
    enum Channel { Ship = 0, Alerts = 1, Brief = 2, Econ = 3 };
    static constexpr int kHalfLifeMs = 700;

    // Milliseconds on a steady clock; tests inject their own.
    using Clock = std::function<int64_t()>;

    explicit TurretStrip(QWidget* parent = nullptr);

    // "SHIP", "ALERTS", "BRIEF", "ECON"; empty for any other index.
    static QString channelName(int channel);
    // "just now", "12s ago", "3m ago", "2h ago", "1d ago"; empty for a negative age.
    static QString formatAgo(int64_t ms);
    // The trimmed source, or empty when it reads like code ("::" or "()").
    static QString litBySource(const QString& text);

    // Ignored for an unknown or unwired channel; the level is clamped to 0..1.
    void setChannel(int channel, const QString& detail, double level);
    void wireChannel(Channel channel, const QString& litBy);
    // Only while the channel is not wired: it reports once its panel is open.
    void markChannelAwaitingPanel(Channel channel, const QString& litBy);

    bool isWired(Channel channel) const { return channels_[channel].wired; }
    bool awaitsPanel(Channel channel) const { return channels_[channel].awaitsPanel; }
    QString source(Channel channel) const { return channels_[channel].source; }
    QString detail(Channel channel) const { return channels_[channel].detail; }
    // The strength the lamp was last lit at, 0..1.
    double level(Channel channel) const { return channels_[channel].peak; }
    // The lamp's strength now, 0..1.
    double glow(Channel channel) const;
    bool isAnimating() const;
    int animationIntervalMs() const;
    // The text the tooltip shows for a channel now.
    QString toolTipFor(Channel channel) const;

    void setClock(Clock clock);
    // A channel's cell: as wide as its own name needs, all four narrowed alike when the strip is
    // given less room; the four lamps always show, a name that no longer fits ends in an ellipsis.
    QRect cellRect(int channel) const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void channelPressed(veltrane::TurretStrip::Channel channel);

private slots:
    void onAnimationTick();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct ChannelState {
        bool wired = false;
        bool awaitsPanel = false;
        QString source;
        QString detail;
        int64_t litAtMs = -1;
        double peak = 0.0;
    };

    int64_t nowMs() const;
    int cellAt(const QPoint& pos) const;
    void updateAnimation();
    int naturalCellWidth(int channel) const;
    int naturalWidth() const;
    QFont stripFont() const;

    std::array<ChannelState, 4> channels_{};
    QElapsedTimer sinceBuilt_;
    Clock clock_;
    QTimer* animation_ = nullptr;
    int hovered_ = -1;
    int pressed_ = -1;
    int focused_ = 0;
};

} // namespace veltrane
