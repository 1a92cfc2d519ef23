#pragma once

// The user's bug report: a description, an optional e-mail address, gathered system
// information and the log tail, and on request the pending crash reports. The Markdown
// form goes to the clipboard before every send, so a failed send loses nothing.

#include "services/CrashUploader.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QNetworkAccessManager;
class QNetworkReply;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace veltrane {

inline constexpr char kBugReportPath[] = "/dorizar/bug-report";
inline constexpr int kBugReportTimeoutMs = 20000;
inline constexpr int kBugReportLogTailLines = 30;

// What the dialog takes from the interface kit and the engine, both above the services:
// the shell passes them in. Unset pieces fall back to plain widgets and English; an
// unset engine version means there is no engine handle.
struct BugReportKit {
    CrashTextTranslator translate = nullptr;
    QLabel* (*capsLabel)(const QString& text) = nullptr;
    void (*info)(QWidget* parent, const QString& title, const QString& text) = nullptr;
    std::function<QString()> engineVersion;
};

// The last 30 non-empty lines of dorizar.log, each ended by a line feed, or
// "(log file not found)\n".
QString readLogTail();
// The same of the log at `path`, reading only its end; safe on any thread.
QString readLogTailOf(const QString& path);

class BugReportDialog : public QDialog {
    Q_OBJECT
public:
    explicit BugReportDialog(BugReportKit kit, QWidget* parent = nullptr);
    ~BugReportDialog() override;

    // The facts and the log tail, as the box shows them once the tail is read.
    QString buildSystemInfo() const;
    QString buildMarkdownReport() const;

    QPlainTextEdit* descriptionBox() const { return description_; }
    QPlainTextEdit* systemInfoBox() const { return systemInfo_; }
    QLineEdit* emailField() const { return email_; }
    QPushButton* sendButton() const { return send_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* attachButton() const { return attach_; }
    QStringList attachedReportNames() const { return attachedNames_; }

private slots:
    void onCopyToClipboard();
    void onSendReport();
    void onAttachCrashReport();

private:
    void onReplyFinished(QNetworkReply* reply);
    void abandonRequest();
    // The system information above the log tail.
    QString systemFacts() const;
    // Its part the dialog knows without reading a file.
    QString factsHead() const;
    void showPendingCrashes(const QList<PendingCrashReport>& pending, QVBoxLayout* layout, int at);
    void showInfo(const QString& title, const QString& text);
    QString tr_(const char* english) const;
    QLabel* sectionTitle(const QString& text);

    BugReportKit kit_;
    QPlainTextEdit* description_ = nullptr;
    QPlainTextEdit* systemInfo_ = nullptr;
    QLineEdit* email_ = nullptr;
    QPushButton* send_ = nullptr;
    QPushButton* copy_ = nullptr;
    QPushButton* attach_ = nullptr;
    QStringList attachedNames_;
    // The reports found when the dialog opened, as offered.
    QList<PendingCrashReport> pending_;
    QNetworkAccessManager* network_ = nullptr;
    QPointer<QNetworkReply> inFlight_;
};

} // namespace veltrane
