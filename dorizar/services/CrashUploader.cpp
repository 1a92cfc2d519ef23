/*
 * Turns crash log files into short redacted reports and posts them as JSON once the user has
 * agreed. maybeUpload has a worker list, parse and sort the logs, then sendOrAsk uploads what is
 * already allowed and opens one dialog for the rest, whose answer returns through
 * onConsentAnswered. Two remembered lists of file names, dismissed and consented, plus the
 * always-send setting carry the decision from run to run. The log file itself is the retry queue:
 * it is removed after an accepted upload or by pruning, so a failed send is found again by a later
 * pass.
 */
#include "services/CrashUploader.h"

#include "services/SettingsBehind.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/CrashLogger.h"
#include "services/FileWriteBehind.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSettings>
#include <QSysInfo>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr int kCrashTypeMaxChars = 80;
constexpr int kCrashMessageMaxChars = 4500;
// The consent text states this number as a fixed 14, so the two have to change together.
constexpr int kCrashStackFrameLimit = 14;
// The account name is replaced wherever it occurs, even inside words. With a one-letter name such
// as "a", each "a" in a report would become the placeholder.
constexpr int kMinRedactedUserNameChars = 2;
constexpr qint64 kCrashLogReadBytes = 1024 * 1024;
const QString kCrashLogPattern = QStringLiteral("crash-*.log");
const QString kUserPlaceholder = QStringLiteral("<user>");
const QString kQtCriticalCrashType = QStringLiteral("qCritical");

const char* const kConsentTitle = "Veltrane Dorizar crashed";
const char* const kConsentOneCrash = "Veltrane Dorizar closed unexpectedly on %1. I'd like to see why.";
// %1 takes the number of reports and %2 the newest timestamp; consentHeadline fills both in that
// order.
const char* const kConsentManyCrashes =
    "Veltrane Dorizar has closed unexpectedly %1 times that I haven't asked you about. The newest was on %2. "
    "I'd like to see why.";
const char* const kConsentExplanation =
    "Nothing has been sent, and nothing will be unless you press a send button below. If you send it, I get "
    "exactly the text in the box and nothing else: the error line, up to 14 stack frames, your app version and "
    "your operating system version. Not your log file, not your layout, not your positions, not your account, and "
    "not the memory dump — that stays on this machine.\n\n"
    "I won't call it anonymous, because I can't promise that. The error line is written by whatever code failed, "
    "so it can carry a file path or the instrument that was on screen. That is why I show you the whole thing "
    "instead of describing it. Your Windows user name is replaced with <user> before anything leaves.";
const char* const kConsentBoxTitle = "Exactly what gets sent:";
const char* const kConsentAfterword =
    "Either answer keeps the report on this machine — you can attach it to a bug report later from Help → Report "
    "a Bug. \"Always send\" turns the crash-report setting on so I stop asking; Settings → General turns it back "
    "off.";
const char* const kDontSendText = "Don't Send";
const char* const kSendOneText = "Send This Report";
const char* const kSendManyText = "Send These Reports";
const char* const kAlwaysSendText = "Always Send Crash Reports";

// The translator is a plain function pointer and may be null, in which case the English text is
// returned.
QString crashText(CrashTextTranslator translator, const char* english)
{
    const QString text = QString::fromUtf8(english);
    return translator ? translator(text) : text;
}

