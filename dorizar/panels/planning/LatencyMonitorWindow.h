// The latency monitor as the shell reaches it: the stream's measured round trips,
// the time of the last feed tick and the connection state.
#pragma once

#include <QDateTime>
#include <QLabel>
#include <QList>
#include <QVBoxLayout>
#include <QWidget>

#include <cmath>
#include <cstdint>

namespace veltrane {

class LatencyMonitorWindow : public QWidget {
    Q_OBJECT
public:
    // Round trips kept; the oldest goes first.
    static constexpr int kKeptRtts = 600;

    explicit LatencyMonitorWindow(QWidget* parent = nullptr) : QWidget(parent)
    {
        auto* layout = new QVBoxLayout(this);
        auto* placeholder = new QLabel(QStringLiteral("LATENCY"), this);
        placeholder->setAlignment(Qt::AlignCenter);
        layout->addWidget(placeholder);
    }

    const QList<double>& rtts() const { return rtts_; }
    int64_t lastFeedTickMs() const { return lastFeedTickMs_; }
    int64_t feedTicks() const { return feedTicks_; }
    bool connected() const { return connected_; }

public slots:
    // An unreadable or negative measurement is no measurement.
    void recordRtt(double rttMs)
    {
        if (!std::isfinite(rttMs) || rttMs < 0)
            return;
        if (rtts_.size() == kKeptRtts)
            rtts_.removeFirst();
        rtts_.append(rttMs);
    }
    void noteFeedTick()
    {
        lastFeedTickMs_ = QDateTime::currentMSecsSinceEpoch();
        ++feedTicks_;
    }
    void setConnectionState(bool connected)
    {
        connected_ = connected;
        update();
    }

private:
    QList<double> rtts_;
    int64_t lastFeedTickMs_ = 0;  // 0: no tick yet
    int64_t feedTicks_ = 0;
    bool connected_ = false;
};

} // namespace veltrane
