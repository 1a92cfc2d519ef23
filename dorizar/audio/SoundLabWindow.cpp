/*
 * Drives a window that browses a folder of sound files and assigns them to the program's sound
 * events, singly or in bulk from a JSON manifest. Scans and duration reads are queued to one
 * worker thread and loudness is measured on a pool; results return to the GUI thread, where the
 * widgets are touched. A scan generation counter discards results that belong to an earlier scan.
 * Bulk import passes through stagedRows: importManifest fills it, the review dialog updates the
 * check marks, and applyStagedRows measures and writes the checked rows. After a file assignment
 * changes, the engine reloads its settings before the event table is rebuilt from it.
 */
#include "audio/SoundLabWindow.h"

#include "services/SettingsBehind.h"
#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "audio/SoundEvent.h"
#include "audio/SoundSettingsKeys.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "ui/InterfaceTexts.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QCoreApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressDialog>
#include <QPushButton>
#include <QSettings>
#include <QSplitter>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kLibraryRootKey[] = "audio/library_root";
constexpr char kManifestEnv[] = "VELTRANE_VIRELLE_MANIFEST";
constexpr char kManifestRelative[] = "docs/dorizar/virelle_sound_manifest.json";
// Doubles as a state marker: fillDuration starts a measurement only while a row's duration cell
// still holds this text, so it must stay different from the measuring and OGG marks.
constexpr char kUnmeasured[] = "…";
// Despite the name, shown while a file of any format other than OGG is being measured.
constexpr char kMeasuringMp3[] = "…⏱";
constexpr char kOggMark[] = "ogg!";
constexpr char kOggRowTip[] = "OGG — not decodable by the audio engine; convert to wav/flac/mp3 to assign.";
constexpr char kInitialStatus[] = "Audition is the only thing that makes noise here — and only when you click it.";
constexpr char kNoFolderStatus[] = "No sound folder selected — click Change… to choose one.";
constexpr char kScanningStatus[] = "Scanning library…";
constexpr char kScanDoneStatus[] = "%1 file(s) in the library%2.";
constexpr char kCappedSuffix[] = " (capped)";
constexpr char kPickFile[] = "Pick a library file first.";
constexpr char kOggRefused[] = "OGG is not decodable by the audio engine — convert to wav/flac/mp3.";
// %3 is either empty or the whole kViaMixer phrase, which brings its own leading comma, so both
// forms close correctly: "(×1.25)" or "(×1.25, via the … mixer)".
constexpr char kAuditionStatus[] = "Audition: %1 (×%2%3)";
constexpr char kViaMixer[] = ", via the %1 mixer";
constexpr char kNoAudio[] = "No audio — terminal sounds are disabled (Settings → Audio) or the audio device is unavailable.";
constexpr char kPickEvent[] = "Pick an event on the right first.";
constexpr char kNothingAudible[] = "Nothing audible — no cue assigned, or terminal sounds are disabled (Settings → Audio).";
constexpr char kPlayingCurrent[] = "A: current \"%1\" cue.";
constexpr char kStopped[] = "Stopped.";
constexpr char kPickTarget[] = "Pick the target EVENT on the right first.";
constexpr char kPickFileLeft[] = "Pick a library file on the left first.";
constexpr char kAssigned[] = "%1 → %2 (normalized).";
constexpr char kAssignFailed[] = "Assignment failed — file unreadable?";
constexpr char kCleared[] = "\"%1\" cleared — back to %2.";
constexpr char kBuiltInCue[] = "the built-in cue";
constexpr char kSilentWord[] = "silent";
constexpr char kNothingToNormalize[] = "Nothing assigned — nothing to normalize.";
constexpr char kNormalized[] = "\"%1\" gain → ×%2.";
constexpr char kNoPack[] = "No sound pack found yet.";
constexpr char kImportTitle[] = "Import manifest";
constexpr char kCouldNotRead[] = "Could not read %1.";
constexpr char kReviewTitle[] = "Import sound pack";
constexpr char kReviewText[] =
    "%1 proposed mapping(s). Missing/undecodable files are rejected automatically; uncheck any row to skip it.";
constexpr char kApplyChecked[] = "Apply checked";
constexpr char kImportCanceled[] = "Import canceled — nothing applied.";
constexpr char kManifestApplied[] = "Manifest applied: %1 mapping(s) written, %2 skipped/rejected.";
constexpr char kNormalizingCues[] = "Normalizing %1 cue(s)…";
constexpr char kStopLabel[] = "Stop";
constexpr char kOggReviewTip[] = "The audio engine has no vorbis decoder — convert to wav/flac/mp3 and re-import.";
constexpr char kLoopingBed[] = "Looping bed";
constexpr char kBedTip[] =
    "Assign via Import manifest… (ambient section) or Settings; toggle via the ♪ chip's right-click menu.";
constexpr char kAmbientCategory[] = "ambient";
// The staged rows' names, whole templates so that each reads as one phrase.
constexpr char kUnknownKeyLabel[] = "%1 (unknown key)";
constexpr char kAlternateLabel[] = "%1 (alt)";
constexpr char kAmbientBedLabel[] = "Ambient bed";
constexpr char kAmbientBedAlternateLabel[] = "Ambient bed (alt)";
constexpr char kBootStageLabel[] = "Boot stage %1";
constexpr char kSessionBellStageLabel[] = "Boot stage %1 (session bell)";
// Marks rows that stand for an event. The event index itself sits in Qt::UserRole, but a row
// without that data would read back as 0, which is a valid index, so headers and the ambient bed
// row need this separate flag to be told apart.
constexpr int kEventRowRole = Qt::UserRole + 1;

// Every text the lab shows, in the language shown.
QString labText(const char* utf8)
{
    return translateUtf8(utf8);
}

// Fills the count into %1 with the wording for that number. Callers that chain .arg() depend on
// this, since QString::arg replaces the lowest-numbered marker still left, which is then %2.
QString labCounted(const char* utf8, int count)
{
    return translateCounted(QString::fromUtf8(utf8), count);
}

// A cue's name as the language shown writes it.
QString eventLabel(int event)
{
    return translateUtf8(soundEventLabel(event));
}