// Windows keeps profiles under <drive>:\Users\<name>; Linux under /home/<name>.
const QRegularExpression& windowsProfilePattern()
{
    // Group 1 is the part that stays, so C:\Users\anna\app becomes C:\Users\<user>\app. Either
    // slash, single or doubled, is matched, and the name runs up to the next slash so that one
    // with spaces is covered whole.
    static const QRegularExpression pattern(QStringLiteral(R"(([A-Za-z]:[\\/]+Users[\\/]+)[^\\/]+)"),
                                            QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

const QRegularExpression& linuxProfilePattern()
{
    // Here the name also ends at whitespace, so the words after a bare /home/anna in a sentence
    // are kept.
    static const QRegularExpression pattern(QStringLiteral(R"((/home/+)[^/\s]+)"));
    return pattern;
}

// With neither variable set this is empty, and redactUserName then relies on the two path patterns
// alone.
QString redactedAccountName()
{
    const QString windowsName = qEnvironmentVariable("USERNAME");
    return windowsName.isEmpty() ? qEnvironmentVariable("USER") : windowsName;
}

// Newest modification time first.
QFileInfoList uploaderCrashLogFiles()
{
    // The empty check is needed because a QDir made from an empty path stands for the working
    // directory, whose files would then be listed.
    const QString folder = crashLogDir();
    if (folder.isEmpty() || !QDir(folder).exists())
        return {};
    // Callers depend on this order: crashLogsToPrune judges a log by its index, and
    // crashReportsSkipping stops once it has enough.
    return QDir(folder).entryInfoList({kCrashLogPattern}, QDir::Files, QDir::Time);
}

QStringList pendingReportFileNames(const QList<PendingCrashReport>& reports)
{
    QStringList names;
    for (const PendingCrashReport& report : reports)
        names.append(report.fileName);
    return names;
}

QSet<QString> rememberedReportNameSet(const char* key)
{
    const QStringList names = settingValue(QLatin1String(key)).toStringList();
    return {names.cbegin(), names.cend()};
}

QLabel* wrappedCrashLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    return label;
}

// Needs at least one report, which askCrashUploadConsent ensures by returning early on an empty
// list. The list is newest first, so first() is the newest crash. Passing both values to one arg
// call keeps a percent sign in the count or timestamp from being taken for a placeholder.
QString consentHeadline(const QList<PendingCrashReport>& reports, CrashTextTranslator translator)
{
    if (reports.size() == 1)
        return crashText(translator, kConsentOneCrash).arg(reports.first().timestamp);
    return crashText(translator, kConsentManyCrashes).arg(QString::number(reports.size()), reports.first().timestamp);
}

} // namespace

bool crashUploadEnabled()
{
    return settingValue(QLatin1String(kCrashUploadEnabledKey), false).toBool();
}

void setCrashUploadEnabled(bool enabled)
{
    SettingsBatch settings;
    settings.setValue(QLatin1String(kCrashUploadEnabledKey), enabled);
    settings.sync();
}

bool isHarnessRun()
{
    // The platform string may carry options after its name, hence contains rather than equality.
    // The second variable counts as soon as it is set, even to an empty value.
    return qEnvironmentVariable("QT_QPA_PLATFORM").contains(QLatin1String("offscreen"), Qt::CaseInsensitive)
        || qEnvironmentVariableIsSet("VELTRANE_NO_LIVE_REFRESH");
}

// The account name goes first, anywhere in the text; the patterns then catch profile folders named
// after someone else. A path already handled by the first step matches again, but its <user> is
// merely replaced by <user>.
QString redactUserName(const QString& text)
{
    QString redacted = text;
    const QString account = redactedAccountName();
    if (account.size() >= kMinRedactedUserNameChars)
        redacted.replace(account, kUserPlaceholder, Qt::CaseInsensitive);
    redacted.replace(windowsProfilePattern(), QStringLiteral("\\1") + kUserPlaceholder);
    redacted.replace(linuxProfilePattern(), QStringLiteral("\\1") + kUserPlaceholder);
    return redacted;
}

