#include "services/BugReportDialog.h"

#include "services/AppVersion.h"
#include "services/BackendAddress.h"
#include "services/CappedNetworkAccessManager.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/ReplyBodyCap.h"

#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QFile>
#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSysInfo>
#include <QVBoxLayout>

#include <algorithm>
#include <exception>
#include <initializer_list>

namespace veltrane {

namespace {

// What the dialog reads off the GUI thread when it opens.
struct BugDialogReads {
    QString tail;
    SystemNames names;
    QList<PendingCrashReport> reports;
};

// The system's line and the log tail's heading below the dialog's own facts.
QString osFacts(const SystemNames& names)
{
    return QStringLiteral("OS: %1 %2 (%3)\n").arg(names.type, names.version, QSysInfo::currentCpuArchitecture())
        + QStringLiteral("\n--- Recent log tail (last 30 lines) ---\n");
}

const char* const kBugIntro =
    "Describe what happened. The system info below is included automatically. Click \"Send Report\" to send it "
    "straight to me (a copy is also placed on your clipboard).";
const char* const kBugWhatHappened = "What happened?";
const char* const kBugDescriptionPlaceholder = "1. I clicked '...'\n2. Expected: ...\n3. Instead: ...";
const char* const kBugEmailTitle = "Your email (optional — so I can reply)";
const char* const kBugEmailPlaceholder = "you@example.com";
const char* const kBugSystemInfoTitle = "System info (auto-collected)";
const char* const kBugOneCrashPending =
    "A crash report from %1 is on this machine. Attach it and I get the stack that failed instead of guessing. It "
    "goes into the box above first, so you see it before you send it.";
const char* const kBugManyCrashesPending =
    "%1 crash reports are on this machine, the newest from %2. Attach them and I get the stacks that failed instead "
    "of guessing. They go into the box above first, so you see them before you send them.";
const char* const kBugSendText = "Send Report";
const char* const kBugCopyText = "Copy to Clipboard";
const char* const kBugAttachOneText = "Attach Crash Report";
const char* const kBugAttachManyText = "Attach Crash Reports";
const char* const kBugAttachedText = "Crash Report Attached";
const char* const kBugCopiedTitle = "Bug Report";
const char* const kBugCopiedText = "Report copied to clipboard.";
const char* const kBugNeedsDescriptionTitle = "Report a Bug";
const char* const kBugNeedsDescriptionText = "Please describe what happened first.";
const char* const kBugSendFailedTitle = "Couldn't Send";
const char* const kBugSupportEmail = "support@veltrane.invalid";
const char* const kBugSendFailedText =
    "I couldn't reach the server right now. Your full report has been copied to your clipboard — please paste it to "
    "me in Discord, or email ";
const char* const kBugSentTitle = "Report Sent";
const char* const kBugSentText = "Thanks — your report reached me. I'll follow up if I need more detail.";
const char* const kBugLogNotFound = "(log file not found)\n";
const char* const kBugAttachedHeader = "\n--- Crash report attached by the customer ---\n";
// Thirty log lines are rarely longer than this.
constexpr qint64 kBugLogTailFirstReadBytes = 64 * 1024;

QString bugText(const char* text)
{
    return QString::fromUtf8(text);
}

void setBugButtonsEnabled(std::initializer_list<QPushButton*> buttons, bool enabled)
{
    for (QPushButton* button : buttons)
        if (button)
            button->setEnabled(enabled);
}

} // namespace

QString readLogTail()
{
    return readLogTailOf(logFilePath());
}

QString readLogTailOf(const QString& path)
{
    QFile file(path);
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return bugText(kBugLogNotFound);
    // Only the end of the file is read: from a line start, back far enough to hold the lines shown.
    const qint64 size = file.size();
    QStringList lines;
    for (qint64 span = kBugLogTailFirstReadBytes;; span *= 4) {
        const qint64 start = std::max<qint64>(0, size - span);
        if (!file.seek(start))
            return bugText(kBugLogNotFound);
        QByteArray bytes = file.read(size - start);
        if (start > 0)
            bytes.remove(0, bytes.indexOf('\n') + 1);
        lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (start == 0 || lines.size() >= kBugReportLogTailLines)
            break;
    }
    return lines.mid(std::max<qsizetype>(0, lines.size() - kBugReportLogTailLines)).join(QLatin1Char('\n'))
        + QLatin1Char('\n');
}

BugReportDialog::BugReportDialog(BugReportKit kit, QWidget* parent) : QDialog(parent), kit_(std::move(kit))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(8);