// Decides by file name alone, in either letter case; the contents are not looked at.
bool endsWithOgg(const QString& path)
{
    return path.endsWith(QLatin1String(".ogg"), Qt::CaseInsensitive);
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

// Exact, case-sensitive lookup over the whole event table, including events that refreshEventTable
// does not list. Returns -1 for an unknown or empty match, which callers must test before using
// the value as an index.
int eventIndexForKey(const QString& key)
{
    for (int i = 0; i < kSoundEventCount; ++i)
        if (key == QLatin1String(soundEventKey(i)))
            return i;
    return -1;
}

// Turns a manifest's file name into a path. For a manifest in /packs/a with library root /wav,
// "beep.wav" becomes /wav/beep.wav if that exists and /packs/a/beep.wav otherwise. The last choice
// is returned without an existence check, so a missing file still has a path to show in the review
// list.
QString resolveManifestFile(const QString& name, const QString& libraryRoot, const QString& manifestFolder)
{
    // An empty name must stay empty: joined to a folder it would yield the folder's own path.
    if (name.isEmpty())
        return {};
    if (QFileInfo(name).isAbsolute())
        return name;
    if (!libraryRoot.isEmpty()) {
        const QString underRoot = QDir(libraryRoot).filePath(name);
        if (QFileInfo::exists(underRoot))
            return underRoot;
    }
    return QDir(manifestFolder).filePath(name);
}

} // namespace

QString soundLabScanDoneText(int files, bool capped)
{
    return labCounted(kScanDoneStatus, files).arg(capped ? labText(kCappedSuffix) : QString());
}

QString soundLabNormalizingText(int cues)
{
    return labCounted(kNormalizingCues, cues);
}

QString soundLabManifestAppliedText(int written, int skipped)
{
    return labCounted(kManifestApplied, written).arg(skipped);
}

QString soundLabReviewText(int mappings)
{
    return labCounted(kReviewText, mappings);
}

// Rounds to whole seconds, then picks the form: 42.4 gives "42s", 59.6 rounds to 60 and gives
// "1:00", 125.4 gives "2:05". Minutes are not split into hours, so 3600 gives "60:00".
QString formatCueDuration(double seconds)
{
    // Written as a negated comparison so that NaN takes this branch along with zero and negative
    // values; NaN would otherwise reach the integer conversion below.
    if (!(seconds > 0))
        return labText("—");
    const qint64 s = qint64(seconds + 0.5);
    if (s < 60)
        return QStringLiteral("%1s").arg(s);
    return QStringLiteral("%1:%2").arg(QString::number(s / 60),
                                       QString::number(s % 60).rightJustified(2, QLatin1Char('0')));
}

// Every step truncates instead of rounding: 1536 bytes gives "1 KB" and 1048575 gives "1023 KB".
QString formatLibraryFileSize(qint64 bytes)
{
    constexpr qint64 kMiB = 1048576;
    if (bytes <= 1023)
        return QStringLiteral("%1 B").arg(bytes);
    if (bytes < kMiB)
        return QStringLiteral("%1 KB").arg(bytes / 1024);
    // The decimal is computed in integers from the remainder. For 1572864 bytes the whole part is
    // 1, the remainder 524288, and 524288 * 10 / 1048576 is 5, so the text is "1.5 MB".
    return QStringLiteral("%1.%2 MB").arg(QString::number(bytes / kMiB), QString::number(((bytes % kMiB) * 10) / kMiB));
}

// Finds the manifest without asking the user. The environment variable wins if it names an
// existing file; a wrong value is ignored and the search goes on. An empty result means nothing
// was found, and onImportManifest then opens a file dialog.
QString soundManifestPath()
{
    const QString fromEnv = qEnvironmentVariable(kManifestEnv);
    if (!fromEnv.isEmpty() && QFileInfo(fromEnv).isFile())
        return fromEnv;
    QDir dir(QCoreApplication::applicationDirPath());
    // Looks in the executable's own folder and then in up to six parents, so a program started
    // from a nested build folder can still reach a docs folder higher up. The nearest match wins.
    for (int level = 0; level < 7; ++level) {
        const QString candidate = dir.filePath(QLatin1String(kManifestRelative));
        if (QFileInfo(candidate).isFile())
            return candidate;
        if (!dir.cdUp())
            break;
    }
    return {};
}

// The common gate for assigning, measuring and staging: the path must name an existing regular
// file that does not end in .ogg. It does not open the file, so a true result does not promise
// that decoding will succeed.
bool isDecodableCueFile(const QString& path)
{
    return !path.isEmpty() && !endsWithOgg(path) && QFileInfo(path).isFile();
}

