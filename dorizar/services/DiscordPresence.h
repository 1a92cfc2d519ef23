// Rich presence in the user's Discord profile, over the desktop client's local IPC socket
// ("discord-ipc-N"; on Linux a Unix socket in the runtime folder). Nothing leaves the
// machine from here. GUI thread only: the socket and timers run on the event loop.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

class QLocalSocket;
class QTimer;

namespace veltrane {

class DiscordPresence : public QObject {
    Q_OBJECT
public:
    inline static constexpr char kEnabledKey[] = "presence/discord_enabled";
    inline static constexpr char kContextKey[] = "presence/discord_context";
    inline static constexpr char kAppIdEnv[] = "VELTRANE_DISCORD_APP_ID";
    inline static constexpr char kArtEnv[] = "VELTRANE_DISCORD_ART";
    inline static constexpr char kTerminalOpen[] = "Terminal open";
    inline static constexpr char kArtText[] = "Veltrane Terminal";
    inline static constexpr int kPipeCount = 10;
    inline static constexpr quint32 kMaxFrameBytes = 65536;

    enum Opcode : quint32 { Handshake = 0, Frame = 1, Close = 2, Ping = 3, Pong = 4 };

    // Waits of the connection; tests shorten them.
    struct Timing {
        int minIntervalMs = 15000;
        std::array<int, 6> backoffMs{15000, 30000, 60000, 120000, 300000, 900000};
    };

    // The one object of the process, created on first use.
    static DiscordPresence& instance();

    // Tests make their own; the terminal uses instance().
    explicit DiscordPresence(QObject* parent = nullptr);
    ~DiscordPresence() override;

    static bool isEnabled();
    static bool shareContext();
    static QString appId();
    static bool hasValidAppId();
    // 1 charting, 2 the book, 3 the tape, 4 volume profile, 5 options, 6 research; 0 other.
    static int panelKind(const QString& panelTitle);
    static QString activityText(int kind);
    static QString sanitizeSymbol(const QString& symbol);
    static QJsonObject buildActivity(int kind, const QString& symbol, bool share, qint64 startSecs);
    // Where "discord-ipc-N" is looked for, best first.
    static QStringList defaultSocketFolders();

    // Starts or stops presence from the settings and the environment.
    void applySettings();
    // Clears the presence and closes the connection.
    void stop();

    int kind() const { return kind_; }
    const QString& activeSymbol() const { return activeSymbol_; }
    bool isReady() const { return ready_; }
    bool isStopped() const { return stopped_; }
    bool isRefused() const { return refused_; }
    bool isConnected() const;
    int pipeIndex() const { return pipeIndex_; }
    int backoffStep() const { return backoffStep_; }
    bool reconnectPending() const;
    bool throttlePending() const;
    int activityUpdateRequests() const { return activityUpdateRequests_; }
    qint64 startSecs() const { return startSecs_; }

    void setTiming(const Timing& timing) { timing_ = timing; }
    void setSocketFolders(QStringList folders) { socketFolders_ = std::move(folders); }

public slots:
    void setActiveSymbol(const QString& symbol);
    void setActivePanel(const QString& panelTitle);
    void requestUpdate();

private slots:
    void onConnected();
    void onReadyRead();
    void onSocketDown();
    void onReconnectTimeout();
    void onThrottleTimeout();

private:
    void connectIpc();
    void tryNextPipe();
    void settleDrop();
    void scheduleReconnect();
    void queueSettleDrop();
    void handleFrame(quint32 opcode, const QByteArray& payload);
    void sendActivity();
    void sendSetActivity(const QJsonValue& activity);
    void sendFrame(quint32 opcode, const QByteArray& payload);
    QString socketPath(int index) const;

    QPointer<QLocalSocket> socket_;
    QTimer* reconnectTimer_ = nullptr;
    QTimer* throttleTimer_ = nullptr;
    QByteArray readBuffer_;
    int pipeIndex_ = 0;
    int backoffStep_ = 0;
    bool ready_ = false;
    bool stopped_ = false;
    bool refused_ = false;
    bool dropPending_ = false;
    bool wasReady_ = false;
    int kind_ = 0;
    QString activeSymbol_;
    qint64 startSecs_ = 0;
    qint64 lastSentMs_ = 0;
    QByteArray lastActivity_;
    int activityUpdateRequests_ = 0;
    Timing timing_;
    QStringList socketFolders_;
};

} // namespace veltrane
