/*
 * Builds the window for exporting the journal, managing its backup generations and staging a
 * restore, and drives the slow work from it. Each button handler raises a flag, calls
 * updateButtons, hands the work to a worker or an asynchronous call, and lowers the flag in the
 * answer. Listings, folder counts and restore previews also carry a generation number, so an
 * answer overtaken by a newer request is dropped. Choosing an archive merely shows its plan. The
 * plan has to arrive intact before the replace button is armed, and the confirmed plan is then
 * staged for the next launch. Backup state comes from the shared JournalBackup instance.
 */
#include "journal/JournalBackupDialog.h"

#include "journal/JournalArchive.h"
#include "journal/JournalArchiveExport.h"
#include "journal/JournalBackup.h"
#include "journal/JournalCountTexts.h"
#include "journal/JournalDb.h"
#include "journal/JournalSaveFileName.h"
#include "journal/TradeStore.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"
#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QDate>
#include <QDateTime>
#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace veltrane {

namespace {

constexpr char kJournalBackupTitle[] = "Journal · Backup & Export";
// Used for both width and height, so the window opens square; the size grip lets the user change
// it.
constexpr int kJournalBackupSide = 720;
// Stands in a cell or a sentence for a value that is not known: a count not yet verified, or a
// time that is zero or negative.
constexpr QChar kEmDash(0x2014);

constexpr char kExportHeader[] = "EXPORT — the copy you take with you";
constexpr char kBackupsHeader[] = "AUTOMATIC BACKUPS — same drive, so not a substitute";
constexpr char kRestoreHeader[] = "RESTORE — this REPLACES your journal";
// Wording and behaviour belong together here: a change to how an export is written, read back or
// discarded needs this text changed with it.
constexpr char kExportNote[] =
    "One .zip you own: the journal database, a trades.csv any spreadsheet opens, and the chart captures. It carries "
    "a manifest with counts and a checksum for every file, and I read the whole thing back and verify it before I "
    "hand it to you — if anything fails, the archive is discarded and nothing you already had is touched. Put it "
    "somewhere that isn't this drive.";
// The copy, the zip and the read-back run on a worker, so the note says the terminal keeps
// drawing rather than that it pauses.
constexpr char kBackupsNoteTail[] =
    " until a row has been verified — verifying reads every byte back and checks it against the manifest, so a "
    "number there means the archive was proven, not that its filename looked right. These generations live on this "
    "machine: they survive a corrupted book, a bad import and a mis-click. They do not survive the disk. Safety "
    "copies written before a restore are never pruned. Taking one snapshots the book and re-reads the whole archive "
    "on a worker thread, so the ladder and the chart keep drawing while it runs — how long it takes depends "
    "entirely on the size of your book, so I time every generation and print the measured figure in the line above "
    "rather than guess at one here. It holds off while a position is open, but not forever.";
// Shown once lastRunMs is above zero, so a book that has no timed run yet gets no invented figure.
constexpr char kLastRunText[] = "The last one took %1 on this book; it runs on a worker thread, so the terminal kept "
                                "drawing while it did.";
// The placeholder takes whole seconds from the policy's firstDelayMs: 90000 ms divided by 1000
// reads as "90s".
constexpr char kNoGenerationsText[] = "No generations yet — the first is due %1s after launch (later if this machine "
                                      "already took one recently), once nothing is mid-write.";
constexpr char kPickFirstText[] = "Pick an archive in the list first.";
constexpr char kPlanReadyText[] = "Read the plan above. Nothing has been touched.";
constexpr char kNothingSelectedText[] = "Nothing selected. Pick an archive and I will tell you exactly what restoring "
                                        "it would do — before it does anything.";
// The placeholder names the safety archive from the staging report. On a later opening of the
// dialog that path is no longer at hand, and the general banner text below is shown instead.
constexpr char kStagedText[] = "Staged. Your current book was archived to %1 first. The swap happens the next time you "
                               "launch — close and reopen when you are ready.";
constexpr char kCancelledText[] = "Staged restore cancelled — your journal was never touched. The safety archive of "
                                  "your book stays in the backup folder.";
constexpr char kStagedBannerText[] = "A restore is STAGED. It is applied the next time you launch, before the journal "
                                     "opens. Nothing has changed yet — cancel it here if you have changed your mind.";
// Chosen when the timer is armed in this session; the text after it covers a session without the
// timer, where promising a next run would be false.
constexpr char kArmedLiftedText[] =
    "Lifted. The next run on the timer takes a real snapshot; if it still cannot be read back and proved it stops "
    "again and says so in these words. BACK UP NOW answers that now instead of later.";
constexpr char kUnarmedLiftedText[] =
    "Lifted. The timer is not running this session, so BACK UP NOW is the only thing that will take one.";
// The filter of the save dialog. The open dialog builds a longer one that also offers all files,
// so an archive with another extension can still be picked.
constexpr char kArchiveFilter[] = "Journal archive (*.zip *.veltranebak)";

// The order must match the header labels set in build. kColumnCount comes last so that it equals
// the number of columns, five; a new column goes before it and needs its own label.
enum GenerationColumn { kTakenColumn, kSizeColumn, kTradesColumn, kImagesColumn, kKindColumn, kColumnCount };

// Several literals hold characters outside ASCII, such as the ellipsis and the dash, so they are
// decoded as UTF-8; reading them as Latin-1 would garble them.
QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

// Changes one role in a copy of the widget's current palette, so the other colours stay as they
// were.
void setTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

// A report's sentence as the worker or the scheduler wrote it (and the log keeps it): its
// row where it has one, so a fixed refusal reads in the language shown.
QString shownReport(const QString& text)
{
    return translateOrKeep(text);
}

// Text and colour are set together, so a line that turns from a failure into a success cannot keep
// the colour of the earlier message.
void setLine(QLabel* label, const QString& text, const QColor& colour)
{
    label->setText(text);
    setTextColour(label, colour);
}

// Plain text, like the other labels made here, so a character such as "<" or "&" in a heading is
// shown as it stands.
QLabel* makeSectionHeader(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(uiFont(9, true));
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, uiPalette().accent);
    return label;
}