bool parseCrashLog(const QString& path, ParsedCrashLog& parsed)
{
    // Clears a reused object, so that a harness flag from an earlier log cannot stick to this one.
    parsed = {};
    QFile file(path);
    // Text mode turns CRLF into LF, so splitting on the line feed leaves no carriage returns.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    // What a report takes stands at the top; the log ring below may be of any length.
    const QString text = QString::fromUtf8(file.read(kCrashLogReadBytes));

    QString reason;
    QString timestamp;
    QStringList frames;
    // Prefixes count only at the start of a line, and mid(8) and mid(11) skip exactly their
    // lengths. A repeated reason or timestamp line overrides the earlier one, while frames past
    // the limit are passed over.
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("reason: ")))
            reason = line.mid(8).trimmed();
        else if (line.startsWith(QLatin1String("timestamp: ")))
            timestamp = line.mid(11).trimmed();
        else if (line.startsWith(QLatin1String("harness: ")))
            parsed.harness = true;
        else if (line.startsWith(QLatin1String("  #")) && frames.size() < kCrashStackFrameLimit)
            frames.append(line.trimmed());
    }
    // One of the two is enough: a log with frames but no reason still gives a report, with the
    // type "crash" set below.
    if (reason.isEmpty() && frames.isEmpty())
        return false;

    // The type is what stands before the first colon: "qCritical: device lost" gives "qCritical",
    // the value crashReportsSkipping filters on.
    QString crashType = reason.section(QLatin1Char(':'), 0, 0).trimmed();
    if (crashType.isEmpty())
        crashType = QStringLiteral("crash");
    // Redact first, cut second. Cutting first could split a name at the limit and leave a piece
    // that no longer matches, and the placeholder can be longer than the name, which would push
    // the text over the limit.
    parsed.crashType = redactUserName(crashType).left(kCrashTypeMaxChars);

    QString message = QStringLiteral("reason: %1").arg(reason);
    if (!timestamp.isEmpty())
        message += QStringLiteral("\ncrash-time: ") + timestamp;
    if (!frames.isEmpty())
        message += QStringLiteral("\nstack:\n") + frames.join(QLatin1Char('\n'));
    // The stack was appended last, so an overlong message loses frames from its end before it
    // loses the reason or the time.
    parsed.message = redactUserName(message).left(kCrashMessageMaxChars);
    parsed.timestamp = timestamp;
    return true;
}

namespace {

// The logs past the newest eight, and those no report can come of.
QSet<QString> crashLogsToPrune()
{
    QSet<QString> doomed;
    const QFileInfoList files = uploaderCrashLogFiles();
    for (qsizetype i = 0; i < files.size(); ++i) {
        const QString path = files[i].absoluteFilePath();
        ParsedCrashLog parsed;
        // The index counts every file, not just usable ones: of ten logs with a harness log third,
        // indices 2, 8 and 9 are doomed and seven stay. Testing the index first also spares
        // parsing the old logs. A qCritical log is not doomed for its type, though it never
        // becomes a report.
        if (i >= kMaxPendingCrashReports || !parseCrashLog(path, parsed) || parsed.harness)
            doomed.insert(path);
    }
    return doomed;
}

} // namespace

// Parses and deletes on the calling thread, unlike maybeUpload, which hands both to other threads.
void pruneCrashLogs()
{
    for (const QString& path : crashLogsToPrune())
        QFile::remove(path);
}

