// A recorded exchange session replayed from the backend: every name of the tape with its
// last price, change on the session open and last print size, each print flashing its row;
// session pace or 5x / 20x, a stepper between sessions and a typed symbol filter.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QElapsedTimer>
#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <utility>
#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct MonitorName {
    QString symbol;
    double open = 0;
    double last = 0;
    double previous = 0;
    std::int32_t size = 0;
    std::int32_t printTime = -1;
    std::int64_t flashStamp = 0;
    std::int32_t tick = 0;
    std::int32_t printCount = 0;
};

class MarketMonitorWindow : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 420;
    static constexpr int kMinimumHeight = 260;
    static constexpr int kTickMs = 100;
    static constexpr int kRequestTimeoutMs = 20000;
    static constexpr int kMaxWindowMs = 20000;
    static constexpr int kRetryMs = 30000;
    static constexpr int kFlashMs = 420;

    explicit MarketMonitorWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~MarketMonitorWindow() override;

    EngineHandle* engine() const { return engine_; }
    const QStringList& sessions() const { return sessions_; }
    int sessionIndex() const { return sessionIndex_; }
    const QString& selectedDate() const { return selectedDate_; }
    bool hasSession() const { return hasSession_; }
    bool requestInFlight() const { return requestInFlight_; }
    std::int64_t sessionStartNs() const { return sessionStartNs_; }
    int durationMs() const { return durationMs_; }
    const std::vector<MonitorName>& names() const { return names_; }
    double position() const { return position_; }
    int fetchedTo() const { return fetchedTo_; }
    int speed() const { return speed_; }
    int printsApplied() const { return printsApplied_; }
    const QString& statusText() const { return statusText_; }
    const QString& errorText() const { return errorText_; }
    const QString& filter() const { return filter_; }
    const std::array<QRect, 3>& speedChips() const { return speedChips_; }
    const QRect& olderBox() const { return olderBox_; }
    const QRect& newerBox() const { return newerBox_; }
    QTimer* clock() const { return clock_; }
    QTimer* retryTimer() const { return retryTimer_; }
    // The clock text: the session time up to which prints have arrived, "HH:mm:ss", or "—".
    QString clockText() const;

    // Monotonic milliseconds for the replay and the flashes; tests set their own.
    void setMonotonicClock(std::function<std::int64_t()> clock) { monotonic_ = std::move(clock); }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);
    void onTick();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fetchList();
    void fetchSession();
    void fetchNextWindow();
    void stepSession(int delta);
    void retryIfEmpty();
    void takeList(const QJsonObject& reply);
    void takeSession(const QJsonObject& reply);
    void takeWindow(const QJsonObject& reply);
    std::int64_t monotonicNow() const;

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* clock_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QElapsedTimer elapsed_;
    std::function<std::int64_t()> monotonic_;
    QStringList sessions_;
    int sessionIndex_ = 0;
    QString selectedDate_;
    bool listLoaded_ = false;
    bool hasSession_ = false;
    bool requestInFlight_ = false;
    std::int64_t sessionStartNs_ = 0;
    int durationMs_ = 0;
    int tapePrints_ = 0;
    std::vector<MonitorName> names_;
    double position_ = 0;
    std::int64_t lastTick_ = 0;
    int fetchedTo_ = 0;
    int speed_ = 1;
    int printsApplied_ = 0;
    int windowPrints_ = 0;
    int windowSpanMs_ = 0;
    int requestedSpanMs_ = 0;
    QString statusText_;
    QString errorText_;
    QString filter_;
    std::array<QRect, 3> speedChips_{};
    QRect olderBox_;
    QRect newerBox_;
};

// The replay's place among the sessions it holds.
QString sessionOfSessionsText(int session, qsizetype sessions);

// The footer while a filter hides some of the names.
QString shownNamesText(qsizetype shown, qsizetype names);

} // namespace veltrane