QLabel* makeNote(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setFont(uiFont(8, false));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    setTextColour(label, uiPalette().textDim);
    return label;
}

// Paths, file names and the store's messages land here, so rich text never renders.
QLabel* makeInfoLabel(const QColor& colour, QWidget* parent, double pointSize = 9)
{
    auto* label = new QLabel(parent);
    label->setFont(uiFont(pointSize, false));
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextColour(label, colour);
    return label;
}

// Zero or less means that no time is known and gives the dash rather than a date in 1970. Other
// values are shown in the machine's local time, to the minute.
QString takenText(qint64 unixMs)
{
    if (unixMs <= 0)
        return QString(kEmDash);
    return QDateTime::fromMSecsSinceEpoch(unixMs).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// One decimal is kept: 12345 ms becomes 12.345 and is shown as "12.3s", and 40 ms is shown as
// "0.0s".
QString secondsText(qint64 ms)
{
    return QStringLiteral("%1s").arg(double(ms) / 1000.0, 0, 'f', 1);
}

// The item has no owner until the caller passes it to setItem, from where the table owns and
// deletes it.
QTableWidgetItem* tableCell(const QString& text, const QColor& colour, bool rightAligned)
{
    auto* item = new QTableWidgetItem(text);
    item->setForeground(colour);
    if (rightAligned)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// Changes a cell that already exists and does nothing where there is none. A row of -1 or a row
// removed by a rebuild is therefore harmless, which paintVerifiedRow relies on.
void setCountCell(QTableWidget* table, int row, int column, const QString& text, const QColor& colour)
{
    if (QTableWidgetItem* item = table->item(row, column)) {
        item->setText(text);
        item->setForeground(colour);
    }
}

// What the book summary reads from the disk: the capture folder walked, the database's size.
struct BookFiles {
    // The zeros are also the answer for a capture folder that does not exist, so such a folder and
    // an empty one look the same to showBookFiles.
    int captureFiles = 0;
    qint64 captureBytes = 0;
    qint64 dbBytes = 0;
};

// On a pool thread.
BookFiles readBookFiles(const QString& captureFolder, const QString& dbPath)
{
    BookFiles files;
    // Read before the folder test, so the database size is still reported when there is no capture
    // folder yet. A database file that does not exist counts as 0 bytes.
    files.dbBytes = QFileInfo(dbPath).size();
    const QDir dir(captureFolder);
    if (!dir.exists())
        return files;
    // Looks at the files directly in the folder; subfolders are neither counted nor entered.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::NoDotAndDotDot)) {
        ++files.captureFiles;
        files.captureBytes += info.size();
    }
    return files;
}

QString fileNameOf(const QString& path)
{
    return QFileInfo(path).fileName();
}

} // namespace

JournalBackupDialog::JournalBackupDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("journalBackupDialog"));
    setWindowTitle(translate(utf8(kJournalBackupTitle)));
    setSizeGripEnabled(true);
    resize(kJournalBackupSide, kJournalBackupSide);
    // The widgets have to exist before the refreshes below, since those write straight into the
    // labels, the table and the buttons.
    build();

    JournalBackup& scheduler = JournalBackup::instance();
    // The scheduler is shared by the whole process and can outlive this window. Passing the dialog
    // as context ends the connection when the dialog is destroyed, so the lambda cannot run on a
    // dead object.
    connect(&scheduler, &JournalBackup::backupCompleted, this, [this] {
        refreshBackups();
        refreshBookSummary();
    });
    connect(&scheduler, &JournalBackup::backupFailed, this,
            [this](const QString& reason) { setLine(backupsStatusLabel, shownReport(reason), uiPalette().negative); });

    refreshBookSummary();
    refreshBackups();
    refreshStagedBanner();
    // An empty path puts the restore section in its starting state: no plan, the replace button
    // off and the hint to pick an archive.
    showRestorePlan(QString());
}

