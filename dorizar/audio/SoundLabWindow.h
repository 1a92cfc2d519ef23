// The sound lab: browse a sound library scanned on a worker thread, audition files at their
// loudness make-up gain, assign them to events, and stage a manifest of many mappings.
#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>

class QLabel;
class QLineEdit;
class QProgressDialog;
class QThread;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltrane {

struct SoundLabLibraryEntry {
    QString relativePath;
    QString absolutePath;
    qint64 sizeBytes = 0;
};

struct SoundLabStagedRow {
    QString kind;
    QString key;
    QString label;
    QString path;
    QString note;
    bool ok = false;
    bool isOgg = false;
    bool known = false;
    bool checked = false;
};

inline constexpr int kSoundLabScanCap = 20000;
inline constexpr qsizetype kSoundLabRowsPerSlice = 1000;
inline constexpr qint64 kSoundManifestMaxBytes = 1024 * 1024;

QString formatCueDuration(double seconds);
QString formatLibraryFileSize(qint64 bytes);
QString soundManifestPath();
// The lab's counted lines: the scanned library, the cues being normalized, a manifest's
// mappings written and skipped, and the mappings an import proposes.
QString soundLabScanDoneText(int files, bool capped);
QString soundLabNormalizingText(int cues);
QString soundLabManifestAppliedText(int written, int skipped);
QString soundLabReviewText(int mappings);

// Runs on the worker; stops early (with what it has) once cancel is set.
QList<SoundLabLibraryEntry> libraryScanJob(const QString& root, const std::atomic_bool& cancel);

// Only a regular file is a cue candidate: a FIFO or device would block the decoder.
bool isDecodableCueFile(const QString& path);

class SoundLabWindow : public QWidget {
    Q_OBJECT
public:
    explicit SoundLabWindow(QWidget* parent = nullptr);
    ~SoundLabWindow() override;

    void setLibraryRoot(const QString& dir);
    void rescanLibrary();
    int libraryFileCount() const;
    QString selectedLibraryPath() const;
    void applyLibraryFilter();
    void fillDuration(QTreeWidgetItem* item);

    void refreshEventTable();
    bool selectedEvent(int* event) const;
    int assignableEventRowCount() const;
    void auditionSelectedFile();
    bool assignToEvent(int event, const QString& path);
    void clearEventAssignment(int event);

    bool importManifest(const QString& path);
    // The number of rows to write; their gains are measured off the GUI thread under a
    // progress dialog whose Stop keeps what was measured by then.
    int applyStagedRows();
    QPointer<QProgressDialog> progressDialog;
    void onImportManifest();

    const QList<SoundLabStagedRow>& staged() const { return stagedRows; }
    QString statusText() const;
    QTreeWidget* libraryView() const { return libraryTree; }
    QTreeWidget* eventView() const { return eventTree; }

    // On the GUI thread, with the (sorted) answer of the scan stamped with generation; a long
    // answer goes in slice by slice.
    void applyScanResults(qint64 generation, const QList<SoundLabLibraryEntry>& entries);
    qint64 currentScanGeneration() const { return scanGeneration; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void applyScanSlice(qint64 generation, std::shared_ptr<const QList<SoundLabLibraryEntry>> entries, qsizetype from);
    void setStatus(const QString& text);
    void onStop();
    void onAssign();
    void onPlayCurrent();
    void onClear();
    void onNormalize();

    QString libraryFolder;
    QList<SoundLabStagedRow> stagedRows;
    QThread* workerThread = nullptr;
    QObject* worker = nullptr;
    qint64 scanGeneration = 0;
    bool scanned = false;
    QLineEdit* rootEdit = nullptr;
    QLineEdit* searchEdit = nullptr;
    QTreeWidget* libraryTree = nullptr;
    QTreeWidget* eventTree = nullptr;
    QLabel* statusLabel = nullptr;
    // Shared with the jobs in flight; set on destruction so quit never waits on a long scan.
    std::shared_ptr<std::atomic_bool> cancelScan = std::make_shared<std::atomic_bool>(false);
};

} // namespace veltrane