// Runs on the worker thread and touches no widgets; everything it needs comes in as arguments. A
// cancelled run returns whatever it had gathered, so the caller has to check the flag before using
// the list.
QList<SoundLabLibraryEntry> libraryScanJob(const QString& root, const std::atomic_bool& cancel)
{
    QList<SoundLabLibraryEntry> entries;
    const QDir base(root);
    // FollowSymlinks is not set, so linked folders are not entered and a link that points back up
    // the tree cannot make the scan loop.
    QDirIterator it(root, {QStringLiteral("*.wav"), QStringLiteral("*.mp3"), QStringLiteral("*.flac"), QStringLiteral("*.ogg")},
                    QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    // The flag is read before each file, which bounds how long the destructor waits for a long
    // scan. Relaxed order is enough because the flag announces no other data. At the cap, the
    // entries kept are the first ones the iterator delivered, not the first by name, since sorting
    // comes afterwards.
    while (!cancel.load(std::memory_order_relaxed) && entries.size() < kSoundLabScanCap && it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info = it.fileInfo();
        entries.append({base.relativeFilePath(path), path, info.size()});
    }
    // Sorted here, so the GUI thread only appends rows.
    std::sort(entries.begin(), entries.end(),
              [](const SoundLabLibraryEntry& a, const SoundLabLibraryEntry& b) { return a.relativePath < b.relativePath; });
    return entries;
}

SoundLabWindow::SoundLabWindow(QWidget* parent) : QWidget(parent)
{
    workerThread = new QThread(this);
    workerThread->setObjectName(QStringLiteral("soundlab-worker"));
    // Created without a parent because Qt refuses to move an object that has one to another
    // thread; the destructor therefore deletes it by hand. It serves only as the address for
    // queued jobs, which the thread's event loop runs one after another.
    worker = new QObject;
    worker->moveToThread(workerThread);
    workerThread->start();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(6, 6, 6, 6);
    outer->setSpacing(4);
    auto* title = new QLabel(QStringLiteral("SOUND LAB"), this);
    title->setStyleSheet(QStringLiteral("color:#ff6b35; font-weight:700; letter-spacing:1px;"));
    outer->addWidget(title);

    auto* splitter = new QSplitter(Qt::Horizontal, this);
    outer->addWidget(splitter, 1);

    auto* libraryPane = new QWidget(splitter);
    auto* left = new QVBoxLayout(libraryPane);
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(4);
    auto* rootRow = new QHBoxLayout;
    rootRow->setContentsMargins(0, 0, 0, 0);
    rootEdit = new QLineEdit(libraryPane);
    rootEdit->setReadOnly(true);
    rootEdit->setPlaceholderText(translate(QStringLiteral("library root — choose your sound-pack folder")));
    auto* change = new QPushButton(labText("Change…"), libraryPane);
    rootRow->addWidget(rootEdit, 1);
    rootRow->addWidget(change);
    left->addLayout(rootRow);
    searchEdit = new QLineEdit(libraryPane);
    searchEdit->setPlaceholderText(labText("search…"));
    searchEdit->setClearButtonEnabled(true);
    left->addWidget(searchEdit);
    libraryTree = new QTreeWidget(libraryPane);
    libraryTree->setHeaderLabels({labText("Name"), labText("Dur"), labText("Size")});
    libraryTree->headerItem()->setData(0, kShownAsDataRole, true); // file names as on disk
    libraryTree->setRootIsDecorated(false);
    libraryTree->setAlternatingRowColors(true);
    libraryTree->header()->setStretchLastSection(false);
    libraryTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    libraryTree->setColumnWidth(1, 52);
    libraryTree->setColumnWidth(2, 70);
    left->addWidget(libraryTree, 1);
    auto* libraryButtons = new QHBoxLayout;
    libraryButtons->setContentsMargins(0, 0, 0, 0);
    auto* audition = new QPushButton(labText("▶ Audition"), libraryPane);
    auto* stop = new QPushButton(labText("■ Stop"), libraryPane);
    auto* assign = new QPushButton(labText("Assign → event"), libraryPane);
    audition->setToolTip(translate(QStringLiteral("Play the selected library file (loudness-normalized, master volume applies)")));
    stop->setToolTip(labText("Stop everything playing right now — auditions included. A double-clicked "
                         "6-minute bed must have an off switch."));
    assign->setToolTip(translate(QStringLiteral("Assign the selected file to the event selected on the right")));
    libraryButtons->addWidget(audition);
    libraryButtons->addWidget(stop);
    libraryButtons->addWidget(assign);
    libraryButtons->addStretch();
    left->addLayout(libraryButtons);

    auto* eventPane = new QWidget(splitter);
    auto* right = new QVBoxLayout(eventPane);
    right->setContentsMargins(0, 0, 0, 0);
    right->setSpacing(4);
    eventTree = new QTreeWidget(eventPane);
    eventTree->setHeaderLabels({labText("Event"), labText("Cue"), labText("Source"), labText("Gain")});
    eventTree->headerItem()->setData(1, kShownAsDataRole, true); // the cue's file name
    eventTree->setAlternatingRowColors(true);
    eventTree->header()->setStretchLastSection(false);
    eventTree->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    eventTree->setColumnWidth(1, 180);
    eventTree->setColumnWidth(2, 90);
    eventTree->setColumnWidth(3, 52);
    right->addWidget(eventTree, 1);
    auto* eventButtons = new QHBoxLayout;
    eventButtons->setContentsMargins(0, 0, 0, 0);
    auto* playA = new QPushButton(labText("▶ A (current)"), eventPane);
    auto* playB = new QPushButton(labText("▶ B (candidate)"), eventPane);
    auto* clear = new QPushButton(QStringLiteral("Clear"), eventPane);
    auto* normalize = new QPushButton(QStringLiteral("Normalize"), eventPane);
    auto* import = new QPushButton(labText("Import manifest…"), eventPane);
    playA->setToolTip(translate(QStringLiteral("Play the selected event's CURRENT cue")));
    playB->setToolTip(labText("Play the library file selected on the left — A/B against the current cue"));
    clear->setToolTip(translate(QStringLiteral("Clear the selected event's assignment (back to folder/hosted/built-in)")));
    normalize->setToolTip(labText("Recompute the selected event's loudness makeup gain (decode + RMS — no playback)"));
    import->setToolTip(translate(QStringLiteral("Load the bundled sound manifest and stage every proposed mapping for bulk accept")));
    eventButtons->addWidget(playA);
    eventButtons->addWidget(playB);
    eventButtons->addWidget(clear);
    eventButtons->addWidget(normalize);
    eventButtons->addStretch();
    eventButtons->addWidget(import);
    right->addLayout(eventButtons);
    splitter->setStretchFactor(0, 1);
    splitter->setStretchFactor(1, 1);

    statusLabel = new QLabel(labText(kInitialStatus), this);
    statusLabel->setStyleSheet(QStringLiteral("color:#8a8a92;"));
    statusLabel->setTextFormat(Qt::PlainText);
    outer->addWidget(statusLabel);

    connect(change, &QPushButton::clicked, this, [this] {
        const QString dir = QFileDialog::getExistingDirectory(this, translate(QStringLiteral("Sound library root")), libraryFolder,
                                                              QFileDialog::ShowDirsOnly);
        if (!dir.isEmpty())
            setLibraryRoot(dir);
    });
    connect(searchEdit, &QLineEdit::textChanged, this, &SoundLabWindow::applyLibraryFilter);
    connect(libraryTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { fillDuration(item); });
    connect(libraryTree, &QTreeWidget::itemDoubleClicked, this, &SoundLabWindow::auditionSelectedFile);
    connect(audition, &QPushButton::clicked, this, &SoundLabWindow::auditionSelectedFile);
    connect(stop, &QPushButton::clicked, this, &SoundLabWindow::onStop);
    connect(assign, &QPushButton::clicked, this, &SoundLabWindow::onAssign);
    connect(playA, &QPushButton::clicked, this, &SoundLabWindow::onPlayCurrent);
    // B is the library selection, so this button shares the Audition handler; what differs between
    // the two buttons is only where they sit.
    connect(playB, &QPushButton::clicked, this, &SoundLabWindow::auditionSelectedFile);
    connect(clear, &QPushButton::clicked, this, &SoundLabWindow::onClear);
    connect(normalize, &QPushButton::clicked, this, &SoundLabWindow::onNormalize);
    connect(import, &QPushButton::clicked, this, &SoundLabWindow::onImportManifest);

    // With no library root stored, the general audio folder setting is used instead. That fallback
    // is not written back; the library key is set only through setLibraryRoot.
    libraryFolder = settingValue(QLatin1String(kLibraryRootKey)).toString();
    if (libraryFolder.isEmpty())
        libraryFolder = settingValue(QLatin1String(kAudioFolderKey)).toString();
    rootEdit->setText(libraryFolder);
    refreshEventTable();
}

SoundLabWindow::~SoundLabWindow()
{
    // A running scan sees the flag at its next file; queued jobs never start.
    cancelScan->store(true);
    // quit() ends the event loop once the running job returns, and wait() blocks until the thread
    // has finished. Only then can the worker object be deleted, as no job can be using its thread
    // any more.
    workerThread->quit();
    workerThread->wait();
    delete worker;
}

QString SoundLabWindow::statusText() const
{
    return statusLabel->text();
}

void SoundLabWindow::setStatus(const QString& status)
{
    statusLabel->setText(status);
}

// The first scan is put off until the window is first shown, so constructing it reads no folder.
// If setLibraryRoot has already scanned by then, the flag set in rescanLibrary prevents a second
// one.
void SoundLabWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (!scanned)
        rescanLibrary();
}