void JournalBackupDialog::build()
{
    const UiPalette& colours = uiPalette();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    // Each call appends a new row to the layout at that moment, so the place of the call in this
    // method decides where the row appears in the window.
    const auto buttonRow = [layout] {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        layout->addLayout(row);
        return row;
    };

    auto* title = new QLabel(QStringLiteral("JOURNAL · BACKUP & EXPORT"), this);
    title->setFont(uiFont(9, true));
    setTextColour(title, colours.accent);
    layout->addWidget(title);
    layout->addSpacing(4);

    layout->addWidget(makeSectionHeader(QStringLiteral("THIS BOOK"), this));
    summaryLabel = makeInfoLabel(colours.textPrimary, this);
    dbPathLabel = makeInfoLabel(colours.textMuted, this, 8);
    warningLabel = makeInfoLabel(colours.accent, this, 8);
    warningLabel->hide();
    layout->addWidget(summaryLabel);
    layout->addWidget(dbPathLabel);
    layout->addWidget(warningLabel);
    layout->addSpacing(8);

    layout->addWidget(makeSectionHeader(utf8(kExportHeader), this));
    includeImagesBox = new QCheckBox(translate(QStringLiteral("Include the capture images")), this);
    includeImagesBox->setFont(uiFont(9, false));
    // Ticked from the start and possibly disabled later. Disabling leaves the tick in place, so an
    // export begun while the folder is still being counted asks for the images.
    includeImagesBox->setChecked(true);
    layout->addWidget(includeImagesBox);
    QHBoxLayout* exportRow = buttonRow();
    exportButton = new QPushButton(utf8("EXPORT ARCHIVE…"), this);
    exportStatusLabel = makeInfoLabel(colours.textMuted, this, 8);
    exportRow->addWidget(exportButton);
    exportRow->addWidget(exportStatusLabel, 1);
    layout->addWidget(makeNote(utf8(kExportNote), this));
    layout->addSpacing(8);

    layout->addWidget(makeSectionHeader(utf8(kBackupsHeader), this));
    scheduleLabel = makeInfoLabel(colours.textMuted, this, 8);
    backupsStatusLabel = makeInfoLabel(colours.textMuted, this, 8);
    layout->addWidget(scheduleLabel);
    layout->addWidget(backupsStatusLabel);

    // Sorting is left off, so the rows keep the newest-first order of the listing and do not move
    // while their cells are being filled.
    generationsTable = new QTableWidget(0, kColumnCount, this);
    generationsTable->setHorizontalHeaderLabels(
        {QStringLiteral("TAKEN"), QStringLiteral("SIZE"), QStringLiteral("TRADES"), QStringLiteral("IMAGES"),
         QStringLiteral("KIND")});
    generationsTable->verticalHeader()->hide();
    // Whole rows and one at a time: the verify and restore buttons act on the current row, and a
    // selection of several would leave open which archive is meant.
    generationsTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    generationsTable->setSelectionMode(QAbstractItemView::SingleSelection);
    generationsTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    generationsTable->setAlternatingRowColors(true);
    generationsTable->setShowGrid(false);
    generationsTable->horizontalHeader()->setStretchLastSection(true);
    generationsTable->setMinimumHeight(120);
    layout->addWidget(generationsTable, 1);

    QHBoxLayout* backupRow = buttonRow();
    backUpNowButton = new QPushButton(QStringLiteral("BACK UP NOW"), this);
    verifyButton = new QPushButton(QStringLiteral("VERIFY SELECTED"), this);
    restoreSelectedButton = new QPushButton(utf8("RESTORE SELECTED…"), this);
    resumeButton = new QPushButton(QStringLiteral("RESUME AUTOMATIC BACKUPS"), this);
    // Hidden until a refresh finds that the scheduler has stopped itself, since there is nothing
    // to resume otherwise.
    resumeButton->hide();
    auto* openFolderButton = new QPushButton(QStringLiteral("OPEN FOLDER"), this);
    for (QPushButton* button : {backUpNowButton, verifyButton, restoreSelectedButton, resumeButton, openFolderButton})
        backupRow->addWidget(button);
    backupRow->addStretch();
    // The tail text begins in mid-sentence because the quoted dash is put in front of it here,
    // using the same constant that fills the unverified cells.
    layout->addWidget(makeNote(QStringLiteral("TRADES and IMAGES read \"") + kEmDash + QLatin1Char('"') +
                                   utf8(kBackupsNoteTail),
                               this));
    layout->addSpacing(8);

    layout->addWidget(makeSectionHeader(utf8(kRestoreHeader), this));
    QHBoxLayout* restoreRow = buttonRow();
    chooseButton_ = new QPushButton(utf8("CHOOSE ARCHIVE…"), this);
    applyButton = new QPushButton(QStringLiteral("REPLACE MY JOURNAL WITH THIS ARCHIVE"), this);
    // Off until showRestorePlan has put a valid plan on the screen; nothing else sets applyArmed_
    // to true.
    applyButton->setEnabled(false);
    cancelStagedButton = new QPushButton(QStringLiteral("CANCEL THE STAGED RESTORE"), this);
    cancelStagedButton->hide();
    for (QPushButton* button : {chooseButton_, applyButton, cancelStagedButton})
        restoreRow->addWidget(button);
    restoreRow->addStretch();
    planLabel = makeInfoLabel(colours.textSecondary, this, 8);
    restoreStatusLabel = makeInfoLabel(colours.textMuted, this, 8);
    layout->addWidget(planLabel);
    layout->addWidget(restoreStatusLabel);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);

    // The object names let these widgets be found with findChild, so renaming one breaks whoever
    // looks it up by that name.
    const std::pair<QWidget*, const char*> named[] = {
        {summaryLabel, "summaryLabel"},         {dbPathLabel, "dbPathLabel"},
        {warningLabel, "warningLabel"},         {exportStatusLabel, "exportStatusLabel"},
        {scheduleLabel, "scheduleLabel"},       {backupsStatusLabel, "backupsStatusLabel"},
        {generationsTable, "generationsTable"}, {planLabel, "planLabel"},
        {restoreStatusLabel, "restoreStatusLabel"}};
    for (const auto& [widget, name] : named)
        widget->setObjectName(QLatin1String(name));

    connect(exportButton, &QPushButton::clicked, this, &JournalBackupDialog::onExport);
    connect(backUpNowButton, &QPushButton::clicked, this, &JournalBackupDialog::onBackupNow);
    connect(verifyButton, &QPushButton::clicked, this, &JournalBackupDialog::onVerifySelected);
    connect(chooseButton_, &QPushButton::clicked, this, &JournalBackupDialog::onChooseArchive);
    connect(restoreSelectedButton, &QPushButton::clicked, this, &JournalBackupDialog::onRestoreSelectedBackup);
    connect(applyButton, &QPushButton::clicked, this, &JournalBackupDialog::onApplyRestore);
    connect(cancelStagedButton, &QPushButton::clicked, this, &JournalBackupDialog::onCancelStaged);
    connect(resumeButton, &QPushButton::clicked, this, &JournalBackupDialog::onResumeAutomatic);
    connect(openFolderButton, &QPushButton::clicked, this, [this] {
        // Taken once and captured by value, so the folder that is made and the folder that is
        // opened are the same. The work answers with an empty string for success, and mkpath also
        // succeeds when the folder is already there.
        const QString folder = journalBackupDir();
        // The folder is made on the file writer; the file manager is asked once it is there.
        fileWorkBehind(
            this, [folder] { return QDir().mkpath(folder) ? QString() : QStringLiteral("not made"); },
            [folder](const QString& error) {
                if (error.isEmpty())
                    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
                else
                    logFormat(LogLevel::Warn, "Journal backup folder {} {}", folder.toStdString(), error.toStdString());
            });
    });
}