namespace {

// The reports of the crash folder but those named in `skipped`: file work, for any thread.
QList<PendingCrashReport> crashReportsSkipping(const QSet<QString>& skipped)
{
    // Their text names the system: read here, off the GUI thread, for the upload and the dialogs.
    systemNames();
    QList<PendingCrashReport> reports;
    for (const QFileInfo& info : uploaderCrashLogFiles()) {
        // The limit counts accepted reports, so the walk goes on past skipped logs to older ones.
        if (reports.size() >= kMaxPendingCrashReports)
            break;
        ParsedCrashLog parsed;
        if (!parseCrashLog(info.absoluteFilePath(), parsed) || parsed.harness)
            continue;
        if (parsed.crashType == kQtCriticalCrashType)
            continue;
        if (skipped.contains(info.fileName()))
            continue;
        // The headline needs something to name the crash by, so a log without a timestamp shows
        // its file name.
        const QString timestamp = parsed.timestamp.isEmpty() ? info.fileName() : parsed.timestamp;
        reports.append({info.absoluteFilePath(), info.fileName(), timestamp, parsed.crashType, parsed.message});
    }
    return reports;
}

// What the start-up pass found in the crash folder.
struct CrashFolderScan {
    QSet<QString> doomed;
    QList<PendingCrashReport> reports;
};

CrashFolderScan scanCrashFolder(const QSet<QString>& dismissed)
{
    CrashFolderScan scan;
    scan.doomed = crashLogsToPrune();
    // This can reach logs that are already doomed. With nine logs and the newest dismissed, it
    // takes the second to the ninth, and the ninth lies past the first eight. Dropping such
    // reports afterwards keeps an upload or the dialog from offering a log that is being deleted.
    scan.reports = crashReportsSkipping(dismissed);
    // The reports are the ones left once the doomed logs are gone.
    scan.reports.removeIf([&scan](const PendingCrashReport& report) { return scan.doomed.contains(report.path); });
    return scan;
}

} // namespace

const SystemNames& systemNames()
{
    // Initialisation of a local static is thread-safe, so the worker and the GUI thread may both
    // come here first; the reference stays valid for the rest of the run.
    static const SystemNames names{QSysInfo::prettyProductName(), QSysInfo::productType(), QSysInfo::productVersion()};
    return names;
}

QList<PendingCrashReport> pendingCrashReports(bool includeDismissed)
{
    if (isHarnessRun())
        return {};
    // Only dismissed names are ever left out; reports already consented to are still listed while
    // their log exists.
    return crashReportsSkipping(includeDismissed ? QSet<QString>() : rememberedReportNameSet(kCrashPromptDismissedKey));
}

void rememberCrashReportNames(const char* key, const QStringList& names)
{
    if (names.isEmpty())
        return;
    SettingsBatch settings;
    QStringList list = settings.value(QLatin1String(key)).toStringList();
    for (const QString& name : names) {
        // A name already in the list keeps its old place, so remembering it again does not protect
        // it from the trimming below.
        if (!name.isEmpty() && !list.contains(name))
            list.append(name);
    }
    // New names sit at the end, so the oldest leave first: 63 stored plus 3 new makes 66, and the
    // first two go.
    while (list.size() > kMaxRememberedCrashReportNames)
        list.removeFirst();
    settings.setValue(QLatin1String(key), list);
    settings.sync();
}

// Must show the same values as the JSON body built in upload, since the user consents on the
// strength of this text. A field added there belongs here too.
QString renderCrashReports(const QList<PendingCrashReport>& reports, const QString& appVersion)
{
    QString text;
    const qsizetype count = reports.size();
    for (qsizetype i = 0; i < count; ++i) {
        const PendingCrashReport& report = reports[i];
        if (i > 0)
            text += QLatin1Char('\n');
        if (count > 1)
            text += QStringLiteral("--- report %1 of %2 ---\n").arg(QString::number(i + 1), QString::number(count));
        text += QStringLiteral("crashType:  ") + report.crashType + QLatin1Char('\n');
        text += QStringLiteral("appVersion: ") + appVersion + QLatin1Char('\n');
        text += QStringLiteral("os:         ") + systemNames().pretty + QLatin1Char('\n');
        text += QStringLiteral("message:\n") + report.message + QLatin1Char('\n');
    }
    return text;
}

