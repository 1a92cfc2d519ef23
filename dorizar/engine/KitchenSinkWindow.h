#pragma once

// The engine diagnostics panel: one button per engine call, a stamped log of every
// outcome and of the events the panel sees, and two event counters. While it exists it
// asks for a heartbeat every second and pushes "{}" into one of four setters every two.

#include <QString>
#include <QWidget>

#include <cstdint>

class QLabel;
class QPlainTextEdit;

namespace veltrane {

class EngineHandle;
class EventDispatcher;

class KitchenSinkWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 900;
    static constexpr int kMinimumHeight = 600;
    static constexpr int kHeartbeatIntervalMs = 1000;
    static constexpr int kSetterCycleIntervalMs = 2000;
    static constexpr int kMaxLogLines = 500;

    KitchenSinkWindow(EngineHandle* engine, EventDispatcher* dispatcher, QWidget* parent = nullptr);

    EngineHandle* engineHandle() const { return engine; }
    EventDispatcher* eventDispatcher() const { return dispatcher; }

    // Writes one line "HH:mm:ss.zzz  [Category  ]  message" and scrolls to it.
    void appendLog(const QString& category, const QString& message);

    // The log line of a getter's result: its UTF-8 byte count and a one-line preview.
    static QString getterLogLine(const QString& label, const QString& text);
    static QString logLine(const QString& time, const QString& category, const QString& message);

private:
    void buildUi();
    void onHeartbeat(const QDateTime& engineTimestamp);
    void onDataRefreshed(const QString& key);
    void onUnknownEvent(const QString& eventType, const QByteArray& payload);
    void onSetterCycle();

    EngineHandle* engine = nullptr;
    EventDispatcher* dispatcher = nullptr;
    QLabel* heartbeatLabel = nullptr;
    QLabel* dataRefreshedLabel = nullptr;
    QPlainTextEdit* log = nullptr;
    int32_t heartbeatCount = 0;
    int32_t dataRefreshedCount = 0;
};

} // namespace veltrane