void SoundLabWindow::setLibraryRoot(const QString& dir)
{
    libraryFolder = dir;
    writeSettingBehind(QLatin1String(kLibraryRootKey), dir);
    rootEdit->setText(dir);
    rescanLibrary();
}

// Starts a new scan and makes all earlier results stale. An older scan that is still running is
// not stopped; it finishes on the worker, the new one waits behind it, and its list is dropped by
// the generation check in applyScanSlice.
void SoundLabWindow::rescanLibrary()
{
    scanned = true;
    // Must change together with the clear() below: fillDuration holds raw row pointers and trusts
    // them only while the generation is the one it started with.
    ++scanGeneration;
    libraryTree->clear();
    if (libraryFolder.isEmpty() || !QFileInfo(libraryFolder).isDir()) {
        setStatus(labText(kNoFolderStatus));
        return;
    }
    setStatus(labText(kScanningStatus));
    const QString root = libraryFolder;
    const qint64 generation = scanGeneration;
    // Copies are taken for the job, because it runs on another thread and must not read the
    // window's members. The shared pointer also keeps the flag alive independently of the window.
    const std::shared_ptr<std::atomic_bool> cancel = cancelScan;
    QPointer<SoundLabWindow> self(this);
    QMetaObject::invokeMethod(worker, [self, root, generation, cancel] {
        QList<SoundLabLibraryEntry> entries = libraryScanJob(root, *cancel);
        // A cancelled scan holds a partial list, and the flag is set only in the destructor, so
        // there is no window left to show it.
        if (cancel->load())
            return;
        // Posted to the application object, which lives on the GUI thread, and not to the window,
        // which may be gone. The guarded pointer is tested there, on the thread that destroys the
        // window, so it cannot become null between the test and the call.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, generation, entries = std::move(entries)] {
            if (self)
                self->applyScanResults(generation, entries);
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// Copies the list once into shared ownership so that the timer callbacks of all slices can hold it
// cheaply until the last one has run.
void SoundLabWindow::applyScanResults(qint64 generation, const QList<SoundLabLibraryEntry>& entries)
{
    applyScanSlice(generation, std::make_shared<const QList<SoundLabLibraryEntry>>(entries), 0);
}

void SoundLabWindow::applyScanSlice(qint64 generation, std::shared_ptr<const QList<SoundLabLibraryEntry>> entries,
                                    qsizetype from)
{
    // Checked again for every slice, since a rescan may clear the tree between two turns. Without
    // it, rows of the old folder would be added among those of the new one.
    if (generation != scanGeneration)
        return;
    // A capped library is put in over several turns of the event loop, a slice per turn.
    const qsizetype to = std::min(entries->size(), from + kSoundLabRowsPerSlice);
    QList<QTreeWidgetItem*> rows;
    rows.reserve(to - from);
    for (qsizetype i = from; i < to; ++i) {
        const SoundLabLibraryEntry& entry = entries->at(i);
        auto* row = new QTreeWidgetItem({entry.relativePath, labText(kUnmeasured), formatLibraryFileSize(entry.sizeBytes)});
        row->setData(0, Qt::UserRole, entry.absolutePath);
        if (endsWithOgg(entry.absolutePath))
            row->setToolTip(0, labText(kOggRowTip));
        rows.append(row);
    }
    libraryTree->addTopLevelItems(rows);
    if (to < entries->size()) {
        // The window is the timer's context object, so a pending slice is dropped if the window is
        // destroyed.
        QTimer::singleShot(0, this, [this, generation, entries, to] { applyScanSlice(generation, entries, to); });
        return;
    }
    // Reached only after the last slice. An empty folder gets here on the first call, with from
    // and to both 0, and reports zero files.
    setStatus(soundLabScanDoneText(int(entries->size()), entries->size() >= kSoundLabScanCap));
    // New rows start out visible, so text already typed in the search box has to be applied to
    // them.
    applyLibraryFilter();
}

// Counts rows in the tree, including those hidden by the search. While slices are still arriving,
// the number covers only the rows added so far.
int SoundLabWindow::libraryFileCount() const
{
    return libraryTree ? libraryTree->topLevelItemCount() : 0;
}

QString SoundLabWindow::selectedLibraryPath() const
{
    const QTreeWidgetItem* item = libraryTree->currentItem();
    return item ? item->data(0, Qt::UserRole).toString() : QString();
}

// Matches the relative path and not just the file name, so "drums" finds "Drums/kick.wav".
// Surrounding blanks are ignored, and an empty search shows every row.
void SoundLabWindow::applyLibraryFilter()
{
    const QString needle = searchEdit->text().trimmed();
    for (int i = 0; i < libraryTree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = libraryTree->topLevelItem(i);
        row->setHidden(!needle.isEmpty() && !row->text(0).contains(needle, Qt::CaseInsensitive));
    }
}

// Measures a row's duration the first time it becomes current. The cell text is the state: any
// text other than the unmeasured mark means the value is known, being measured, or an OGG, so
// moving back and forth queues no second job.
void SoundLabWindow::fillDuration(QTreeWidgetItem* item)
{
    if (!item || item->text(1) != labText(kUnmeasured))
        return;
    const QString path = item->data(0, Qt::UserRole).toString();
    if (endsWithOgg(path)) {
        item->setText(1, QString::fromLatin1(kOggMark));
        return;
    }
    // Every format is measured on the worker: even a WAV header read can stall on a slow disk.
    item->setText(1, labText(kMeasuringMp3));
    // Remembered because the item is passed as a raw pointer. Rows are deleted by rescanLibrary,
    // which raises the generation, or with the window, which nulls self; the callback checks both
    // before it touches the item.
    const qint64 generation = scanGeneration;
    QPointer<SoundLabWindow> self(this);
    QMetaObject::invokeMethod(worker, [self, item, path, generation] {
        // A file that has disappeared since the scan gives 0.0, which formatCueDuration shows as a
        // dash.
        const double seconds = isDecodableCueFile(path) ? audioFileDurationSec(path) : 0.0;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [self, item, generation, seconds] {
            if (self && self->scanGeneration == generation)
                item->setText(1, formatCueDuration(seconds));
        }, Qt::QueuedConnection);
    }, Qt::QueuedConnection);
}

// Rebuilds the table from the engine and the settings. All items are deleted, so the current
// selection and any item pointer are lost; the handlers read the event index before they call
// this.
void SoundLabWindow::refreshEventTable()
{
    eventTree->clear();
    SoundEngine& engine = SoundEngine::instance();
    SettingsBatch settings;
    const QColor headerColour(255, 107, 53);
    for (const QString& category : SoundEngine::categoryKeys()) {
        QList<int> events;
        for (int i = 0; i < kSoundEventCount; ++i)
            if (isWiredSoundEvent(i) && category == QLatin1String(soundEventCategory(i)))
                events.append(i);
        const bool ambient = category == QLatin1String(kAmbientCategory);
        // A category without listed events is left out, except ambient, which still has to show
        // the looping bed row.
        if (events.isEmpty() && !ambient)
            continue;
        const QByteArray categoryKey = category.toUtf8();
        const double volume = settings.value(soundCategorySettingKey(categoryKey.constData(), "volume"), 1.0).toDouble();
        auto* header = new QTreeWidgetItem(eventTree);
        // Both values go into one arg() call, so they are replaced in a single pass and a percent
        // marker inside a translated label would not be taken for a placeholder.
        header->setText(0, labText("%1  ·  vol %2%").arg(translate(SoundEngine::categoryLabel(category)).toUpper(),
                                                      QString::number(int(volume * 100))));
        header->setData(0, kEventRowRole, false);
        header->setForeground(0, headerColour);
        if (ambient) {
            const QString bed = settings.value(QLatin1String(kAudioAmbientFileKey)).toString();
            auto* row = new QTreeWidgetItem(header);
            row->setText(0, labText(kLoopingBed));
            row->setText(1, bed.isEmpty() ? labText("(none)") : fileNameOf(bed));
            row->setText(2, labText(bed.isEmpty() ? kSilentWord : "your pick"));
            // The bed is not an event, so selectedEvent refuses this row and the Assign, Clear and
            // Normalize buttons do not act on it.
            row->setData(0, kEventRowRole, false);
            row->setToolTip(0, labText(kBedTip));
        }
        for (int event : events) {
            SoundSource source = SoundSource::Silent;
            // The engine resolves which cue applies and reports its source, so the table shows the
            // cue in effect and not merely the stored assignment.
            const QString cue = engine.cuePathFor(event, &source);
            const double gain = settings.value(soundEventSettingKey(soundEventKey(event), "gain"), 1.0).toDouble();
            auto* row = new QTreeWidgetItem(header);
            row->setText(0, eventLabel(event));
            row->setText(1, cue.isEmpty() ? labText("(silent)") : fileNameOf(cue));
            row->setToolTip(1, cue);
            row->setText(2, translate(soundSourceLabel(source)));
            row->setText(3, labText("×%1").arg(gain, 0, 'f', 2));
            row->setData(0, Qt::UserRole, event);
            row->setData(0, kEventRowRole, true);
        }
        header->setExpanded(true);
    }
}

// Succeeds only for a real event row, not for a category header or the bed row. On failure *event
// is left untouched; a null pointer is allowed when only the yes or no matters.
bool SoundLabWindow::selectedEvent(int* event) const
{
    const QTreeWidgetItem* item = eventTree->currentItem();
    if (!item || !item->data(0, kEventRowRole).toBool())
        return false;
    if (event)
        *event = item->data(0, Qt::UserRole).toInt();
    return true;
}

int SoundLabWindow::assignableEventRowCount() const
{
    int count = 0;
    for (int i = 0; i < eventTree->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* header = eventTree->topLevelItem(i);
        for (int c = 0; c < header->childCount(); ++c)
            count += header->child(c)->data(0, kEventRowRole).toBool() ? 1 : 0;
    }
    return count;
}

// Plays the selected library file at a gain measured first on the pool. If an event is selected as
// well, the file goes through that event's category; otherwise the category is empty and the
// status names no mixer.
void SoundLabWindow::auditionSelectedFile()
{
    const QString path = selectedLibraryPath();
    if (path.isEmpty()) {
        setStatus(labText(kPickFile));
        return;
    }
    if (endsWithOgg(path)) {
        setStatus(labText(kOggRefused));
        return;
    }
    int event = -1;
    // Taken at the click and captured by the callback, so selecting another event while the gain
    // is being measured does not redirect the sound.
    const QString category = selectedEvent(&event) ? QString::fromUtf8(soundEventCategory(event)) : QString();
    runOnPool(
        this, [path] { return isDecodableCueFile(path) ? loudnessMakeupGain(path) : 1.0f; },
        [this, path, category](float gain) {
            if (!SoundEngine::instance().playFile(path, gain, category)) {
                setStatus(labText(kNoAudio));
                return;
            }
            const QString via = category.isEmpty() ? QString() : labText(kViaMixer).arg(translate(SoundEngine::categoryLabel(category)));
            setStatus(labText(kAuditionStatus).arg(fileNameOf(path), QString::number(gain, 'f', 2), via));
        });
}

// Returns true once the request is accepted, not once it is stored: the settings, table and status
// change later, when the measurement lands. False means a bad index or an undecodable path, and
// nothing has been started.
bool SoundLabWindow::assignToEvent(int event, const QString& path)
{
    // The range test has to come before any soundEventKey(event) call that uses the index.
    if (event < 0 || event >= kSoundEventCount || !isDecodableCueFile(path))
        return false;
    // Measured off the GUI thread; the file and its gain are stored together when it lands.
    runOnPool(
        this, [path] { return loudnessMakeupGain(path); },
        [this, event, path](float gain) {
            SettingsBatch settings;
            settings.setValue(soundEventSettingKey(soundEventKey(event), "file"), path);
            settings.setValue(soundEventSettingKey(soundEventKey(event), "gain"), gain);
            // Synced before the engine is told to reload, so the new file and gain are already
            // written when it looks them up, and the table is rebuilt only after that.
            settings.sync();
            SoundEngine::instance().reloadSettings();
            refreshEventTable();
            setStatus(labText(kAssigned).arg(fileNameOf(path), eventLabel(event)));
        });
    return true;
}

// The event must be a valid index, since it is not checked here. The table is not refreshed
// either; onClear does that.
void SoundLabWindow::clearEventAssignment(int event)
{
    const char* key = soundEventKey(event);
    SettingsBatch settings;
    settings.remove(soundEventSettingKey(key, "file"));
    // The gain was measured for the removed file. Left behind, it would still be shown for
    // whatever cue takes its place; without it the table falls back to ×1.00.
    settings.remove(soundEventSettingKey(key, "gain"));
    SoundEngine::instance().reloadSettings();
}

void SoundLabWindow::onStop()
{
    SoundEngine::instance().stopAll();
    setStatus(labText(kStopped));
}

void SoundLabWindow::onAssign()
{
    int event = -1;
    if (!selectedEvent(&event)) {
        setStatus(labText(kPickTarget));
        return;
    }
    const QString path = selectedLibraryPath();
    if (path.isEmpty()) {
        setStatus(labText(kPickFileLeft));
        return;
    }
    if (endsWithOgg(path)) {
        setStatus(labText(kOggRefused));
        return;
    }
    // Success needs no message here, because assignToEvent sets the status itself when the gain
    // arrives.
    if (!assignToEvent(event, path))
        setStatus(labText(kAssignFailed));
}

void SoundLabWindow::onPlayCurrent()
{
    int event = -1;
    if (!selectedEvent(&event)) {
        setStatus(labText(kPickEvent));
        return;
    }
    if (!SoundEngine::instance().previewEvent(event))
        setStatus(labText(kNothingAudible));
    else
        setStatus(labText(kPlayingCurrent).arg(eventLabel(event)));
}

void SoundLabWindow::onClear()
{
    int event = -1;
    if (!selectedEvent(&event)) {
        setStatus(labText(kPickEvent));
        return;
    }
    clearEventAssignment(event);
    refreshEventTable();
    setStatus(labText(kCleared).arg(eventLabel(event),
                                 labText(soundEventHasTone(event) ? kBuiltInCue : kSilentWord)));
}

// Works on the cue the engine currently resolves, wherever it comes from, not only on a file
// assigned in this window.
void SoundLabWindow::onNormalize()
{
    int event = -1;
    if (!selectedEvent(&event)) {
        setStatus(labText(kPickEvent));
        return;
    }
    const QString cue = SoundEngine::instance().cuePathFor(event);
    if (cue.isEmpty()) {
        setStatus(labText(kNothingToNormalize));
        return;
    }
    runOnPool(
        this,
        [cue] {
            bool measured = false;
            const float gain = isDecodableCueFile(cue) ? loudnessMakeupGain(cue, &measured) : 1.0f;
            // If the cue cannot be decoded or measured, the stored gain becomes a neutral 1.0 and
            // the status reads ×1.00.
            return measured ? gain : 1.0f;
        },
        [this, event](float gain) {
            SoundEngine::instance().setEventGain(event, gain);
            refreshEventTable();
            setStatus(labText(kNormalized).arg(eventLabel(event), QString::number(gain, 'f', 2)));
        });
}

// Parses a manifest into stagedRows and writes no settings. It returns true for any JSON object
// within the size limit, even if nothing was staged: absent sections read as empty arrays, and
// rows with bad keys or files are staged as rejected so the user can see them.
bool SoundLabWindow::importManifest(const QString& path)
{
    // Cleared before any check, so a failed import leaves no rows of an earlier manifest to be
    // applied.
    stagedRows.clear();
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    // A FIFO or a huge file would stall the GUI thread on read.
    if (!info.isFile() || info.size() > kSoundManifestMaxBytes)
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // Reads one byte beyond the limit so that a file that grew after the size check is noticed and
    // refused instead of being parsed cut short.
    const QByteArray bytes = file.read(kSoundManifestMaxBytes + 1);
    if (bytes.size() > kSoundManifestMaxBytes)
        return false;
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !doc.isObject()) {
        logFormat(LogLevel::Warn, "SoundLab: manifest parse failed — {}", error.errorString().toStdString());
        return false;
    }
    const QJsonObject root = doc.object();
    const QString manifestFolder = info.absolutePath();
    QString libraryRoot = root.value(QLatin1String("libraryRoot")).toString();
    // A relative root is taken from the manifest's folder, not from the process's working
    // directory, so a pack can be moved as a whole.
    if (!libraryRoot.isEmpty() && QFileInfo(libraryRoot).isRelative())
        libraryRoot = QDir(manifestFolder).absoluteFilePath(libraryRoot);
    // Shared by all three sections so that each row is judged alike. A row starts out checked only
    // if its section proposes it, its target is known and its file passes isDecodableCueFile.
    const auto stage = [&](const QString& kind, const QString& key, const QString& label, const QString& file,
                           const QString& note, bool known, bool checkedWhenOk) {
        SoundLabStagedRow row;
        row.kind = kind;
        row.key = key;
        row.label = label;
        row.path = resolveManifestFile(file, libraryRoot, manifestFolder);
        row.note = note;
        row.isOgg = endsWithOgg(row.path);
        row.ok = isDecodableCueFile(row.path);
        row.known = known;
        row.checked = checkedWhenOk && known && row.ok;
        stagedRows.append(row);
    };
    for (const QJsonValue& value : root.value(QLatin1String("events")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString key = entry.value(QLatin1String("key")).toString();
        const int event = eventIndexForKey(key);
        const bool known = event >= 0;
        const QString label = known ? eventLabel(event) : labText(kUnknownKeyLabel).arg(key);
        stage(QStringLiteral("event"), key, label, entry.value(QLatin1String("file")).toString(),
              entry.value(QLatin1String("note")).toString(), known, true);
        // Alternates carry the same key as their main entry but start unchecked; the user has to
        // choose one deliberately.
        for (const QJsonValue& alternate : entry.value(QLatin1String("alternates")).toArray())
            stage(QStringLiteral("event"), key, labText(kAlternateLabel).arg(label), alternate.toString(), QString(), known, false);
    }
    const QJsonArray ambient = root.value(QLatin1String("ambient")).toArray();
    for (qsizetype i = 0; i < ambient.size(); ++i) {
        const QJsonValue value = ambient.at(i);
        // An ambient entry may be a plain string or an object with "file" and "note". Only the
        // first is proposed, as there is a single bed setting.
        const QString file = value.isString() ? value.toString() : value.toObject().value(QLatin1String("file")).toString();
        const QString note = value.isString() ? QString() : value.toObject().value(QLatin1String("note")).toString();
        stage(QStringLiteral("ambient"), QString(), labText(i == 0 ? kAmbientBedLabel : kAmbientBedAlternateLabel), file, note,
              true, i == 0);
    }
    for (const QJsonValue& value : root.value(QLatin1String("boot")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QJsonValue stageValue = entry.value(QLatin1String("stage"));
        const double raw = stageValue.toDouble();
        // Accepts only whole JSON numbers, and the size limit keeps the conversion to int in
        // range. A stage of 2.5 or the string "3" becomes 0, which maps to no key and is staged as
        // unknown.
        const bool integral = stageValue.isDouble() && std::isfinite(raw) && raw == std::trunc(raw) && std::fabs(raw) < 1e9;
        const int stageNumber = integral ? int(raw) : 0;
        // Stages 1 to 4 map to "boot_stage1" to "boot_stage4" and stage 5 to "session_open". Any
        // other number leaves the key empty, which marks the row as unknown.
        QString key;
        if (stageNumber >= 1 && stageNumber <= 4)
            key = QStringLiteral("boot_stage%1").arg(stageNumber);
        else if (stageNumber == 5)
            key = QStringLiteral("session_open");
        const QString label = labText(stageNumber == 5 ? kSessionBellStageLabel : kBootStageLabel).arg(stageNumber);
        stage(QStringLiteral("boot"), key, label, entry.value(QLatin1String("file")).toString(),
              entry.value(QLatin1String("note")).toString(), !key.isEmpty(), true);
    }
    logFormat(LogLevel::Info, "SoundLab: staged {} manifest row(s) from {}", stagedRows.size(), path.toStdString());
    return true;
}

// Measures the checked rows on the pool and then writes them in one batch. The return value is the
// number of rows queued, known at once; the number written may be smaller if the user stops the
// run, and is reported in the status.
int SoundLabWindow::applyStagedRows()
{
    struct Pending {
        QString settingsPrefix; // empty for the ambient bed
        QString path;
    };
    QList<Pending> pending;
    // Order matters here: if two checked rows share a target, such as an entry and its alternate,
    // both are queued and the later one is written last and wins.
    for (const SoundLabStagedRow& row : stagedRows) {
        if (!row.checked || !row.ok)
            continue;
        if (row.kind == QLatin1String("ambient")) {
            pending.append({QString(), row.path});
            continue;
        }
        // Looked up again because a boot row counts as known by its stage number alone; a key that
        // is not in the event table is dropped here. A match yields a prefix such as
        // "audio/event/session_open/", to which "file" and "gain" are added when writing.
        const int event = eventIndexForKey(row.key);
        if (event >= 0)
            pending.append({QStringLiteral("audio/event/%1/").arg(QLatin1String(soundEventKey(event))), row.path});
    }
    const int total = int(pending.size());
    const std::shared_ptr<std::atomic_bool> cancel = cancelScan;
    // Stop ends the measuring between two rows; what was measured by then is still written.
    const auto stop = std::make_shared<std::atomic_bool>(false);
    auto* progress = new QProgressDialog(soundLabNormalizingText(total), translate(QString::fromUtf8(kStopLabel)), 0,
                                         total, this);
    progress->setWindowModality(Qt::WindowModal);
    progress->setMinimumDuration(400);
    // Reaching the maximum must not close the dialog by itself; the completion callback closes it
    // after the last row.
    progress->setAutoClose(false);
    progress->setAttribute(Qt::WA_DeleteOnClose);
    connect(progress, &QProgressDialog::canceled, progress, [stop] { stop->store(true); });
    progressDialog = progress;
    // The dialog deletes itself on closing, possibly before the job is done, so every later use
    // goes through this guarded pointer and on the GUI thread.
    const QPointer<QProgressDialog> shown = progress;
    // The gains are measured on the pool; the settings are written together once they land.
    runOnPool(
        this,
        [pending, cancel, stop, shown] {
            QList<float> gains;
            for (const Pending& item : pending) {
                // Two separate reasons to end early: cancel is set when the window is destroyed,
                // stop when the user presses the button. Both flags are shared pointers because
                // the job can outlive the window and the dialog. A row already being measured is
                // finished first.
                if (cancel->load() || stop->load())
                    break;
                gains.append(loudnessMakeupGain(item.path));
                const int done = int(gains.size());
                QMetaObject::invokeMethod(
                    qApp, [shown, done] {
                        if (shown)
                            shown->setValue(done);
                    },
                    Qt::QueuedConnection);
            }
            return gains;
        },
        [this, pending, shown](const QList<float>& gains) {
            if (shown)
                shown->close();
            // The gains line up with the start of pending, one per row measured, so index i fits
            // both lists even after an early stop.
            const int written = int(gains.size());
            // Skipped covers every staged row not written: unchecked, rejected or not reached.
            // With 10 rows staged, 7 checked and a stop after 4, the status says 4 written and 6
            // skipped.
            const int skipped = int(stagedRows.size()) - written;
            SettingsBatch settings;
            for (qsizetype i = 0; i < gains.size(); ++i) {
                const Pending& item = pending.at(i);
                if (item.settingsPrefix.isEmpty()) {
                    settings.setValue(QLatin1String(kAudioAmbientFileKey), item.path);
                    settings.setValue(QLatin1String(kAudioAmbientGainKey), gains.at(i));
                } else {
                    settings.setValue(item.settingsPrefix + QStringLiteral("file"), item.path);
                    settings.setValue(item.settingsPrefix + QStringLiteral("gain"), gains.at(i));
                }
            }
            settings.sync();
            SoundEngine::instance().reloadSettings();
            refreshEventTable();
            setStatus(soundLabManifestAppliedText(written, skipped));
        });
    return total;
}

// Finds and parses a manifest, then shows the staged rows for approval. Nothing is written until
// the dialog is accepted, and the method returns while the dialog is still open.
void SoundLabWindow::onImportManifest()
{
    QString path = soundManifestPath();
    if (path.isEmpty())
        path = QFileDialog::getOpenFileName(this, translate(QStringLiteral("Choose sound manifest")), QString(),
                                            translate(QStringLiteral("JSON (*.json)")));
    if (path.isEmpty()) {
        setStatus(labText(kNoPack));
        return;
    }
    if (!importManifest(path)) {
        prompt::info(this, QLatin1String(kImportTitle), labText(kCouldNotRead).arg(path));
        return;
    }
    // Opened window-modal without a nested loop; the answer arrives through finished().
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setWindowTitle(translate(QLatin1String(kReviewTitle)));
    dialog->setMinimumSize(640, 420);
    auto* layout = new QVBoxLayout(dialog);
    auto* intro = new QLabel(soundLabReviewText(int(stagedRows.size())), dialog);
    intro->setWordWrap(true);
    intro->setTextFormat(Qt::PlainText);
    layout->addWidget(intro);
    auto* tree = new QTreeWidget(dialog);
    tree->setObjectName(QStringLiteral("soundlab-review"));
    tree->setHeaderLabels({labText("Target"), labText("File"), labText("Status")});
    tree->setRootIsDecorated(false);
    tree->header()->setSectionResizeMode(1, QHeaderView::Stretch);
    for (qsizetype i = 0; i < stagedRows.size(); ++i) {
        const SoundLabStagedRow& row = stagedRows.at(i);
        auto* item = new QTreeWidgetItem(tree);
        item->setText(0, row.label);
        if (!row.note.isEmpty())
            item->setToolTip(0, row.note);
        item->setText(1, fileNameOf(row.path));
        item->setToolTip(1, row.path);
        // An unknown key is a manifest entry's name, not a key on the keyboard.
        const QString status = !row.known ? translateKeyed(QStringLiteral("UNKNOWN KEY"), QStringLiteral("UNKNOWN KEY (manifest entry)"))
                                          : labText(row.ok      ? "OK"
                                                    : row.isOgg ? "OGG (not decodable)"
                                                                : "MISSING");
        item->setText(2, status);
        if (row.isOgg)
            item->setToolTip(2, labText(kOggReviewTip));
        // Stores the row's position in stagedRows so that the finished() handler can carry the
        // check mark back to the right entry.
        item->setData(0, Qt::UserRole, int(i));
        if (row.ok && row.known) {
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        } else {
            // Enabled only, so the box of a rejected row cannot be ticked and the row never
            // reaches applyStagedRows as checked.
            item->setFlags(Qt::ItemIsEnabled);
            // Amber marks an OGG with a known target, which conversion can solve; red marks a
            // missing file or an unknown key.
            item->setForeground(2, row.isOgg && row.known ? QColor(245, 158, 11) : QColor(239, 68, 68));
        }
        item->setCheckState(0, row.checked ? Qt::Checked : Qt::Unchecked);
    }
    layout->addWidget(tree, 1);
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(QLatin1String(kApplyChecked), QDialogButtonBox::AcceptRole);
    buttons->addButton(QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    layout->addWidget(buttons);
    // Runs before the dialog is deleted, so the captured tree still exists. The window is blocked
    // while the dialog is open, so the user cannot start another import that would replace
    // stagedRows under it.
    connect(dialog, &QDialog::finished, this, [this, tree](int result) {
        if (result != QDialog::Accepted) {
            setStatus(labText(kImportCanceled));
            return;
        }
        // Copies the user's choices back into stagedRows first, because applyStagedRows looks only
        // at that list and not at the dialog.
        for (int i = 0; i < tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = tree->topLevelItem(i);
            const int index = item->data(0, Qt::UserRole).toInt();
            if (index >= 0 && index < stagedRows.size())
                stagedRows[index].checked = item->checkState(0) == Qt::Checked;
        }
        applyStagedRows();
    });
    dialog->open();
}

} // namespace veltrane