void askCrashUploadConsent(const QList<PendingCrashReport>& reports, const QString& appVersion, QWidget* parent,
                           CrashTextTranslator translator, std::function<void(int)> answered)
{
    // Here `answered` runs before this function returns, whereas otherwise it runs later from the
    // dialog's signal. It is called unchecked, so it must not be an empty function.
    if (reports.isEmpty()) {
        answered(kCrashConsentDontSend);
        return;
    }

    // Its parent's, else its own once closed.
    QDialog& dialog = *new QDialog(parent);
    dialog.setAttribute(Qt::WA_DeleteOnClose);
    dialog.setWindowTitle(crashText(translator, kConsentTitle));
    dialog.setMinimumWidth(640);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    layout->addWidget(wrappedCrashLabel(consentHeadline(reports, translator), &dialog));
    layout->addWidget(wrappedCrashLabel(QString::fromUtf8(kConsentExplanation), &dialog));
    layout->addWidget(new QLabel(QString::fromUtf8(kConsentBoxTitle), &dialog));

    auto* box = new QPlainTextEdit(&dialog);
    box->setObjectName(QStringLiteral("crashReportText"));
    box->setReadOnly(true);
    // Plain text keeps the <user> placeholder visible instead of letting it be read as markup.
    box->setPlainText(renderCrashReports(reports, appVersion));
    box->setMinimumHeight(180);
    box->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    layout->addWidget(box, 1);
    layout->addWidget(wrappedCrashLabel(QString::fromUtf8(kConsentAfterword), &dialog));

    auto* buttons = new QDialogButtonBox(&dialog);
    QPushButton* dontSend = buttons->addButton(QString::fromUtf8(kDontSendText), QDialogButtonBox::RejectRole);
    QPushButton* send = buttons->addButton(
        QString::fromUtf8(reports.size() == 1 ? kSendOneText : kSendManyText), QDialogButtonBox::AcceptRole);
    QPushButton* always = buttons->addButton(QString::fromUtf8(kAlwaysSendText), QDialogButtonBox::ActionRole);
    // Push buttons in a dialog are auto-default unless told otherwise, which lets Enter press
    // them. Switching that off for both send buttons and making the decline button the default
    // means a stray Enter sends nothing.
    send->setAutoDefault(false);
    always->setAutoDefault(false);
    dontSend->setAutoDefault(true);
    dontSend->setDefault(true);
    layout->addWidget(buttons);

    // Any other way out (Escape, the window closed) declines.
    auto answer = std::make_shared<int>(kCrashConsentDontSend);
    // Each handler stores the answer before it closes the dialog, because reject() and accept()
    // emit finished at once and the handler of that signal reads the stored value.
    QObject::connect(dontSend, &QPushButton::clicked, &dialog, [&dialog, answer] {
        *answer = kCrashConsentDontSend;
        dialog.reject();
    });
    QObject::connect(send, &QPushButton::clicked, &dialog, [&dialog, answer] {
        *answer = kCrashConsentSend;
        dialog.accept();
    });
    QObject::connect(always, &QPushButton::clicked, &dialog, [&dialog, answer] {
        *answer = kCrashConsentAlwaysSend;
        dialog.accept();
    });
    // finished also comes after Escape or closing the window, where no button has changed the
    // initial decline.
    QObject::connect(&dialog, &QDialog::finished, &dialog,
                     [answer, answered = std::move(answered)] { answered(*answer); });
    dontSend->setFocus();
    dialog.open();
}

CrashUploader::CrashUploader(const QString& appVersion, QObject* parent, CrashTextTranslator translator)
    : QObject(parent), appVersion_(appVersion), translator_(translator), network_(new CappedNetworkAccessManager(this))
{
}

// Call on the GUI thread, with passDone already connected, since a harness run emits it before
// returning. The dismissed names are read in the lambda's capture, before the worker starts, so
// the worker itself does not touch the settings.
void CrashUploader::maybeUpload()
{
    if (isHarnessRun()) {
        emit passDone();
        return;
    }
    // The logs are listed, read and made into reports on a worker.
    runOnPool(
        this, [dismissed = rememberedReportNameSet(kCrashPromptDismissedKey)] { return scanCrashFolder(dismissed); },
        [this](const CrashFolderScan& scan) {
            // Copied because the deletion runs later than this callback. No report in the scan has
            // its path in this set, so deleting and uploading do not meet on one file.
            const QSet<QString> doomed = scan.doomed;
            if (!doomed.isEmpty())
                fileWorkBehind([doomed] {
                    for (const QString& path : doomed)
                        QFile::remove(path);
                });
            if (!sendOrAsk(scan.reports))
                emit passDone();
        });
}

