// The journal's backup and restore texts that count something, each read in the language's
// number form. Plain functions; GUI thread (they read the language in force).
#pragma once

#include <QString>
#include <QtGlobal>

namespace veltrane {

// Closed trades still on their way to the database, as the reason a backup waits and as the
// dialog's warning.
QString pendingClosesReasonText(int trades);
QString pendingClosesWarningText(int trades);
QString standDownText(int positions);
// The dialog's summary of the book; the sizes come formatted.
QString bookSummaryText(int trips, int images, const QString& imageBytes, const QString& databaseBytes);
// The restore plan's two counts of the book: the machine's and the archive's.
QString restoreMachineText(int trips, const QString& databaseBytes, int images);
QString restoreArchiveText(int trips, int images);
// An archive's book and its tags, as the restore list describes it.
QString archiveBookText(int trips, int fills, int openPositions);
QString archiveTagsText(int tags, int groups, int dayCards, int playbookTrades);
QString archiveSavedText(int playbooks, int levels, int armedLevels, int levelTouches);
// The analytics boards' progress over the fills and trades they grade.
QString gradingFillsText(int graded, int fills);
QString replayingTradesText(int replayed, int trades);
// The blotter menu's copy-tags tip over the selected trades.
QString applyTagsTipText(int trades, const QString& tagNames);
// The CSV import's preview and progress.
QString neverFlatDroppedText(int positions);
QString multiplierMismatchText(int rows);
QString importingFillsText(int fills);
// The file line (name and row count) and the preview's round trips.
QString csvFileRowsText(const QString& fileName, qsizetype rows);
QString previewRoundTripsText(int trips);
// The backup's STOPPED notices: while the latch holds, when its re-test waits for open
// positions, and after the run that met the read ceiling. The journal's size comes formatted.
QString backupsStoppedText(const QString& journalSize);
QString backupsStoppedWhileOpenText(const QString& journalSize, int openPositions);
QString backupsStoppedByRunText(const QString& journalSize);
// The backup dialog's schedule line; the budgets come formatted.
QString backupScheduleText(qint64 intervalHours, int keep, int maxAgeDays, const QString& sizeBudget,
                           const QString& imageBudget);
// The live level touches a restore would lose.
QString levelTouchesText(int touches);

} // namespace veltrane