// True while at least one of the six tasks is out. New background work needs its flag added here,
// or the busy cursor will not show for it.
bool JournalBackupDialog::isWorking() const
{
    return exporting_ || backingUp_ || verifying_ || previewing_ || staging_ || cancelling_;
}

// Derives the state of every guarded button from the flags in one place. It does not watch them,
// so each change of a flag must be followed by a call, or a button stays in its old state.
void JournalBackupDialog::updateButtons()
{
    // A preview and a staging exclude each other, because staging uses the plan that a preview
    // replaces. Export, backup and verification block just their own button and may overlap.
    const bool restoring = previewing_ || staging_;
    exportButton->setEnabled(!exporting_);
    backUpNowButton->setEnabled(!backingUp_);
    verifyButton->setEnabled(hasGenerations_ && !verifying_);
    restoreSelectedButton->setEnabled(hasGenerations_ && !restoring);
    chooseButton_->setEnabled(!restoring);
    applyButton->setEnabled(applyArmed_ && !restoring);
    // Not offered during staging, so that a staged restore is not removed while one is being
    // written.
    cancelStagedButton->setEnabled(!staging_ && !cancelling_);
    if (isWorking())
        setCursor(Qt::BusyCursor);
    else
        unsetCursor();
}

void JournalBackupDialog::refreshBookSummary()
{
    TradeStore& store = TradeStore::instance();
    const QString dbPath = liveJournalDbPath();
    dbPathLabel->setText(QDir::toNativeSeparators(dbPath));
    QStringList warnings;
    // Warnings are collected and shown as one line, so held closes and a database that is not open
    // can both be reported. With neither, the label is hidden and takes no room.
    if (const int32_t held = store.pendingCloseCount(); held > 0)
        warnings << pendingClosesWarningText(held);
    if (!JournalDb::instance().isOpen())
        warnings << translate(QStringLiteral("The journal database is not open in this run, so there is nothing "
                                             "here I can archive."));
    warningLabel->setText(warnings.join(QLatin1Char(' ')));
    warningLabel->setVisible(!warnings.isEmpty());

    // The folder may hold thousands of images: walked on a worker, the last answer asked for shown.
    const int generation = ++bookFilesGeneration_;
    // True until the first answer is shown. Later refreshes leave the previous figures standing
    // until the new ones arrive, so the line does not flicker on each backup.
    if (bookFilesAnswered_ == 0) {
        summaryLabel->setText(translate(QStringLiteral("Counting the capture folder…")));
        includeImagesBox->setEnabled(false);
    }
    runOnPool(
        this, [folder = TradeStore::blackboxDir(), dbPath] { return readBookFiles(folder, dbPath); },
        [this, generation](const BookFiles& files) {
            // Two quick refreshes get numbers 1 and 2. If answer 1 lands last, it finds 2 as the
            // current number and is dropped, so old figures cannot cover newer ones.
            if (generation != bookFilesGeneration_)
                return;
            bookFilesAnswered_ = generation;
            showBookFiles(files.captureFiles, files.captureBytes, files.dbBytes);
        });
}