// False lets the caller emit passDone at once, even though uploads started here may still be under
// way.
bool CrashUploader::sendOrAsk(const QList<PendingCrashReport>& reports)
{
    if (reports.isEmpty())
        return false;
    if (crashUploadEnabled()) {
        for (const PendingCrashReport& report : reports)
            upload(report);
        return false;
    }

    // A consented name turns up again when its log outlived an earlier attempt, for example one
    // made offline. It is sent without a second question.
    const QSet<QString> consented = rememberedReportNameSet(kCrashPromptConsentedKey);
    QList<PendingCrashReport> toAsk;
    for (const PendingCrashReport& report : reports) {
        if (consented.contains(report.fileName))
            upload(report);
        else
            toAsk.append(report);
    }
    if (toAsk.isEmpty())
        return false;

    // Answered from its signal; the pass is done once the answer is acted on.
    askCrashUploadConsent(toAsk, appVersion_, qobject_cast<QWidget*>(parent()), translator_,
                          [self = QPointer<CrashUploader>(this), toAsk](int answer) {
                              // The dialog belongs to the uploader's parent or to itself, so it
                              // can outlive the uploader; the answer is then dropped.
                              if (self)
                                  self->onConsentAnswered(toAsk, answer);
                          });
    return true;
}

void CrashUploader::onConsentAnswered(const QList<PendingCrashReport>& asked, int answer)
{
    const QStringList names = pendingReportFileNames(asked);
    if (answer == kCrashConsentDontSend) {
        // The log stays on disk; only the start-up question is silenced for it.
        rememberCrashReportNames(kCrashPromptDismissedKey, names);
    } else {
        if (answer == kCrashConsentAlwaysSend)
            setCrashUploadEnabled(true);
        // Stored before the uploads, so that consent holds for the next pass if a send fails or
        // the program ends first.
        rememberCrashReportNames(kCrashPromptConsentedKey, names);
        for (const PendingCrashReport& report : asked)
            upload(report);
    }
    emit passDone();
}

void CrashUploader::upload(const PendingCrashReport& report)
{
    const QJsonObject body{
        {QStringLiteral("kind"), QStringLiteral("dorizar-crash")},
        {QStringLiteral("crashType"), report.crashType},
        {QStringLiteral("message"), report.message},
        {QStringLiteral("appVersion"), appVersion_},
        {QStringLiteral("os"), systemNames().pretty},
    };
    QNetworkRequest request(backendUrl(backendBaseUrl(), QLatin1String(kCrashUploadPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QStringLiteral("VeltraneDorizar/%1").arg(appVersion_));
    request.setRawHeader("Origin", QByteArray(kBuiltInSiteAddress));
    // Redirects are followed except from https to http, which would carry the report unencrypted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    // A stalled transfer is aborted, which still emits finished, so the handler below also cleans
    // up after a timeout.
    request.setTransferTimeout(kCrashUploadTimeoutMs);

    QNetworkReply* reply = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Its answer is never read: past a small cap it is not even downloaded.
    capReplyBody(reply, kAnswerReplyCap);
    // The reply ends long after this call, when the caller's report may be gone, so the handler
    // keeps its own copy of the path.
    const QString path = report.path;
    connect(reply, &QNetworkReply::finished, this, [reply, path] {
        reply->deleteLater();
        // Without an HTTP response the attribute is invalid and becomes 0, so a network failure
        // keeps the log. So does any status other than 200, even another success code such as 204.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        if (replyAcceptedUnread(*reply) && status == 200)
            fileWorkBehind([path] { QFile::remove(path); });
    });
}

} // namespace veltrane