    auto* intro = new QLabel(bugText(kBugIntro), this);
    intro->setWordWrap(true);
    layout->addWidget(intro);

    layout->addWidget(sectionTitle(bugText(kBugWhatHappened)));
    description_ = new QPlainTextEdit(this);
    description_->setMinimumHeight(120);
    description_->setPlaceholderText(tr_(kBugDescriptionPlaceholder));
    layout->addWidget(description_);

    layout->addWidget(sectionTitle(bugText(kBugEmailTitle)));
    email_ = new QLineEdit(this);
    email_->setPlaceholderText(tr_(kBugEmailPlaceholder));
    layout->addWidget(email_);

    layout->addWidget(sectionTitle(bugText(kBugSystemInfoTitle)));
    systemInfo_ = new QPlainTextEdit(this);
    systemInfo_->setReadOnly(true);
    // The system's names and the crash folder are read with the log, on a worker.
    const QString head = factsHead();
    systemInfo_->setPlainText(head);
    layout->addWidget(systemInfo_, 1);

    auto* buttons = new QDialogButtonBox(this);
    send_ = buttons->addButton(bugText(kBugSendText), QDialogButtonBox::AcceptRole);
    send_->setDefault(true);
    copy_ = buttons->addButton(bugText(kBugCopyText), QDialogButtonBox::ActionRole);
    // Shown once the folder is known to hold a report; gone if it holds none.
    attach_ = buttons->addButton(bugText(kBugAttachOneText), QDialogButtonBox::ActionRole);
    attach_->hide();
    connect(attach_, &QPushButton::clicked, this, &BugReportDialog::onAttachCrashReport);
    buttons->addButton(QDialogButtonBox::Close);
    layout->addWidget(buttons);

    connect(send_, &QPushButton::clicked, this, &BugReportDialog::onSendReport);
    connect(copy_, &QPushButton::clicked, this, &BugReportDialog::onCopyToClipboard);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // A request still running when the dialog closes is abandoned without a message.
    connect(this, &QDialog::finished, this, &BugReportDialog::abandonRequest);

    // The report can be sent, copied or extended once the log's tail is in the box.
    setBugButtonsEnabled({send_, copy_, attach_}, false);
    runOnPool(
        this,
        [path = logFilePath()] {
            return BugDialogReads{readLogTailOf(path), systemNames(), pendingCrashReports(true)};
        },
        [this, head, layout, buttons](const BugDialogReads& reads) {
            systemInfo_->setPlainText(head + osFacts(reads.names) + reads.tail);
            showPendingCrashes(reads.reports, layout, layout->indexOf(buttons));
            setBugButtonsEnabled({send_, copy_, attach_}, true);
        });
}

void BugReportDialog::showPendingCrashes(const QList<PendingCrashReport>& pending, QVBoxLayout* layout, int at)
{
    pending_ = pending;
    if (pending.isEmpty()) {
        delete attach_;
        attach_ = nullptr;
        return;
    }
    const QString text = pending.size() == 1
        ? tr_(kBugOneCrashPending).arg(pending.first().timestamp)
        : tr_(kBugManyCrashesPending).arg(QString::number(pending.size()), pending.first().timestamp);
    auto* crashLabel = new QLabel(text, this);
    crashLabel->setObjectName(QStringLiteral("crashAttachLabel"));
    crashLabel->setWordWrap(true);
    layout->insertWidget(at, crashLabel);
    attach_->setText(bugText(pending.size() == 1 ? kBugAttachOneText : kBugAttachManyText));
    attach_->show();
}

BugReportDialog::~BugReportDialog()
{
    abandonRequest();
}

QString BugReportDialog::tr_(const char* english) const
{
    const QString text = bugText(english);
    return kit_.translate ? kit_.translate(text) : text;
}

QLabel* BugReportDialog::sectionTitle(const QString& text)
{
    if (kit_.capsLabel)
        return kit_.capsLabel(text);
    return new QLabel(text.toUpper());
}

void BugReportDialog::showInfo(const QString& title, const QString& text)
{
    if (kit_.info)
        kit_.info(this, title, text);
    else
        QMessageBox::information(this, title, text);
}