void JournalBackupDialog::showBookFiles(int captureFiles, qint64 captureBytes, qint64 dbBytes)
{
    // The trades are counted here on the GUI thread from the store, without open positions; the
    // worker delivers just the file figures.
    TradeFilter closedOnly;
    closedOnly.includeOpen = false;
    const int32_t trips = TradeStore::instance().countMatching(closedOnly);
    summaryLabel->setText(bookSummaryText(trips, captureFiles, formatByteSize(captureBytes), formatByteSize(dbBytes)));
    includeImagesBox->setText(
        captureFiles == 0
            ? translate(QStringLiteral("Include the capture images (there are none yet)"))
            : translate(QStringLiteral("Include the capture images (up to %1 in the folder, %2 — an archive carries "
                                       "the ones a trade still points at)"))
                  .arg(QString::number(captureFiles), formatByteSize(captureBytes)));
    // With no captures the choice would have no effect, so the box is greyed out while its label
    // says why.
    includeImagesBox->setEnabled(captureFiles > 0);
}

// True from the moment a count is requested until the newest request is answered. An overtaken
// answer does not end it, because that one returns before it records its number.
bool JournalBackupDialog::countingCaptures() const
{
    return bookFilesAnswered_ != bookFilesGeneration_;
}

void JournalBackupDialog::refreshBackups(bool keepStatusLine)
{
    // Listed on a worker: the folder is a stat per archive, on a click. The rebuild forgets
    // what was verified before it was asked, not what is answered while it is out.
    verified_.clear();
    // Read from the scheduler at once, so after the latch is lifted the button disappears without
    // waiting for the listing.
    resumeButton->setVisible(JournalBackup::instance().stoppedAtBytes > 0);
    const int generation = ++backupsGeneration_;
    const QString lineWhenAsked = backupsStatusLabel->text();
    runOnPool(
        this, [] { return listBackupGenerations(); },
        [this, generation, keepStatusLine, lineWhenAsked](const QList<BackupGeneration>& generations) {
            // A newer listing is on its way and will rebuild the table itself; showing this one
            // first would bring back rows that may no longer exist.
            if (generation != backupsGeneration_)
                return;
            backupsAnswered_ = generation;
            // A line set while the folder was listed (a verification's answer) is newer.
            showBackups(generations, keepStatusLine || backupsStatusLabel->text() != lineWhenAsked);
        });
}

void JournalBackupDialog::showBackups(const QList<BackupGeneration>& generations, bool keepStatusLine)
{
    const UiPalette& colours = uiPalette();
    const JournalBackup& scheduler = JournalBackup::instance();
    const JournalBackupPolicy policy = scheduler.policy();
    // The interval is printed in whole hours: 21600000 ms divided by 3600000 gives 6. An interval
    // under one hour would print as 0.
    scheduleLabel->setText(backupScheduleText(policy.intervalMs / 3600000, policy.keepCount, policy.maxAgeDays,
                                              formatByteSize(policy.sizeBudgetBytes),
                                              formatByteSize(policy.captureBudgetBytes)));

    // Going through zero rows discards every old cell, so no count from the previous list remains
    // under another archive. The selection goes with the rows, and the user has to pick again.
    generationsTable->setRowCount(0);
    generationsTable->setRowCount(int(generations.size()));
    qint64 totalBytes = 0;
    const QString dash(kEmDash);
    for (int row = 0; row < generations.size(); ++row) {
        const BackupGeneration& g = generations.at(row);
        auto* taken = tableCell(takenText(g.takenMs), colours.textSecondary, false);
        // The full path travels with the row in its first cell. selectedGenerationPath and
        // paintVerifiedRow both read it from this column and role, so a change here has to be made
        // in those two as well.
        taken->setData(Qt::UserRole, g.path);
        generationsTable->setItem(row, kTakenColumn, taken);
        generationsTable->setItem(row, kSizeColumn, tableCell(formatByteSize(g.bytes), colours.textMuted, true));
        generationsTable->setItem(row, kTradesColumn, tableCell(dash, colours.textDim, true));
        generationsTable->setItem(row, kImagesColumn, tableCell(dash, colours.textDim, true));
        const bool preRestore = g.kind == QLatin1String("pre-restore");
        // An empty kind marks a file in the folder that is not one of the journal's own; it is
        // listed and counted in the total all the same.
        const QString kind = g.kind.isEmpty() ? translate(QStringLiteral("(not mine)")) : g.kind;
        generationsTable->setItem(row, kKindColumn,
                                  tableCell(kind, preRestore ? colours.accentPressed : colours.textMuted, false));
        totalBytes += g.bytes;
    }
    // Verifications answered while the folder was being listed are put back. This has to follow
    // the loop, since painting changes existing cells and creates none, and it comes before the
    // columns are sized to their contents.
    for (auto it = verified_.cbegin(); it != verified_.cend(); ++it)
        paintVerifiedRow(it.key(), it.value());
    generationsTable->resizeColumnsToContents();

    hasGenerations_ = !generations.isEmpty();
    resumeButton->setVisible(scheduler.stoppedAtBytes > 0);
    updateButtons();
    // The table, the schedule line and the buttons are up to date by now; what is skipped is the
    // status line, which belongs to the caller's own message.
    if (keepStatusLine)
        return;

    // The line is built from whichever parts apply: the totals or the first-run hint, the time of
    // the last run, the reason for holding off, and the scheduler's last status.
    QStringList lines;
    if (hasGenerations_)
        lines << translateCounted(QStringLiteral("%1 archive(s), %2 on disk · last %3"), generations.size())
                     .arg(formatByteSize(totalBytes), takenText(JournalBackup::lastBackupUnixMs()));
    else
        lines << translate(utf8(kNoGenerationsText)).arg(policy.firstDelayMs / 1000);
    if (const qint64 lastRun = JournalBackup::lastRunMs(); lastRun > 0)
        lines << translate(utf8(kLastRunText)).arg(secondsText(lastRun));
    if (const QString reason = backupBlockReason(); !reason.isEmpty())
        lines << translate(QStringLiteral("Holding: %1.")).arg(translateOrKeep(reason));
    if (!scheduler.lastStatus.isEmpty())
        lines << shownReport(scheduler.lastStatus);
    // Being stopped outranks a mere status, so the failure colour shows even though lastStatus is
    // usually set as well; with neither, the line stays muted.
    const QColor colour = scheduler.stoppedAtBytes > 0   ? colours.negative
                          : !scheduler.lastStatus.isEmpty() ? colours.accent
                                                            : colours.textMuted;
    setLine(backupsStatusLabel, lines.join(QLatin1Char(' ')), colour);
}

