/*
 * Tests the journal's import of broker exports from end to end against a folder of sample files
 * and their expected results. Symbol normalising and import keys are checked first on built-in
 * data; then each export named in expectations.json is read, recognised, parsed and imported three
 * times into one sandboxed trade store, to prove that fills already held are not added again.
 * After the store has flushed its writes, the database itself is queried, including the old rows
 * when a version 2 journal was planted beforehand. The plant has to precede the first use of the
 * store, and the flush has to precede the query.
 */
#include "selftest/ImportTestMode.h"

#include "journal/BrokerExportFormat.h"
#include "journal/ImportedFill.h"
#include "journal/JournalDb.h"
#include "journal/NormalizedSymbol.h"
#include "journal/TradeStore.h"
#include "journal/WatchedFolderImport.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessMeasures.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/JournalShotFixtures.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimeZone>

#include <array>

namespace veltrane {

namespace {

// One raw symbol as an export writes it, the format number and date it is read with, and the four
// results it must give.
struct NormalizerCase {
    const char* raw;
    int32_t format;
    // The date settles short years: "ESZ5" read on 2026-01-15 is December 2025, and "ESZ9" read on
    // 2030-01-05 is December 2029, not 2039.
    const char* referenceDate; // empty: today
    const char* symbol;
    // A contract that names only its month expires on the first of it here, so "ESM26" gives
    // 2026-06-01. A symbol that spells out a day keeps it, as "FDXS 20240315 M" does, and a
    // continuous one such as "ES1!" has none.
    const char* expiry; // empty: none
    int32_t instrumentClass;
    bool sim;
};

// The array size is fixed at 30, so change it together with the rows: a larger size than there are
// rows would leave entries with null strings. Some rows guard exceptions: "EP" becomes "ES", "6E"
// begins with a digit, "BRK/A" keeps its slash, and the option on "CLZ2" takes the month of that
// future, not the option's own date.
constexpr std::array<NormalizerCase, 30> kNormalizerCases{{
    {"ESM26_FUT_CME", 1, "2026-05-01", "ES", "2026-06-01", 0, false},
    {"MESH26-CME", 1, "2026-01-15", "MES", "2026-03-01", 0, false},
    {"ESZ5.CME", 1, "2026-01-15", "ES", "2025-12-01", 0, false},
    {"FDAXM26-EUREX", 1, "2026-05-01", "FDAX", "2026-06-01", 0, false},
    {"[Sim]ESM26_FUT_CME", 1, "2026-05-01", "ES", "2026-06-01", 0, true},
    {"BTCUSDT_PERP_BINANCE", 1, "", "BTCUSDT", "", 5, false},
    {"AAPL-NQTV", 1, "", "AAPL", "", 1, false},
    {"F.US.EPM26", 1, "2026-05-01", "ES", "2026-06-01", 0, false},
    {"NQH4", 2, "2024-02-01", "NQ", "2024-03-01", 0, false},
    {"/NQ", 2, "", "NQ", "", 0, false},
    {"EPH24", 2, "2024-02-01", "ES", "2024-03-01", 0, false},
    {"@ESH24", 2, "2024-02-01", "ES", "2024-03-01", 0, false},
    {"ES 06-26", 3, "2026-05-01", "ES", "2026-06-01", 0, false},
    {"ES JUN 26", 3, "2026-05-01", "ES", "2026-06-01", 0, false},
    {"ESM6", 3, "2026-05-12", "ES", "2026-06-01", 0, false},
    {"MES 06-26", 3, "2026-05-01", "MES", "2026-06-01", 0, false},
    {"CME_MINI:ESM2026", 4, "2026-05-01", "ES", "2026-06-01", 0, false},
    {"FX:EURUSD", 4, "", "EURUSD", "", 4, false},
    {"BYBIT:BTCUSDT.P", 4, "", "BTCUSDT", "", 5, false},
    {"CME_MINI:ES1!", 4, "", "ES", "", 0, false},
    {"/ESZ2", 6, "2022-11-01", "ES", "2022-12-01", 0, false},
    {"SMR   221216C00012000", 6, "2022-10-28", "SMR", "2022-12-16", 2, false},
    {"./CLZ2 LO1X2 221104C91", 6, "2022-11-01", "CL", "2022-12-01", 3, false},
    {"BRK/A", 6, "", "BRK/A", "", 1, false},
    {"USD.EUR", 5, "", "USDEUR", "", 4, false},
    {"FDXS 20240315 M", 5, "2024-02-01", "FDXS", "2024-03-15", 0, false},
    {"ESZ9", 3, "2030-01-05", "ES", "2029-12-01", 0, false},
    {"6EZ6", 3, "2026-05-01", "6E", "2026-12-01", 0, false},
    {"M6EM26-CME", 1, "2026-05-01", "M6E", "2026-06-01", 0, false},
    {"EURUSD", 1, "", "EURUSD", "", 4, false},
}};

// The old journal layout, its one closed trade and that trade's two fills.
constexpr std::array<const char*, 12> kVersion2Journal{{
    "CREATE TABLE trades (id INTEGER PRIMARY KEY AUTOINCREMENT, account TEXT NOT NULL DEFAULT 'PAPER', "
    "symbol TEXT NOT NULL, direction INTEGER NOT NULL, qty_max REAL NOT NULL DEFAULT 0, "
    "multiplier REAL NOT NULL DEFAULT 1, gross_pnl REAL NOT NULL DEFAULT 0, fees REAL NOT NULL DEFAULT 0, "
    "net_pnl REAL NOT NULL DEFAULT 0, open_ms INTEGER NOT NULL DEFAULT 0, close_ms INTEGER NOT NULL DEFAULT 0, "
    "planned_stop REAL, planned_target REAL, initial_risk REAL, r_multiple REAL, "
    "mfe REAL NOT NULL DEFAULT 0, mae REAL NOT NULL DEFAULT 0, time_to_mfe_ms INTEGER NOT NULL DEFAULT 0, "
    "time_to_mae_ms INTEGER NOT NULL DEFAULT 0, rating INTEGER NOT NULL DEFAULT 0, "
    "note TEXT NOT NULL DEFAULT '', screenshots TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE fills (id INTEGER PRIMARY KEY AUTOINCREMENT, trade_id INTEGER NOT NULL, "
    "unix_ms INTEGER NOT NULL, price REAL NOT NULL, qty INTEGER NOT NULL, fee REAL NOT NULL DEFAULT 0, "
    "order_id TEXT NOT NULL DEFAULT '', intent_price REAL NOT NULL DEFAULT 0, is_exit INTEGER NOT NULL DEFAULT 0)",
    "CREATE INDEX idx_fills_trade ON fills(trade_id)",
    "CREATE TABLE tag_groups (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "exclusive INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE tags (id INTEGER PRIMARY KEY AUTOINCREMENT, name TEXT NOT NULL, "
    "group_id INTEGER NOT NULL DEFAULT 0, color_index INTEGER NOT NULL DEFAULT 3, "
    "score INTEGER NOT NULL DEFAULT 0, kind INTEGER NOT NULL DEFAULT 0, level INTEGER NOT NULL DEFAULT 0)",
    "CREATE TABLE trade_tags (trade_id INTEGER NOT NULL, tag_id INTEGER NOT NULL, PRIMARY KEY(trade_id, tag_id))",
    "CREATE TABLE day_notes (date TEXT PRIMARY KEY, note TEXT NOT NULL DEFAULT '', "
    "rating INTEGER NOT NULL DEFAULT 0, day_tag_ids TEXT NOT NULL DEFAULT '')",
    "CREATE TABLE playbook (id INTEGER PRIMARY KEY, name TEXT NOT NULL DEFAULT '', json TEXT NOT NULL DEFAULT '', "
    "updated_ms INTEGER NOT NULL DEFAULT 0)",
    "INSERT INTO trades (account, symbol, direction, qty_max, multiplier, gross_pnl, fees, net_pnl, open_ms, "
    "close_ms) VALUES ('PAPER', 'ES', 1, 1, 50, 100, 2, 98, 1717000000000, 1717000600000)",
    "INSERT INTO fills (trade_id, unix_ms, price, qty) VALUES (1, 1717000000000, 5000, 1)",
    "INSERT INTO fills (trade_id, unix_ms, price, qty, is_exit) VALUES (1, 1717000600000, 5002, -1, 1)",
    "PRAGMA user_version = 2",
}};

// Milliseconds are included so that comparing text is as exact as comparing the stored time:
// 1718038200000 reads "2024-06-10 16:50:00.000" in UTC.
const QString kTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

// False when the journal could not be opened for the plant (nothing was planted).
bool plantVersion2Journal(const QString& dbPath, CheckReporter& report)
{
    const QString name = QStringLiteral("importtest_preseed");
    bool opened = false;
    {
        // The inner block ends the life of the database and query objects before removeDatabase is
        // called; Qt warns that a connection is still in use when handles to it remain.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(dbPath);
        opened = db.open();
        if (opened) {
            QSqlQuery query(db);
            // Order matters: tables come before the rows that go into them. The trade is the first
            // row of its table and so gets id 1, which both fills refer to and which checkDatabase
            // looks for later.
            for (const char* statement : kVersion2Journal) {
                if (!query.exec(QString::fromUtf8(statement)))
                    report.check(false, QStringLiteral("v2db-preseed — %1").arg(QString::fromUtf8(statement)));
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return opened;
}

// Runs the table through normalizeImportSymbol and reports each wrong case with what came back, so
// one bad row does not hide the others.
void checkNormalizer(CheckReporter& report)
{
    bool allPassed = true;
    for (const NormalizerCase& c : kNormalizerCases) {
        const QString raw = QString::fromUtf8(c.raw);
        const QDate reference = QDate::fromString(QString::fromLatin1(c.referenceDate), Qt::ISODate);
        // An empty string parses to an invalid date, and two invalid dates compare equal, so a
        // case without an expiry passes only when the normalizer gives none either.
        const QDate expiry = QDate::fromString(QString::fromLatin1(c.expiry), Qt::ISODate);
        const NormalizedSymbol got = normalizeImportSymbol(raw, c.format, reference);
        if (got.symbol == QLatin1String(c.symbol) && got.expiry == expiry && got.instrumentClass == c.instrumentClass &&
            got.sim == c.sim)
            continue;
        allPassed = false;
        report.check(false, QStringLiteral("normalizer — %1 → %2 exp %3 cls %4 sim %5")
                                .arg(raw, got.symbol, got.expiry.toString(Qt::ISODate),
                                     QString::number(got.instrumentClass), QString::number(got.sim ? 1 : 0)));
    }
    report.note(QStringLiteral("importtest: normalizer %1 (%2 cases)")
                    .arg(allPassed ? QStringLiteral("PASS") : QStringLiteral("FAIL"),
                         QString::number(kNormalizerCases.size())));
}

// A key must come out the same for the same fill, or importing a file again would add its trades
// twice, and must differ between accounts and orders, or separate fills alike in time, price and
// quantity would be taken for one.
void checkSyntheticKey(CheckReporter& report)
{
    ImportedFill fill;
    fill.unixMs = 1718038200000;
    fill.symbol = QStringLiteral("ES");
    fill.side = QStringLiteral("BUY");
    fill.qty = 1;
    fill.price = 5000.25;
    fill.account = QStringLiteral("ACCT1");
    fill.orderId = QStringLiteral("9");
    const QString key = importKeyOf(fill);
    // The reporter is shared with the earlier checks, so the pass line depends on whether the
    // count has grown since here, not on its being zero.
    const int before = report.failures();
    const ImportedFill copy = fill;
    if (importKeyOf(copy) != key)
        report.check(false, QStringLiteral("synthkey — same fill → different keys"));
    // Each variant starts from the untouched fill and changes one field, so a key that stays the
    // same points at that field alone.
    ImportedFill otherAccount = fill;
    otherAccount.account = QStringLiteral("ACCT2");
    if (importKeyOf(otherAccount) == key)
        report.check(false, QStringLiteral("synthkey — account not in the key blob"));
    ImportedFill otherOrder = fill;
    otherOrder.orderId = QStringLiteral("10");
    if (importKeyOf(otherOrder) == key)
        report.check(false, QStringLiteral("synthkey — orderId not in the key blob"));
    if (report.failures() == before)
        report.note(QStringLiteral("importtest: synthetic-key PASS (stable + account/orderId distinct)"));
}

// The file's text without a leading byte-order mark; null when it cannot be read or is
// larger than an export the journal would take.
QString readExportText(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > WatchedFolderImport::kMaxExportFileBytes)
        return QString();
    QString text = QString::fromUtf8(file.readAll());
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    // Null is kept for a file that could not be read. An empty export becomes an empty but
    // non-null string, and the caller can then report missing data rows, not a file that would not
    // open.
    return text.isNull() ? QStringLiteral("") : text;
}

// Takes one export through the steps of an import: delimiter, rows, format, columns, fills, store.
// A failure up to the format ends the check, since the later steps depend on it; after that,
// differences are collected so that one line can report them together.
void checkExport(CheckReporter& report, TradeStore& store, const QString& folder, const QString& fileName,
                 const QJsonObject& expectation)
{
    const QString text = readExportText(QDir(folder).filePath(fileName));
    if (text.isNull()) {
        report.check(false, QStringLiteral("%1 — cannot open fixture").arg(fileName));
        return;
    }
    const QChar delimiter = detectCsvDelimiter(text);
    const QList<QStringList> rows = parseCsvRows(text, delimiter);
    // The first row is the header, so a usable export has at least two.
    if (rows.size() < 2) {
        report.check(false, QStringLiteral("%1 — no data rows").arg(fileName));
        return;
    }
    if (wrongExportReason(rows.first())) {
        report.check(false, QStringLiteral("%1 — reject rule fired").arg(fileName));
        return;
    }
    const BrokerExportFormat* format = detectExportFormat(rows.first());
    const QString wantPreset = expectation.value(QStringLiteral("preset")).toString();
    // The null test must come first: no format may match the header, and the code below
    // dereferences the pointer.
    if (!format || format->id != wantPreset) {
        report.check(false, QStringLiteral("%1 — preset detect: got %2 want %3")
                                .arg(fileName, format ? format->id : QStringLiteral("none"), wantPreset));
        return;
    }

    const ExportColumnMap columns = autoMapColumns(*format, rows.first());
    // Parsing starts at row 1, past the header. Times without a zone of their own are read against
    // a fixed UTC, so the expected times do not depend on the machine running the test.
    const ExportParseResult parsed =
        parseExportFills(rows, 1, *format, columns, QTimeZone::utc(), delimiter == QLatin1Char(';'));
    // Counted from the parsed fills alone, before the store sees them. The store's own count is
    // later held to the same expected number, so the two ways of pairing fills must agree.
    const ImportRoundTripCount trips = countImportRoundTrips(parsed.fills);
    // A key absent from the expectation reads as 0, so leaving out "bad" or "filtered" demands
    // that there be none.
    const auto want = [&expectation](const char* key) { return expectation.value(QLatin1String(key)).toInteger(); };
    QStringList mismatches;
    expectEqual(mismatches, QStringLiteral("fills"), parsed.fills.size(), want("fills"));
    expectEqual(mismatches, QStringLiteral("filtered"), parsed.filtered, want("filtered"));
    expectEqual(mismatches, QStringLiteral("bad"), parsed.bad, want("bad"));
    expectEqual(mismatches, QStringLiteral("multiplierMismatches"), parsed.multiplierMismatches,
                want("multiplierMismatches"));
    expectEqual(mismatches, QStringLiteral("roundTrips"), trips.roundTrips, want("roundTrips"));
    expectEqual(mismatches, QStringLiteral("neverFlat"), trips.neverFlat, want("neverFlat"));
    // Compared only when the expectation states it, because an absent key would otherwise demand
    // 0.
    if (expectation.contains(QLatin1String("distinctSides")))
        expectEqual(mismatches, QStringLiteral("distinctSides"), parsed.distinctSides, want("distinctSides"));
    mismatches += importFillCheckMismatches(parsed.fills, expectation);

    const QString account = QStringLiteral("IMPORT");
    const QString tag = QStringLiteral("Imported");
    // The first import must take every fill. All fixtures go into the same store, so this also
    // requires that no two of them share an import key.
    const FillImportSummary first = store.importFills(parsed.fills, account, tag, format->id);
    expectEqual(mismatches, QStringLiteral("import#1 imported"), first.applied, parsed.fills.size());
    expectEqual(mismatches, QStringLiteral("import#1 duplicates"), first.duplicates, 0);
    expectEqual(mismatches, QStringLiteral("import#1 roundTrips"), first.roundTrips, want("roundTrips"));

    // The same list again: each key is now known, so nothing is applied, every fill counts as a
    // duplicate and no round trip is added.
    const FillImportSummary again = store.importFills(parsed.fills, account, tag, format->id);
    expectEqual(mismatches, QStringLiteral("import#2 imported"), again.applied, 0);
    expectEqual(mismatches, QStringLiteral("import#2 duplicates"), again.duplicates, parsed.fills.size());
    expectEqual(mismatches, QStringLiteral("import#2 roundTrips"), again.roundTrips, 0);

    // The third import imitates a later export that overlaps an earlier one: the known fills plus
    // one new trade. A file of 5 fills gives a list of 7, of which 2 are applied and 5 are
    // duplicates. The file must yield at least one fill, since the new trade is modelled on the
    // first.
    QList<ImportedFill> overlapping = parsed.fills;
    if (!parsed.fills.isEmpty()) {
        ImportedFill later = parsed.fills.first();
        // 3,456,000,000 ms is 40 days, which sets the new trade well apart from the fill it is
        // copied from.
        later.unixMs += 3456000000LL;
        later.side = QStringLiteral("BUY");
        // Cleared before the closing fill is copied from this one, so neither new fill carries the
        // order id of the original.
        later.orderId.clear();
        const QString key = parsed.fills.first().importKey;
        // The copy still holds the first fill's key and would be counted as a duplicate; the
        // suffixes give both new fills keys of their own.
        later.importKey = key + QStringLiteral("-ovl1");
        ImportedFill closing = later;
        // A sale of the same quantity one minute after the purchase brings the position back to
        // flat, which makes the single round trip expected below.
        closing.unixMs += 60000;
        closing.side = QStringLiteral("SELL");
        closing.importKey = key + QStringLiteral("-ovl2");
        overlapping << later << closing;
    }
    const FillImportSummary third = store.importFills(overlapping, account, tag, format->id);
    expectEqual(mismatches, QStringLiteral("import#3 imported"), third.applied, 2);
    expectEqual(mismatches, QStringLiteral("import#3 duplicates"), third.duplicates, parsed.fills.size());
    expectEqual(mismatches, QStringLiteral("import#3 roundTrips"), third.roundTrips, 1);

    if (mismatches.isEmpty())
        report.note(QStringLiteral("importtest: PASS %1 (%2 fills, %3 round trips, re-import 0 new)")
                        .arg(fileName, QString::number(parsed.fills.size()), QString::number(first.roundTrips)));
    else
        report.check(false, QStringLiteral("%1 — %2").arg(fileName, mismatches.join(QStringLiteral("; "))));
}

// Gives the first column of the first row, or -1 when the query fails or returns nothing. No real
// count is negative, so a failed query also fails each comparison made with it in checkDatabase.
qint64 countOf(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery query(db);
    return query.exec(sql) && query.next() ? query.value(0).toLongLong() : -1;
}

// Looks at the stored rows directly, past the summaries that importFills returned. It relies on
// the caller having flushed the writer first.
void checkDatabase(CheckReporter& report, bool planted)
{
    // Passing false asks Qt not to open the connection, so a journal that is not open is reported
    // as such and not quietly opened here.
    QSqlDatabase db = QSqlDatabase::database(QLatin1String(JournalDb::kConnectionName), false);
    if (!db.isValid() || !db.isOpen()) {
        report.check(false, QStringLiteral("db — journal connection unavailable"));
        return;
    }
    const int before = report.failures();
    // With a planted journal the file started at version 2, so finding the current version shows
    // that it was upgraded.
    const qint64 version = countOf(db, QStringLiteral("PRAGMA user_version"));
    if (version != JournalDb::kSchemaVersion)
        report.check(false, QStringLiteral("db — user_version got %1 want %2").arg(QString::number(version),
                                                                                   QString::number(JournalDb::kSchemaVersion)));
    const qint64 keys = countOf(db, QStringLiteral("SELECT COUNT(*) FROM fills WHERE import_key <> ''"));
    if (keys < 1)
        report.check(false, QStringLiteral("db — no import keys persisted (got %1)").arg(keys));
    if (planted) {
        // The planted fills date from before import keys existed, so after the upgrade both must
        // still belong to trade 1 and have an empty key.
        const qint64 legacy = countOf(db, QStringLiteral("SELECT COUNT(*) FROM fills WHERE import_key = '' AND trade_id = 1"));
        if (legacy != 2)
            report.check(false, QStringLiteral("db — legacy v2 fills got %1 want 2").arg(legacy));
    }
    if (report.failures() == before)
        report.note(QStringLiteral("importtest: db PASS (user_version %1, %2 persisted keys%3)")
                        .arg(QString::number(version), QString::number(keys),
                             planted ? QStringLiteral(", v2→v3 legacy rows intact") : QString()));
}

} // namespace

// Compares chosen fills with the "checks" list of an expectation and returns one text for each
// difference; an empty list means that all agreed. A check picks its fill by position, so it
// depends on the order in which the parser returns them.
QStringList importFillCheckMismatches(const QList<ImportedFill>& fills, const QJsonObject& expectation)
{
    QStringList mismatches;
    for (const QJsonValue& value : expectation.value(QLatin1String("checks")).toArray()) {
        const QJsonObject check = value.toObject();
        // A missing or non-numeric index becomes -1 and is reported as out of range, where a
        // default of 0 would silently test the first fill.
        const int i = check.value(QLatin1String("i")).toInt(-1);
        if (i < 0 || i >= fills.size()) {
            mismatches.append(QStringLiteral("check index %1 out of range").arg(i));
            continue;
        }
        const ImportedFill& fill = fills.at(i);
        expectRecordText(mismatches, check, i, QStringLiteral("symbol"), fill.symbol);
        expectRecordText(mismatches, check, i, QStringLiteral("side"), fill.side);
        expectRecordText(mismatches, check, i, QStringLiteral("account"), fill.account);
        expectRecordText(mismatches, check, i, QStringLiteral("importKey"), fill.importKey);
        expectRecordNumber(mismatches, check, i, QStringLiteral("price"), fill.price);
        expectRecordNumber(mismatches, check, i, QStringLiteral("fee"), fill.fee);
        // Tested only when the check names it, since a missing quantity would read as 0 and look
        // like a mismatch.
        if (check.contains(QLatin1String("qty")) && check.value(QLatin1String("qty")).toInt() != fill.qty)
            mismatches.append(QStringLiteral("[%1].qty: got %2 want %3")
                                  .arg(QString::number(i), QString::number(fill.qty),
                                       QString::number(check.value(QLatin1String("qty")).toInt())));
        expectRecordText(mismatches, check, i, QStringLiteral("timeUtc"),
                         QDateTime::fromMSecsSinceEpoch(fill.unixMs, QTimeZone::utc()).toString(kTimeFormat));
    }
    return mismatches;
}

// Returns the number of failures, or 1 when the run cannot go ahead: no sandbox, no planted
// journal although one was asked for, or no readable expectations.
int runImportTest(QApplication* app, const QString& fixtureFolder, std::FILE* out)
{
    const TemporarySettingsSandbox settings;
    const QString dbPath = enterSeededJournalSandbox(app, QStringLiteral("importtest"), settings);
    // Stops before the trade store is touched, so that test fills cannot end up in a journal
    // outside the sandbox.
    if (dbPath.isEmpty()) {
        std::fprintf(out, "importtest: FAIL not sandboxed\n");
        std::fflush(out);
        return 1;
    }

    // Declared ahead of the reporter, which is given a pointer to it, so the list outlives the
    // reporter. The same lines are written to the results file at the end.
    QStringList lines;
    CheckReporter report(QStringLiteral("importtest"), out);
    report.keepLinesIn(&lines);

    const bool plant = qEnvironmentVariableIsSet("VELTRANE_IMPORTTEST_V2DB");
    if (plant) {
        // SQLite creates a missing database file but not the folder it sits in.
        QDir().mkpath(QFileInfo(dbPath).absolutePath());
        if (!plantVersion2Journal(dbPath, report)) {
            std::fprintf(out, "importtest: cannot pre-seed v2 db\n");
            std::fflush(out);
            return 1;
        }
        report.note(QStringLiteral("importtest: pre-seeded a v2 (playbook-era) journal.db"));
    }

    // These two need neither the fixtures nor the store, so their results are reported even when
    // the expectations cannot be opened.
    checkNormalizer(report);
    checkSyntheticKey(report);

    const QString expectationsPath = QDir(fixtureFolder).filePath(QStringLiteral("expectations.json"));
    QFile expectationsFile(expectationsPath);
    // An empty folder name has to be refused explicitly, because QDir takes it as the current
    // folder and could pick up an expectations.json lying there.
    if (fixtureFolder.isEmpty() || !expectationsFile.open(QIODevice::ReadOnly) ||
        expectationsFile.size() > WatchedFolderImport::kMaxExportFileBytes) {
        std::fprintf(out, "importtest: cannot open %s\n", qPrintable(expectationsPath));
        std::fflush(out);
        return 1;
    }
    // Maps each export's file name to its expectation. Text that is not valid JSON gives an empty
    // object, and then no export is checked.
    const QJsonObject files =
        QJsonDocument::fromJson(expectationsFile.readAll()).object().value(QLatin1String("files")).toObject();
    TradeStore& store = TradeStore::instance();
    for (auto it = files.constBegin(); it != files.constEnd(); ++it) {
        // Keys with a leading underscore are not treated as file names, which leaves room for
        // other entries beside the fixtures.
        if (it.key().startsWith(u'_'))
            continue;
        checkExport(report, store, fixtureFolder, it.key(), it.value().toObject());
    }

    // Imports are written by the journal's writer thread: what the file holds is read once it has committed.
    store.flushWrites();
    checkDatabase(report, plant);

    // Noted before the file is written, so that the saved lines include the verdict.
    report.note(QStringLiteral("importtest: %1 (%2 failure(s))")
                    .arg(report.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                         QString::number(report.failures())));
    // The working folder, never the fixture folder: that may be the source tree.
    QFile results(QStringLiteral("_results.txt"));
    // Each run replaces the previous results. Failing to open the file changes neither the count
    // nor the return value.
    if (results.open(QIODevice::WriteOnly | QIODevice::Truncate))
        results.write((lines.join(u'\n') + u'\n').toUtf8());
    return report.failures();
}

} // namespace veltrane
