#pragma once

// The one window that takes the journal off the machine, shows the automatic backup
// generations and stages a restore. Every archive operation is the journal store's; the
// dialog runs them off the GUI thread and keeps the button that started one disabled
// until its answer is back.

#include "journal/JournalBackup.h"
#include "journal/JournalRestore.h"

#include <QDialog>
#include <QHash>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;
class QTableWidget;

namespace veltrane {

class JournalBackupDialog : public QDialog {
    Q_OBJECT
public:
    // The open-file question of CHOOSE ARCHIVE…: (parent, caption, folder, filter) → path.
    using ArchiveChooser = std::function<QString(QWidget*, const QString&, const QString&, const QString&)>;

    explicit JournalBackupDialog(QWidget* parent = nullptr);

    void refreshBookSummary();
    // Listed on a worker and shown once back; `keepStatusLine` leaves the line a caller has
    // just set.
    void refreshBackups(bool keepStatusLine = false);
    void refreshStagedBanner();
    QString selectedGenerationPath() const;
    void showRestorePlan(const QString& path);

    const JournalRestorePlan& currentRestorePlan() const { return restorePlan; }
    // True while an export, backup, verification, preview, staging or cancel is out.
    bool isWorking() const;
    // True while the capture folder's last count asked for is out on its worker.
    bool countingCaptures() const;
    // True while the backup folder's last listing asked for is out on its worker.
    bool listingBackups() const { return backupsAnswered_ != backupsGeneration_; }
    void setArchiveChooserForTests(ArchiveChooser chooser) { archiveChooser_ = std::move(chooser); }

public slots:
    void onExport();
    void onBackupNow();
    void onVerifySelected();
    void onChooseArchive();
    void onRestoreSelectedBackup();
    void onApplyRestore();
    void onCancelStaged();
    void onResumeAutomatic();

private:
    void build();
    void updateButtons();
    void setBusyCursor();
    void finishStaging(const JournalArchiveReport& report);
    void fillVerifiedRow(const QString& path, const JournalArchiveReport& report);
    void paintVerifiedRow(const QString& path, const JournalArchiveReport& report);
    void showBookFiles(int captureFiles, qint64 captureBytes, qint64 dbBytes);
    void showBackups(const QList<BackupGeneration>& generations, bool keepStatusLine);

    QLabel* summaryLabel = nullptr;
    QLabel* dbPathLabel = nullptr;
    QLabel* warningLabel = nullptr;
    QCheckBox* includeImagesBox = nullptr;
    QPushButton* exportButton = nullptr;
    QLabel* exportStatusLabel = nullptr;
    QLabel* scheduleLabel = nullptr;
    QLabel* backupsStatusLabel = nullptr;
    QTableWidget* generationsTable = nullptr;
    QPushButton* backUpNowButton = nullptr;
    QPushButton* verifyButton = nullptr;
    QPushButton* restoreSelectedButton = nullptr;
    QPushButton* resumeButton = nullptr;
    QLabel* planLabel = nullptr;
    QLabel* restoreStatusLabel = nullptr;
    QPushButton* applyButton = nullptr;
    QPushButton* cancelStagedButton = nullptr;
    JournalRestorePlan restorePlan;

    QPushButton* chooseButton_ = nullptr;
    ArchiveChooser archiveChooser_;
    bool hasGenerations_ = false;
    // REPLACE is offered only after a plan that verified, and only once per plan.
    bool applyArmed_ = false;
    bool exporting_ = false;
    bool backingUp_ = false;
    bool verifying_ = false;
    bool staging_ = false;
    bool cancelling_ = false;
    // A preview answer counts only while it is the last one asked for.
    int previewGeneration_ = 0;
    // The book summary's disk figures: only the last walk asked for is shown.
    int bookFilesGeneration_ = 0;
    int bookFilesAnswered_ = 0;
    // The backup folder's listing: only the last asked for is shown.
    int backupsGeneration_ = 0;
    int backupsAnswered_ = 0;
    // The archives verified since the last listing was asked for, by path.
    QHash<QString, JournalArchiveReport> verified_;
    bool previewing_ = false;
};

} // namespace veltrane
