// The market clock: which session is in force, when it changes and how long that is
// from now, as the backend's market status reports it. Polled every 30 s while shown,
// the countdown redrawn every second. GUI thread only.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <functional>

class QTimer;

namespace veltrane {

class MarketClockWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kTickMs = 1000;
    static constexpr int kTicksPerPoll = 30;

    explicit MarketClockWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~MarketClockWindow() override;

    // Milliseconds since the epoch; the depth clock unless a test pins it.
    using Clock = std::function<int64_t()>;
    void setClock(Clock clock);

    // "HH:MM:SS" of a remaining time above 0 (hours unbounded), else "—".
    static QString countdownText(int64_t remainingMs);
    // Dim when over, down under a minute, accent under five, primary from then on.
    static QColor countdownColor(int64_t remainingMs);
    // The header's word and its colour for the current state.
    QString statusWord() const;
    QColor statusColor() const;

    const QString& state() const { return state_; }
    const QString& detail() const { return detail_; }
    const QString& nextChangeLabel() const { return nextChangeLabel_; }
    int64_t nextChangeMs() const { return nextChangeMs_; }
    bool live() const { return live_; }
    bool hasState() const { return frame_.hasData; }
    const QString& errorText() const { return frame_.errorText; }
    int32_t tickCount() const { return tickCount_; }

public slots:
    void onTick();

protected:
    bool readAnswer(const QJsonObject& reply) override;
    void showEvent(QShowEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QColor stateColor() const;

    QTimer* tickTimer_ = nullptr;
    Clock clock_;
    int32_t tickCount_ = 0;
    QString state_;
    QString detail_;
    QString nextChangeLabel_;
    int64_t nextChangeMs_ = 0;
    bool live_ = false;
};

} // namespace veltrane
