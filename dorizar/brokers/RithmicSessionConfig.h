// The Rithmic settings: the "rithmic" block of broker.json.
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <array>
#include <functional>
#include <optional>

class QObject;

namespace veltrane {

struct BrokerSaveNotice;
struct TraderText;

// Keychain entry of the Rithmic password when the block says "password_keychain".
inline constexpr char kRithmicKeychainEntry[] = "rithmic";

// Own namespace: the replay area has a SessionWindow of its own.
namespace rithmic {

// Minutes since local midnight of the schedule's zone; a window never runs past midnight.
struct SessionWindow {
    int open = 0;
    int close = 0;
    bool openDay = false;
};

// Days 0 to 6 are Sunday to Saturday; by default all are closed.
struct SessionSchedule {
    QString timezone = QStringLiteral("America/New_York");
    std::array<SessionWindow, 7> days{};
};

} // namespace rithmic

struct RithmicSessionConfig {
    QString system_name = QStringLiteral("Rithmic Test");
    QString user;
    QString password; // lives in the keychain entry "rithmic", never in the file
    QString app_name = QStringLiteral("VeltraneDorizar");
    QString app_version = QStringLiteral("0.1.0");
    QString order_url;
    QString ticker_url;
    QString history_url;
    QString pnl_url;
    QString repository_url;
    QString account_id;
    QString fcm_id;
    QString ib_id;
    QString trade_route;
    QString default_exchange = QStringLiteral("CME");
    // Stored, shown and saved; nothing acts on them.
    std::optional<rithmic::SessionSchedule> session_schedule;
    std::optional<int> max_reconnect_failures; // above 0 when present
    std::optional<int> session_gate_poll_seconds; // above 0 when present

    // The four fields without which the block counts as absent.
    bool isComplete() const
    {
        return !system_name.isEmpty() && !user.isEmpty() && !password.isEmpty() && !order_url.isEmpty();
    }

    // Orders, modifications and cancels go through Rithmic only with a full identity:
    // the order plant rejects one that names no account, FCM or IB.
    bool hasRoutingIdentity() const
    {
        return !account_id.isEmpty() && !fcm_id.isEmpty() && !ib_id.isEmpty();
    }
};

// The "rithmic" block of the broker.json at `path`, given to `done` as readBrokerPassword
// gives the password (at once when the keychain is not asked); absent when the file is
// missing or unreadable, or the block is missing or incomplete.
using RithmicConfigLoaded = std::function<void(const std::optional<RithmicSessionConfig>& config)>;
void loadRithmicConfig(const QString& path, QObject* context, RithmicConfigLoaded done);
// The same from the terminal's own broker.json (brokerConfigPath).
void loadRithmicConfig(QObject* context, RithmicConfigLoaded done);

// Replaces the "rithmic" block of broker.json with `config` (keys of an older block are not
// kept), the password marked as held by the keychain entry "rithmic": the caller has stored
// it there first. Every other top-level key stays.
// False with `errorText` on failure; `notice` as for saveFixConfig.
bool saveRithmicConfig(const RithmicSessionConfig& config, TraderText* errorText = nullptr,
                       BrokerSaveNotice* notice = nullptr);
bool saveRithmicConfig(const QString& path, const RithmicSessionConfig& config, TraderText* errorText = nullptr,
                       BrokerSaveNotice* notice = nullptr);

// "H:MM" → minutes; 0:00 to 23:59, and 24:00.
std::optional<int> parseScheduleTime(const QString& text);
// A day's "open" and "close"; only when open is before close.
std::optional<rithmic::SessionWindow> parseSessionWindow(const QJsonObject& day);
// The block's "session_schedule"; absent when missing, malformed or with no open day.
std::optional<rithmic::SessionSchedule> parseSessionSchedule(const QJsonObject& block);
// Minutes as "HH:MM", both padded to two digits.
QString formatScheduleTime(int minutes);

} // namespace veltrane

Q_DECLARE_METATYPE(veltrane::RithmicSessionConfig)