QString BugReportDialog::buildSystemInfo() const
{
    return systemFacts() + readLogTail();
}

QString BugReportDialog::systemFacts() const
{
    return factsHead() + osFacts(systemNames());
}

QString BugReportDialog::factsHead() const
{
    QString info = QStringLiteral("App: Veltrane Dorizar\n");
    info += QStringLiteral("Timestamp: %1\n").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss.zzz")));
    if (kit_.engineVersion) {
        try {
            info += QStringLiteral("App version: %1\n").arg(kit_.engineVersion());
        } catch (const std::exception&) {
            // Without the engine's version the rest still helps.
        }
    }
    return info;
}

QString BugReportDialog::buildMarkdownReport() const
{
    // Concatenated, never arg()-filled: the texts may hold place markers of their own.
    const QString fence = QStringLiteral("```");
    return QStringLiteral("## Bug Report\n\n**What happened:**\n\n") + description_->toPlainText()
        + QStringLiteral("\n\n**System info:**\n") + fence + QLatin1Char('\n') + systemInfo_->toPlainText()
        + QLatin1Char('\n') + fence + QLatin1Char('\n');
}

void BugReportDialog::onCopyToClipboard()
{
    QGuiApplication::clipboard()->setText(buildMarkdownReport());
    showInfo(bugText(kBugCopiedTitle), bugText(kBugCopiedText));
}

void BugReportDialog::onAttachCrashReport()
{
    const QList<PendingCrashReport>& reports = pending_;
    if (reports.isEmpty())
        return;
    systemInfo_->setPlainText(systemInfo_->toPlainText() + bugText(kBugAttachedHeader)
                              + renderCrashReports(reports, QString::fromLatin1(kAppVersion)));
    attachedNames_.clear();
    for (const PendingCrashReport& report : reports)
        attachedNames_.append(report.fileName);
    if (attach_) {
        attach_->setEnabled(false);
        attach_->setText(tr_(kBugAttachedText));
    }
}

void BugReportDialog::onSendReport()
{
    const QString description = description_->toPlainText().trimmed();
    if (description.isEmpty()) {
        showInfo(bugText(kBugNeedsDescriptionTitle), bugText(kBugNeedsDescriptionText));
        return;
    }
    QGuiApplication::clipboard()->setText(buildMarkdownReport());

    const QJsonObject body{
        {QStringLiteral("description"), description},
        {QStringLiteral("systemInfo"), systemInfo_->toPlainText()},
        {QStringLiteral("appVersion"), QString::fromLatin1(kAppVersion)},
        {QStringLiteral("userEmail"), email_->text().trimmed()},
        {QStringLiteral("userName"), QString()},
    };
    QNetworkRequest request(backendUrl(backendBaseUrl(), QLatin1String(kBugReportPath)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArrayLiteral("application/json"));
    request.setRawHeader("X-Veltrane-Dorizar", "1");
    request.setTransferTimeout(kBugReportTimeoutMs);

    if (!network_)
        network_ = new CappedNetworkAccessManager(this);
    send_->setEnabled(false);
    QNetworkReply* reply = network_->post(request, QJsonDocument(body).toJson(QJsonDocument::Compact));
    // Its answer is never read: past a small cap it is not even downloaded.
    capReplyBody(reply, kAnswerReplyCap);
    inFlight_ = reply;
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onReplyFinished(reply); });
}

void BugReportDialog::onReplyFinished(QNetworkReply* reply)
{
    reply->deleteLater();
    inFlight_.clear();
    send_->setEnabled(true);
    if (!replyAcceptedUnread(*reply)) {
        showInfo(bugText(kBugSendFailedTitle),
                 bugText(kBugSendFailedText) + bugText(kBugSupportEmail) + QLatin1Char('.'));
        return;
    }
    if (!attachedNames_.isEmpty()) {
        rememberCrashReportNames(kCrashPromptDismissedKey, attachedNames_);
        attachedNames_.clear();
    }
    showInfo(bugText(kBugSentTitle), bugText(kBugSentText));
    accept();
}

void BugReportDialog::abandonRequest()
{
    if (!inFlight_)
        return;
    QNetworkReply* reply = inFlight_.data();
    inFlight_.clear();
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
    send_->setEnabled(true);
}

} // namespace veltrane