void JournalBackupDialog::onExport()
{
    if (exporting_)
        return;
    // The name ends in year, month and day, so a second export on the same day proposes the same
    // file name again.
    const QString proposed = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation) +
                             QStringLiteral("/veltrane-journal-") +
                             QDate::currentDate().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".zip");
    const QString path = askJournalSaveFileName(this, translate(QStringLiteral("Export the journal")), proposed,
                                                translate(utf8(kArchiveFilter)));
    if (path.isEmpty())
        return;
    exporting_ = true;
    updateButtons();
    setLine(exportStatusLabel, translate(utf8("Writing and verifying…")), uiPalette().textMuted);
    JournalExportOptions options;
    options.kind = QStringLiteral("export");
    options.includeCaptures = includeImagesBox->isChecked();
    options.captureBudgetBytes = -1;
    // Shared ownership keeps the clock alive after this method returns, until the callback has
    // read it. It starts once the file has been chosen, so the time spent in the save dialog is
    // not counted.
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    exportJournalArchiveAsync(this, path, options, [this, clock](const JournalArchiveReport& report) {
        const qint64 elapsed = clock->elapsed();
        exporting_ = false;
        updateButtons();
        if (!report.ok) {
            setLine(exportStatusLabel, shownReport(report.error), uiPalette().negative);
            return;
        }
        // One arg call fills all four placeholders in a single pass, so a path that happens to
        // contain "%3" is not mistaken for a placeholder, as it could be with chained calls.
        setLine(exportStatusLabel,
                translate(utf8("Verified in %1 → %2 (%3). %4"))
                    .arg(secondsText(elapsed), QDir::toNativeSeparators(report.path), formatByteSize(report.bytes),
                         describeArchive(report.manifest).join(QStringLiteral(" · "))),
                uiPalette().positive);
        refreshBookSummary();
    });
}

void JournalBackupDialog::onBackupNow()
{
    if (backingUp_)
        return;
    // Raised before the call because a refusal may run the callback straight away. Set afterwards,
    // the flag would stay true and the button would remain off.
    backingUp_ = true;
    updateButtons();
    // A refusal answers at once, the written generation later; both end the same way.
    JournalBackup::instance().startGeneration(true, [this, guard = QPointer<JournalBackupDialog>(this)](
                                                        const JournalArchiveReport& report) {
        // startGeneration takes no owner for its callback, so the dialog may have been destroyed
        // by the time it runs; the guard is null then and no member is touched.
        if (!guard)
            return;
        backingUp_ = false;
        // The listing lands after the message below has been written, so it is told to leave the
        // status line alone.
        refreshBackups(true);
        refreshBookSummary();
        if (!report.ok) {
            setLine(backupsStatusLabel, shownReport(report.error), uiPalette().accent);
            return;
        }
        const QString wrote =
            JournalBackup::instance().isArmed()
                ? translate(QStringLiteral("Wrote %1 (%2) in %3. Automatic backups are running."))
                : translate(QStringLiteral("Wrote %1 (%2) in %3. The timer is off in this session — this one was by hand."));
        setLine(backupsStatusLabel,
                wrote.arg(fileNameOf(report.path), formatByteSize(report.bytes), secondsText(JournalBackup::lastRunMs())),
                uiPalette().positive);
    });
}

