#pragma once

// The per-connection pills of the status bar: a coloured dot and the connection's name.
// A change between up and down raises the connect, disconnect or reconnect cue, except
// in the grace period after start. GUI thread only.

#include <QHash>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QFrame;
class QHBoxLayout;
class QLabel;

namespace veltrane {

// 1 up, 2 connecting, 3 down, from a connection's free-text status.
int connectionTone(const QString& state);

class ConnectionStatusBar : public QWidget {
public:
    static constexpr int64_t kSettledGraceMs = 30000;
    static constexpr int64_t kFirstStatusGraceMs = 90000;

    // Monotonic milliseconds; one clock for every bar of the process.
    using Clock = std::function<int64_t()>;

    explicit ConnectionStatusBar(QWidget* parent = nullptr);

    // Adds the pill on first use and shows the state on it.
    void setStatus(const QString& key, const QString& label, const QString& state);

    // The tone of a connection's pill; 0 when it has none.
    int tone(const QString& key) const;

    // The shell's deferred start-up work ran: the grace now ends 30 s after this, once per process.
    static void markStartupSettled();
    // Null restores the steady clock; also forgets both grace marks.
    static void setClock(Clock clock);

private:
    struct Pill {
        QFrame* dot = nullptr;
        QLabel* label = nullptr;
        int tone = 0;
        bool wasDown = false;
    };

    Pill& pillFor(const QString& key, const QString& label);

    QHBoxLayout* row_ = nullptr;
    QHash<QString, Pill> pills_;
};

} // namespace veltrane
