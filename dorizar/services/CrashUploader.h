#pragma once

// Crash logs left by the crash capture become short redacted reports; the start-up pass
// shows the user exactly what would be sent and sends only with consent (or the
// always-send setting). Reports the backend accepted are deleted; the rest stay for the
// bug report dialog to attach. GUI thread only; the pass reads the logs on a worker.

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QNetworkAccessManager;
class QWidget;

namespace veltrane {

inline constexpr char kCrashUploadEnabledKey[] = "telemetry/crashUploadEnabled";
inline constexpr char kCrashPromptDismissedKey[] = "telemetry/crashPromptDismissed";
inline constexpr char kCrashPromptConsentedKey[] = "telemetry/crashPromptConsented";
inline constexpr char kCrashUploadPath[] = "/api/support/dorizar-crash";

inline constexpr int kMaxPendingCrashReports = 8;
inline constexpr int kMaxRememberedCrashReportNames = 64;
inline constexpr int kCrashUploadTimeoutMs = 12000;

// Translation belongs to the interface kit, above the services; the owner passes its
// `translate` in. Without one the texts are shown in English.
using CrashTextTranslator = QString (*)(const QString&);

struct PendingCrashReport {
    QString path;      // absolute path of the crash log
    QString fileName;  // identity in the remembered-name lists
    QString timestamp; // shown to the user, never sent on its own
    QString crashType; // redacted, at most 80 characters
    QString message;   // redacted, at most 4500 characters
};

// What parseCrashLog read from one log.
struct ParsedCrashLog {
    QString crashType;
    QString message;
    QString timestamp;
    bool harness = false;
};

bool crashUploadEnabled();
void setCrashUploadEnabled(bool enabled);

// Under the self-test harness (an offscreen platform or VELTRANE_NO_LIVE_REFRESH set)
// the crash folder is left alone.
bool isHarnessRun();

// Hides the account name and the profile folder's name behind "<user>".
QString redactUserName(const QString& text);

// False when the file cannot be opened or holds neither a reason nor a stack frame.
// `parsed.harness` is set for a log written under the harness, also on failure.
bool parseCrashLog(const QString& path, ParsedCrashLog& parsed);

// Keeps the 8 newest crash logs that parse and are not harness logs; deletes the rest.
void pruneCrashLogs();

// The system's names as QSysInfo reads them from the disk, read once for the run by the
// first caller: the crash folder's scan and the bug report's worker ask before the GUI does.
struct SystemNames {
    QString pretty;
    QString type;
    QString version;
};
const SystemNames& systemNames();

// Newest first, at most 8; never "qCritical" reports. Empty in a harness run.
QList<PendingCrashReport> pendingCrashReports(bool includeDismissed);

// Appends new names to the list setting `key`, keeping its newest 64.
void rememberCrashReportNames(const char* key, const QStringList& names);

// The exact text that is sent for these reports.
QString renderCrashReports(const QList<PendingCrashReport>& reports, const QString& appVersion);

// The consent dialog's answers.
enum CrashConsentAnswer { kCrashConsentDontSend = 0, kCrashConsentSend = 1, kCrashConsentAlwaysSend = 2 };

// The consent dialog, modal to `parent`'s window without a loop of its own: `answered` hears
// the answer once, 0 for an empty list (at once) or when closed without a send button.
void askCrashUploadConsent(const QList<PendingCrashReport>& reports, const QString& appVersion, QWidget* parent,
                           CrashTextTranslator translator, std::function<void(int answer)> answered);

class CrashUploader : public QObject {
    Q_OBJECT
public:
    CrashUploader(const QString& appVersion, QObject* parent, CrashTextTranslator translator = nullptr);

    // The start-up pass: prune, then send, ask or do nothing; the logs are read on a worker
    // and passDone tells when the pass has sent or asked.
    void maybeUpload();
    // One POST; the crash log is deleted when the backend answers 200.
    void upload(const PendingCrashReport& report);

    QString appVersion() const { return appVersion_; }

signals:
    void passDone();

private:
    // True when it asked: the pass then ends with the answer.
    bool sendOrAsk(const QList<PendingCrashReport>& reports);
    void onConsentAnswered(const QList<PendingCrashReport>& asked, int answer);

    const QString appVersion_;
    CrashTextTranslator translator_ = nullptr;
    QNetworkAccessManager* network_ = nullptr;
};

} // namespace veltrane