void JournalBackupDialog::onResumeAutomatic()
{
    JournalBackup& scheduler = JournalBackup::instance();
    if (scheduler.stoppedAtBytes > 0) {
        // Logged before the reset, since the message prints the byte count that the next line
        // clears.
        logFormat(LogLevel::Info,
                  "Journal backup: STOPPED latch lifted by hand (was set at {} bytes) — the timer may try again",
                  scheduler.stoppedAtBytes);
        scheduler.stoppedAtBytes = 0;
        scheduler.stoppedAtMs = 0;
        // showBackups appends lastStatus to the status line, so a text left here would go on
        // announcing a stop that has been lifted.
        scheduler.lastStatus.clear();
    }
    refreshBackups(true);
    // Lifting starts no backup by itself. The sentence depends on whether the timer is armed,
    // because without it a manual backup is the one way to get a generation.
    setLine(backupsStatusLabel, translate(utf8(scheduler.isArmed() ? kArmedLiftedText : kUnarmedLiftedText)),
            uiPalette().textMuted);
}

// Empty when no row is current, for instance after a rebuild of the table; callers take that as
// nothing picked.
QString JournalBackupDialog::selectedGenerationPath() const
{
    const int row = generationsTable->currentRow();
    if (row < 0)
        return QString();
    const QTableWidgetItem* item = generationsTable->item(row, kTakenColumn);
    return item ? item->data(Qt::UserRole).toString() : QString();
}

void JournalBackupDialog::onVerifySelected()
{
    const QString path = selectedGenerationPath();
    if (path.isEmpty()) {
        setLine(backupsStatusLabel, translate(utf8(kPickFirstText)), uiPalette().textMuted);
        return;
    }
    if (verifying_)
        return;
    verifying_ = true;
    updateButtons();
    // The path is captured by value, so the result goes to the archive that was asked about even
    // if another row is selected in the meantime.
    runOnPool(
        this, [path] { return verifyJournalArchive(path); },
        [this, path](const JournalArchiveReport& report) {
            verifying_ = false;
            updateButtons();
            fillVerifiedRow(path, report);
        });
}

// The table may have been rebuilt while the archive was read, so the row is found again
// by its path; a row that is gone is skipped.
void JournalBackupDialog::fillVerifiedRow(const QString& path, const JournalArchiveReport& report)
{
    // Kept: a listing that lands after the answer rebuilds the table.
    verified_.insert(path, report);
    paintVerifiedRow(path, report);
    const UiPalette& colours = uiPalette();
    if (!report.ok) {
        setLine(backupsStatusLabel, shownReport(report.error), colours.negative);
        return;
    }
    setLine(backupsStatusLabel,
            translate(QStringLiteral("Verified · %1")).arg(describeArchive(report.manifest).join(QStringLiteral(" · "))),
            colours.positive);
}

void JournalBackupDialog::paintVerifiedRow(const QString& path, const JournalArchiveReport& report)
{
    const UiPalette& colours = uiPalette();
    // Stays -1 when no row carries the path. The table has no item at that row, so the
    // setCountCell calls below then change nothing.
    int row = -1;
    for (int r = 0; r < generationsTable->rowCount() && row < 0; ++r) {
        const QTableWidgetItem* item = generationsTable->item(r, kTakenColumn);
        if (item && item->data(Qt::UserRole).toString() == path)
            row = r;
    }
    if (!report.ok) {
        const QString bad = translate(QStringLiteral("BAD"));
        setCountCell(generationsTable, row, kTradesColumn, bad, colours.negative);
        setCountCell(generationsTable, row, kImagesColumn, bad, colours.negative);
        return;
    }
    const JournalArchiveManifest& m = report.manifest;
    setCountCell(generationsTable, row, kTradesColumn, QString::number(m.closedTrades), colours.textPrimary);
    // "none" says that the archive was written without images, while 0 says that images were
    // included but there were none to carry.
    if (m.capturesIncluded)
        setCountCell(generationsTable, row, kImagesColumn, QString::number(m.captureFiles), colours.textPrimary);
    else
        setCountCell(generationsTable, row, kImagesColumn, translate(QStringLiteral("none")), colours.textDim);
}

void JournalBackupDialog::onChooseArchive()
{
    const QString caption = translate(QStringLiteral("Choose a journal archive"));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString filter = translate(utf8("Journal archive (*.zip *.veltranebak);;All files (*)"));
    // A chooser function, when one is set, replaces the system dialog. An empty answer means
    // cancelled and leaves the plan on screen as it is.
    const QString path = archiveChooser_ ? archiveChooser_(this, caption, folder, filter)
                                         : QFileDialog::getOpenFileName(this, caption, folder, filter);
    if (!path.isEmpty())
        showRestorePlan(path);
}

void JournalBackupDialog::onRestoreSelectedBackup()
{
    const QString path = selectedGenerationPath();
    if (path.isEmpty()) {
        setLine(restoreStatusLabel, translate(utf8(kPickFirstText)), uiPalette().textMuted);
        return;
    }
    showRestorePlan(path);
}

