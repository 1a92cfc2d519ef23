/*
 * Plants two stored drawing fixtures and one existing level in sandboxed stores, then runs the
 * drawings migration over them twice. The parser is checked alone first, so a wrong count later
 * can be told apart from a parsing error. The settings batch holds the source entries and the
 * done-flag, the LevelsStore singleton receives the levels, and both passes work on the same pair.
 * The first pass must move what is new and the second must do nothing. Both sandboxes have to
 * stand before a key is cleared or a level written.
 */
#include "selftest/ClassicMigrateMode.h"

#include "journal/ClassicDrawingsMigration.h"
#include "journal/JournalDb.h"
#include "journal/LevelsStore.h"
#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"

#include <QDateTime>
#include <QSettings>

#include <algorithm>

namespace veltrane {

namespace {

// Of the five prices here, -1 and 0 are to be dropped, which leaves 5000.25, 5012.5 and 5030. The
// spaces round the put wall label test the trimming. One trendline, one fib, one gann and one rr
// entry make the four bar-anchored drawings.
constexpr char kFixtureA[] =
    "{\"hlevels\":[5000.25,5012.5,-1],\"annotated\":[{\"price\":5030,\"label\":\" put wall \"},{\"price\":0,"
    "\"label\":\"x\"}],\"trendlines\":[{\"b0\":1,\"p0\":1,\"b1\":2,\"p1\":2}],\"fibs\":[{\"b0\":1,\"p0\":1,\"b1\":2,"
    "\"p1\":2}],\"gann\":[{}],\"rr\":[{}]}";
// Holds no level at all and two bar-anchored drawings, which bring the migration's total to 4 + 2
// = 6.
constexpr char kFixtureB[] = "{\"hlevels\":[],\"trendlines\":[{},{}]}";

int finishClassicMigrate(CheckReporter& report, std::FILE* out)
{
    std::fprintf(out, "classicmigrate: %s (%d failure(s))\n", report.failures() == 0 ? "PASSED" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

// Other kinds are left out, so an object of another kind under the same symbol does not disturb
// the expected three.
int32_t plainLevelCount(const QList<LevelObject>& levels)
{
    return int32_t(std::count_if(levels.cbegin(), levels.cend(),
                                 [](const LevelObject& l) { return l.kind == LevelObject::kPlainLevel; }));
}

} // namespace

int runClassicMigrateTest(QCoreApplication* app, std::FILE* out)
{
    CheckReporter report(QStringLiteral("classicmigrate"), out);
    // Clearing the group below would wipe every drawing the user ever saved.
    const TemporarySettingsSandbox settingsSandbox;
    if (!settingsSandbox.isActive()) {
        // Both early exits still print the summary line, and the one failed check makes the return
        // value 1.
        report.check(false, QStringLiteral("settings not sandboxed"));
        return finishClassicMigrate(report, out);
    }
    const QString dataDir = enterHarnessSandbox(app, QStringLiteral("classicmigrate"));
    if (dataDir.isEmpty() || !isInsideHarnessSandbox(journalDbPath())) {
        report.check(false, QStringLiteral("journal not sandboxed (%1)").arg(journalDbPath()));
        return finishClassicMigrate(report, out);
    }

    // Starts at -1, as junkCount does below, so a count the parser never wrote cannot pass for 4
    // or 0.
    int32_t barAnchored = -1;
    const QList<ClassicLevel> parsed = parseClassicDrawings(QByteArray(kFixtureA), &barAnchored);
    report.check(parsed.size() == 3 && nearlyEqual(parsed[0].price, 5000.25) && nearlyEqual(parsed[2].price, 5030.0)
                     && parsed[2].label == QLatin1String("put wall"),
                 QStringLiteral("parse: two plain levels + one labelled, bad prices dropped"));
    report.check(barAnchored == 4, QStringLiteral("parse: trendline, fib, gann, rr counted as bar-anchored"));
    int32_t junkCount = -1;
    report.check(parseClassicDrawings(QByteArrayLiteral("not json"), &junkCount).isEmpty() && junkCount == 0,
                 QStringLiteral("parse: junk is nothing"));

    // The millisecond stamp gives each run symbols of its own, so levels an earlier run left in
    // the journal do not alter the counts.
    const QString stamp = QString::number(QDateTime::currentMSecsSinceEpoch());
    const QString es = QStringLiteral("CLSES") + stamp;
    const QString nq = QStringLiteral("CLSNQ") + stamp;
    const QString esKey = QStringLiteral("%1/%2").arg(QLatin1String(kClassicDrawingsGroup), es);
    SettingsBatch settings;
    // The old flag would stop the first pass, and clearing the group after the fixtures were set
    // would wipe them, so both removals come first.
    settings.remove(QLatin1String(kClassicDrawingsMigratedKey));
    settings.remove(QLatin1String(kClassicDrawingsGroup));
    settings.setValue(esKey, QByteArray(kFixtureA));
    settings.setValue(QStringLiteral("%1/%2").arg(QLatin1String(kClassicDrawingsGroup), nq), QByteArray(kFixtureB));

    LevelsStore& store = LevelsStore::instance();
    // Stands at the same price as the second level of fixture A, which the migration must
    // recognise instead of adding a duplicate.
    LevelObject existing;
    existing.symbol = es;
    existing.kind = LevelObject::kPlainLevel;
    existing.price1 = 5012.5;
    existing.id = store.upsert(existing);

    const ClassicMigrationResult first = migrateClassicDrawings(settings, store);
    report.check(first.ran && first.symbols == 2, QStringLiteral("migration read both symbols"));
    // Fixture A yields three levels: 5000.25 and 5030 are new, 5012.5 is the one stored above.
    report.check(first.moved == 2 && first.alreadyThere == 1, QStringLiteral("two moved, the existing 5012.5 not doubled"));
    report.check(first.notMovable == 6, QStringLiteral("bar-anchored drawings counted, not moved (4 + 2)"));

    const QList<LevelObject> esLevels = store.forSymbol(es);
    report.check(plainLevelCount(esLevels) == 3, QStringLiteral("ES has exactly three horizontal levels"));
    // Begins as false when the store gave no positive id, because the loop tells moved levels from
    // the existing one by that id alone.
    bool movedUnarmed = existing.id > 0;
    bool noteRides = false;
    for (const LevelObject& level : esLevels) {
        if (level.kind != LevelObject::kPlainLevel)
            continue;
        if (level.id != existing.id && level.alert_armed)
            movedUnarmed = false;
        if (nearlyEqual(level.price1, 5030.0) && level.note == QLatin1String("put wall"))
            noteRides = true;
    }
    report.check(movedUnarmed, QStringLiteral("moved levels arrive unarmed"));
    report.check(noteRides, QStringLiteral("the label rides along as the level's note"));
    report.check(store.forSymbol(nq).isEmpty(), QStringLiteral("a symbol with only bar-anchored drawings gets nothing"));
    report.check(settings.value(esKey).toByteArray() == QByteArray(kFixtureA),
                 QStringLiteral("the Classic source entry is left in place"));

    const ClassicMigrationResult second = migrateClassicDrawings(settings, store);
    report.check(!second.ran && second.moved == 0 && store.forSymbol(es).size() == esLevels.size(),
                 QStringLiteral("second launch: the done-flag stops a re-run"));

    for (const LevelObject& level : store.forSymbol(es))
        store.remove(level.id);
    settings.remove(QLatin1String(kClassicDrawingsGroup));
    return finishClassicMigrate(report, out);
}

} // namespace veltrane
