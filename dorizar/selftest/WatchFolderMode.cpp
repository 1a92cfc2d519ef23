/*
 * Feeds small export files to the watched folder importer and checks what reaches the trade
 * journal, returning the number of failed checks. The run first moves into a sandbox and stops if
 * the journal would lie outside it, then starts from a deleted database. The imports build on one
 * another: the same file is read once, read again and read with new rows, so the expected counts
 * hold only in this order. Damaged, foreign and oversized files follow and must add no round
 * trips.
 */
#include "selftest/WatchFolderMode.h"

#include "journal/JournalDb.h"
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace veltrane {

// Replaces whatever the file held, so a caller that wants to append has to pass the earlier text
// again. True means that the file opened and took every byte of the UTF-8 form.
bool writeTextFile(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
        return false;
    const QByteArray bytes = text.toUtf8();
    return file.write(bytes) == bytes.size();
}

namespace {

constexpr char kHeader[] = "Account,Ticket,Symbol,Time,Action,Quantity,Price,Commission\n";
// One contract bought and one sold make two fills but a single round trip, the pair of numbers the
// import checks expect. The appended rows have the same shape under new tickets.
constexpr char kFirstRows[] = "SIMU,T1,ES,01/02/2026 09:30:00,BOT,1,5000.00,2.10\n"
                              "SIMU,T2,ES,01/02/2026 09:45:00,SLD,1,5010.00,2.10\n";
constexpr char kAppendedRows[] = "SIMU,T3,ES,01/02/2026 10:00:00,BOT,1,5010.00,2.10\n"
                                 "SIMU,T4,ES,01/02/2026 10:15:00,SLD,1,5020.00,2.10\n";

} // namespace

int runWatchFolderChecks(QCoreApplication* app, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("watchfolder"));
    const QString dbPath = journalDbPath();
    // Must come before the removal below, which would otherwise delete a journal outside the
    // sandbox. The result 1 agrees with the one failure printed.
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(dbPath)) {
        std::fprintf(out, "watchfolder: FAIL journal is not sandboxed (%s)\n", qPrintable(dbPath));
        std::fprintf(out, "watchfolder: FAILED (1 failure(s))\n");
        std::fflush(out);
        return 1;
    }
    // Has to happen before the store is first used. Rows left from an earlier run would turn the
    // two fills of the first import into duplicates.
    QFile::remove(dbPath);
    TradeStore::instance();
    WatchedFolderImport& importer = WatchedFolderImport::instance();
    CheckReporter report(QStringLiteral("watchfolder"), out);

    // The sandbox's application name holds slashes: the default template would name no folder.
    const QTemporaryDir drop(QDir::tempPath() + QStringLiteral("/veltrane-watchfolder-XXXXXX"));
    report.check(drop.isValid(), QStringLiteral("temp drop folder created"));
    const QString executions = drop.filePath(QStringLiteral("executions.csv"));
    writeTextFile(executions, QLatin1String(kHeader) + QLatin1String(kFirstRows));
    ExportFileImportResult r = importer.importBrokerExportFile(executions);
    report.check(r.recognised && r.formatId == QLatin1String("mw-executions"),
                 QStringLiteral("matched a known preset fingerprint"));
    report.check(r.summary.applied == 2 && r.summary.roundTrips == 1, QStringLiteral("first import: 2 fills, 1 round trip"));
    report.check(r.summary.duplicates == 0, QStringLiteral("first import: no duplicates"));

    r = importer.importBrokerExportFile(executions);
    report.check(r.summary.applied == 0 && r.summary.roundTrips == 0,
                 QStringLiteral("re-import adds NOTHING (no double-count)"));
    report.check(r.summary.duplicates == 2, QStringLiteral("re-import: both fills seen as duplicates"));

    // The earlier rows are written again ahead of the new ones, as in an export that grows. Of
    // four fills, T1 and T2 must count as duplicates while T3 and T4 add two fills and one round
    // trip.
    writeTextFile(executions, QLatin1String(kHeader) + QLatin1String(kFirstRows) + QLatin1String(kAppendedRows));
    r = importer.importBrokerExportFile(executions);
    report.check(r.summary.applied == 2 && r.summary.roundTrips == 1,
                 QStringLiteral("appended file: only the 2 NEW fills import"));
    report.check(r.summary.duplicates == 2, QStringLiteral("appended file: prior fills still deduped"));

    const QString corrupt = drop.filePath(QStringLiteral("corrupt.csv"));
    // The header is intact, so the format is still recognised, but the rows lack a usable time,
    // quantity and price and must not be filled in with invented values.
    writeTextFile(corrupt, QLatin1String(kHeader) + QStringLiteral("x,y,z,notadate,BOT,notaqty,notaprice,\nSIMU,,,,,,,\n"));
    r = importer.importBrokerExportFile(corrupt);
    report.check(r.recognised && r.summary.roundTrips == 0,
                 QStringLiteral("corrupt-but-recognized file: 0 round trips, no fabrication"));

    const QString foreign = drop.filePath(QStringLiteral("foreign.csv"));
    writeTextFile(foreign, QStringLiteral("alpha,beta,gamma\nfoo,bar,baz\n"));
    r = importer.importBrokerExportFile(foreign);
    report.check(!r.recognised && r.summary.applied == 0,
                 QStringLiteral("non-preset file: recognized=false, imports nothing"));

    // Files are read whole: past the bound one is refused before anything is read.
    const QString oversized = drop.filePath(QStringLiteral("oversized.csv"));
    {
        QFile file(oversized);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
            file.write(QByteArray(kHeader) + QByteArray(kAppendedRows));
            // One byte past the limit, behind a valid header and rows, so the size is the only
            // ground for refusal. T3 and T4 are already in the journal and would add nothing even
            // if read, so the refusal text is what tells the two outcomes apart. The block closes
            // the file before the importer opens it.
            file.resize(WatchedFolderImport::kMaxExportFileBytes + 1);
        }
    }
    r = importer.importBrokerExportFile(oversized);
    report.check(!r.refusal.isEmpty() && r.summary.applied == 0 && r.summary.roundTrips == 0,
                 QStringLiteral("oversized file refused, nothing imported"));

    std::fprintf(out, "watchfolder: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