void JournalBackupDialog::showRestorePlan(const QString& path)
{
    // The old plan is forgotten and the button disarmed before the new preview starts, so a plan
    // that no longer matches the request cannot be applied while the archive is being read.
    restorePlan = JournalRestorePlan();
    applyArmed_ = false;
    const int generation = ++previewGeneration_;
    if (path.isEmpty()) {
        // The number was raised above, so a preview still running will be dropped and will not
        // lower this flag; it has to be lowered here, or the restore buttons would stay off.
        previewing_ = false;
        updateButtons();
        planLabel->setText(translate(utf8(kNothingSelectedText)));
        return;
    }
    previewing_ = true;
    updateButtons();
    previewJournalRestoreAsync(this, path, [this, generation](const JournalRestorePlan& plan) {
        // Leaves previewing_ alone, because the newer request owns the flag now and lowers it with
        // its own answer.
        if (generation != previewGeneration_)
            return;
        previewing_ = false;
        restorePlan = plan;
        // A plan that failed is stored as well, but applyArmed_ stays false and onApplyRestore
        // also tests plan.ok, so it cannot be staged.
        if (!plan.ok) {
            planLabel->clear();
            setLine(restoreStatusLabel, shownReport(plan.error), uiPalette().negative);
            updateButtons();
            return;
        }
        QStringList text{fileNameOf(plan.archivePath)};
        for (const QString& line : describeArchive(plan.manifest))
            text << QStringLiteral("  · ") + line;
        text << QString();
        for (const QString& line : plan.lines)
            text << utf8("  » ") + line;
        planLabel->setText(text.join(QLatin1Char('\n')));
        setLine(restoreStatusLabel, translate(utf8(kPlanReadyText)), uiPalette().textMuted);
        // Armed last, once the text that the user is to agree to is in the label.
        applyArmed_ = true;
        updateButtons();
    });
}

// The confirmation is window-modal and answers through its signal, so no event loop
// runs nested under live buttons.
void JournalBackupDialog::onApplyRestore()
{
    // The confirmation box is a child of this dialog until it is deleted, so finding one means a
    // question is still open and a second must not be asked.
    if (!restorePlan.ok || !applyArmed_ || staging_ || findChild<QMessageBox*>())
        return;
    auto* box = new QMessageBox(this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    box->setIcon(QMessageBox::Warning);
    box->setWindowTitle(translate(QStringLiteral("Replace the journal")));
    box->setTextFormat(Qt::PlainText);
    box->setText(translate(QStringLiteral("Replace this machine's journal with %1?")).arg(fileNameOf(restorePlan.archivePath)));
    box->setInformativeText(restorePlan.lines.join(QStringLiteral("\n\n")));
    QPushButton* replace = box->addButton(QStringLiteral("Replace"), QMessageBox::DestructiveRole);
    box->addButton(QMessageBox::Cancel);
    // Pressing Enter without reading cancels; replacing the journal takes a deliberate click.
    box->setDefaultButton(QMessageBox::Cancel);
    // Copied, so what gets staged is the plan that the box named and the user confirmed, whatever
    // restorePlan holds when the answer comes.
    const JournalRestorePlan plan = restorePlan;
    connect(box, &QMessageBox::finished, this, [this, box, replace, plan] {
        // Closing the box or pressing Escape also ends here, with a button other than Replace, and
        // changes nothing.
        if (box->clickedButton() != replace || staging_)
            return;
        staging_ = true;
        updateButtons();
        stageJournalRestoreAsync(this, plan, [this](const JournalArchiveReport& report) { finishStaging(report); });
    });
    box->open();
}

void JournalBackupDialog::finishStaging(const JournalArchiveReport& report)
{
    // Lowered first because both ways out go through refreshStagedBanner, whose updateButtons call
    // brings the buttons back. After a failure applyArmed_ is still true, so the same plan can be
    // tried again.
    staging_ = false;
    if (!report.ok) {
        setLine(restoreStatusLabel, shownReport(report.error), uiPalette().negative);
        refreshStagedBanner();
        return;
    }
    // A staged plan is used up: staging again requires a fresh preview of an archive.
    applyArmed_ = false;
    refreshBackups();
    // The banner first, so the line keeps naming the safety archive just written.
    refreshStagedBanner();
    setLine(restoreStatusLabel, translate(utf8(kStagedText)).arg(QDir::toNativeSeparators(report.path)),
            uiPalette().positive);
}

void JournalBackupDialog::onCancelStaged()
{
    if (cancelling_)
        return;
    cancelling_ = true;
    updateButtons();
    // Removing a staged payload with its images is disk work of its own size.
    runOnPool(
        this,
        [] {
            cancelStagedRestore();
            // The pool task has to hand a value to its callback; this one carries no meaning and
            // is ignored there.
            return true;
        },
        [this](bool) {
            cancelling_ = false;
            // Written before the banner is refreshed. If a restore is still staged after all, the
            // banner text replaces this line, so the cancellation is not claimed while the staged
            // copy remains.
            setLine(restoreStatusLabel, translate(utf8(kCancelledText)), uiPalette().textMuted);
            refreshStagedBanner();
            refreshBackups();
        });
}

void JournalBackupDialog::refreshStagedBanner()
{
    // Asks for the current state on each call instead of keeping a flag, so a restore staged in an
    // earlier session is also found when the dialog opens.
    const bool staged = stagedRestoreStatus();
    cancelStagedButton->setVisible(staged);
    // With nothing staged the line is left untouched, which keeps a message just written by the
    // caller.
    if (staged)
        setLine(restoreStatusLabel, translate(utf8(kStagedBannerText)), uiPalette().accent);
    updateButtons();
}

} // namespace veltrane
