// The drill library phases of the game-film shot: the scenario store (save, list, load,
// rename, delete, export, import, the schema, retention classes, suggestions) and the drill
// picker over an emptied, sandboxed library.
#include "selftest/GameFilmShotSupport.h"

#include "replay/DrillScenario.h"
#include "replay/DrillSuggestions.h"
#include "replay/PracticeDialogs.h"
#include "services/FileWriteBehind.h"
#include "settings/DisplayZone.h"

#include <QDateEdit>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <array>
#include <cstdlib>

namespace veltrane {

namespace {

constexpr char kSg3Store[] = "SG-3 store: ";

// The id is left empty for saveDrillScenario to fill in, which is why callers keep the scenario
// and pass its address. Name and note are read as UTF-8 because the texts hold long dashes.
DrillScenario sg3Scenario(const char* name, const char* symbol, qint64 fromMs, qint64 toMs, const char* note)
{
    DrillScenario drill;
    drill.name = QString::fromUtf8(name);
    drill.symbol = QString::fromLatin1(symbol);
    drill.fromMs = fromMs;
    drill.toMs = toMs;
    drill.note = QString::fromUtf8(note);
    return drill;
}

DrillScenario sg3ScenarioS(qint64 now)
{
    // A ten-minute window that began two days ago: 172,800,000 ms are 48 hours. The symbol goes in
    // as "es", and the store checks expect it back as "ES".
    return sg3Scenario("CPI morning — fade the spike", "es", now - 172800000, now - 172200000,
                       "homework: first pullback only");
}

DrillScenario sg3ScenarioB(qint64 now)
{
    // Fifteen minutes, 400 days back: 34,560,000,000 / 86,400,000 = 400. That is past the 365-day
    // tape edge, so this drill can only be classed as TapeGone.
    return sg3Scenario("Old breakout — tape aged out", "ES", now - 34560000000, now - 34559100000,
                       "kept for the note; can no longer replay");
}

bool sg3WriteFile(const QString& path, const QByteArray& bytes)
{
    // The file closes on return, so the bytes are on disk before an import opens the path.
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

void sg3CheckMalformed(GameFilmShot& shot, const QByteArray& json)
{
    // This text and the next are copies of a file the store wrote itself, each with one value
    // changed, so a refusal can only be due to that value. The replacements match the writer's
    // exact spacing; were it to change, the copy would stay valid, be accepted and show up as a
    // failure here.
    QByteArray noSymbol = json;
    noSymbol.replace("\"ES\"", "\"\"");
    QByteArray newer = json;
    newer.replace("\"version\": 1", "\"version\": 99");
    const std::array<std::pair<const char*, QByteArray>, 6> texts{{
        {"not JSON", QByteArray("{nope")},
        {"missing schema marker", QByteArray("{\"version\":1,\"symbol\":\"ES\",\"fromMs\":1,\"toMs\":2}")},
        {"missing symbol", noSymbol},
        {"window inverted (from>=to)",
         QByteArray("{\"schema\":\"veltrane.drill-scenario\",\"version\":1,\"symbol\":\"ES\",\"fromMs\":99,\"toMs\":1}")},
        {"newer schema version", newer},
        {"out-of-range epoch ms (1e308)",
         QByteArray("{\"schema\":\"veltrane.drill-scenario\",\"version\":1,\"symbol\":\"ES\",\"fromMs\":1e308,\"toMs\":2e308}")},
    }};
    for (const auto& [label, text] : texts) {
        DrillScenario parsed;
        if (drillScenarioFromJson(text, &parsed))
            shot.fail(kSg3Store + QStringLiteral("accepted a malformed file: %1").arg(QLatin1String(label)));
    }
}

// The files the import and export probes write live in a folder of this run's own, never
// under fixed names in the shared temporary folder.
void sg3CheckImports(GameFilmShot& shot, const QString& probes)
{
    const QString bad = probes + QStringLiteral("/sg3_bad.json");
    sg3WriteFile(bad, QByteArray("{\"version\":1,\"symbol\":\"ES\",\"fromMs\":1,\"toMs\":2}"));
    // The library holds a single scenario at this point, so the count shows that the refused
    // import left nothing behind.
    if (importDrillScenario(bad, nullptr, nullptr) || listDrillScenarios().size() != 1)
        shot.fail(kSg3Store + QStringLiteral("importFile accepted a malformed file"));
    QFile::remove(bad);
    const QString big = probes + QStringLiteral("/sg3_big.json");
    // 2,097,152 bytes are 2 MiB.
    sg3WriteFile(big, QByteArray(2097152, ' '));
    if (importDrillScenario(big, nullptr, nullptr) || listDrillScenarios().size() != 1)
        shot.fail(kSg3Store + QStringLiteral("importFile accepted an oversized file"));
    QFile::remove(big);
}

void sg3CheckRetention(GameFilmShot& shot)
{
    // `age` counts back from the shot's time, so a negative one puts the window in the future.
    struct Row {
        qint64 age;
        ReplayCoverage coverage;
        const char* label;
    };
    // The edges are 28 days (2,419,200,000 ms) for the book and 365 days (31,536,000,000 ms) for
    // the tape. Data counts as gone at the exact edge and as present one millisecond before it, so
    // each edge is tried on both sides.
    const std::array<Row, 5> rows{{
        {2419199999, ReplayCoverage::TapeOk, "just inside book retention"},
        {2419200000, ReplayCoverage::DepthGone, "at the book-retention edge"},
        {31535999999, ReplayCoverage::DepthGone, "just inside tape retention"},
        {31536000000, ReplayCoverage::TapeGone, "at the tape-retention edge"},
        {-60000, ReplayCoverage::TapeOk, "future window"},
    }};
    for (const Row& row : rows) {
        if (replayCoverage(shot.now - row.age, shot.now) != row.coverage)
            shot.fail(kSg3Store + QStringLiteral("classifier wrong %1").arg(QLatin1String(row.label)));
    }
    const QVector<DrillScenario> suggestions = suggestedDrills(shot.now);
    if (suggestions.isEmpty())
        shot.fail(kSg3Store + QStringLiteral("no suggestions derived"));
    for (const DrillScenario& drill : suggestions) {
        // A suggestion has to be playable right now: its window is over, its fields are complete
        // and it is young enough for the book as well as the tape.
        if (drill.toMs > shot.now || !drill.isValid() || replayCoverage(drill.fromMs, shot.now) != ReplayCoverage::TapeOk)
            shot.fail(kSg3Store + QStringLiteral("suggestion outside retention/incomplete: %1").arg(drill.name));
    }
    std::fprintf(shot.out, "gamefilmshot: SG-3 store checks done (%d suggestions)\n", int(suggestions.size()));
    std::fflush(shot.out);
}

QTreeWidgetItem* sg3FindByName(QTreeWidget* tree, const QString& name)
{
    // The iterator also visits nested rows, so a drill is found under a group heading too. The
    // first match wins, and the name is in column 0.
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        if ((*it)->text(0) == name)
            return *it;
    }
    return nullptr;
}

// The date the Sim Gym's form reads `ms` on: the display zone's.
QDate sg3DisplayDate(qint64 ms)
{
    return toDisplayTime(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC)).date();
}

} // namespace

void runGameFilmStoreChecks(GameFilmShot& shot)
{
    // The checks build on one another. They need an empty library at the start and leave this one
    // scenario saved; the counts of one below and in sg3CheckImports rely on that.
    DrillScenario s = sg3ScenarioS(shot.now);
    QString error;
    // Saving fills in `s.id`, which the file path and the export below need.
    if (!saveDrillScenario(&s, &error) || s.id.isEmpty())
        shot.fail(kSg3Store + QStringLiteral("save failed: %1").arg(error));
    const QVector<DrillScenario> listed = listDrillScenarios();
    const bool listedBack = listed.size() == 1 && listed.first().id == s.id && listed.first().symbol == QLatin1String("ES")
                            && listed.first().fromMs == s.fromMs && listed.first().toMs == s.toMs
                            && listed.first().note == s.note;
    if (!listedBack)
        shot.fail(kSg3Store + QStringLiteral("save→list round trip mismatch (%1 rows)").arg(listed.size()));

    // The file is read from disk and not serialised afresh, so this covers what was really stored.
    // Parsing and writing it again must give the same bytes, and sg3CheckMalformed makes its
    // altered copies from the same text.
    QFile stored(drillScenarioPath(s.id));
    const QByteArray json = stored.open(QIODevice::ReadOnly) ? stored.readAll() : QByteArray();
    DrillScenario parsed;
    if (!drillScenarioFromJson(json, &parsed) || drillScenarioToJson(parsed) != json)
        shot.fail(kSg3Store + QStringLiteral("schema round trip not byte-stable"));

    // The sandbox's application name holds slashes: the folder's name is given in full.
    QTemporaryDir probes(QDir::tempPath() + QStringLiteral("/veltrane-gamefilm-XXXXXX"));
    const QString exportPath = probes.path() + QStringLiteral("/sg3_export_probe.json");
    // The folder goes away with `probes` at the end of this method, so sg3CheckImports has to run
    // before that.
    if (!probes.isValid() || !exportDrillScenario(s.id, exportPath, &error))
        shot.fail(kSg3Store + QStringLiteral("export failed: %1").arg(error));
    DrillScenario imported;
    if (!importDrillScenario(exportPath, &imported, &error)) {
        shot.fail(kSg3Store + QStringLiteral("re-import failed: %1").arg(error));
    } else {
        // An import makes a new entry next to the original, so the id must differ while everything
        // else, the creation time included, carries over.
        const bool lossless = imported.id != s.id && !imported.id.isEmpty() && imported.name == s.name
                              && imported.symbol == QLatin1String("ES") && imported.fromMs == s.fromMs
                              && imported.toMs == s.toMs && imported.note == s.note && imported.createdMs == s.createdMs;
        if (!lossless)
            shot.fail(kSg3Store + QStringLiteral("export→import not lossless (or id not fresh)"));
        if (!renameDrillScenario(imported.id, QStringLiteral("renamed drill"), &error)) {
            shot.fail(kSg3Store + QStringLiteral("rename failed: %1").arg(error));
        } else {
            DrillScenario renamed;
            // Loaded again from the store, to show that the new name was written and not merely
            // accepted.
            if (!loadDrillScenario(imported.id, &renamed) || renamed.name != QLatin1String("renamed drill"))
                shot.fail(kSg3Store + QStringLiteral("rename did not persist"));
        }
        // Brings the library back to one scenario. A copy left behind would also fail the counts
        // in sg3CheckImports.
        if (!deleteDrillScenario(imported.id, &error) || listDrillScenarios().size() != 1)
            shot.fail(kSg3Store + QStringLiteral("delete failed: %1").arg(error));
    }
    QFile::remove(exportPath);

    sg3CheckMalformed(shot, json);
    sg3CheckImports(shot, probes.path());
    sg3CheckRetention(shot);
}

void runGameFilmPickerChecks(GameFilmShot& shot)
{
    // Fifteen minutes, 40 days back: past the 28 days of the book but inside the 365 of the tape,
    // so this row must read DEPTH GONE. The 400-day-old `b` supplies the TAPE GONE row.
    DrillScenario a = sg3Scenario("FOMC drift — book aged out", "NQ", shot.now - 3456000000, shot.now - 3455100000,
                                  "tape-only by now (book claim ~28 days)");
    DrillScenario b = sg3ScenarioB(shot.now);
    QString error;
    for (DrillScenario* seed : {&a, &b}) {
        if (!saveDrillScenario(seed, &error))
            shot.fail(QStringLiteral("SG-3 picker seed save failed: %1").arg(error));
    }

    SimGymDialog picker;
    picker.resize(720, 680);
    picker.show();
    // The library is read on the file writer.
    waitForFilesBehind();
    // Pumped after the wait, so that what the finished read hands back to this thread is in the
    // tree before the rows are counted.
    pumpGameFilm(20);
    auto* tree = picker.findChild<QTreeWidget*>(QStringLiteral("simLibrary"));
    auto* honesty = picker.findChild<QLabel*>(QStringLiteral("simCoverage"));
    auto* date = picker.findChild<QDateEdit*>(QStringLiteral("simDate"));
    // The widgets are found by object name. Without any one of them the remaining steps, the
    // render included, are skipped.
    if (!tree || !honesty || !date) {
        shot.fail(QStringLiteral("SG-3 picker has no library, honesty label or date editor"));
        return;
    }
    int ok = 0;
    int depthGone = 0;
    int tapeGone = 0;
    QTreeWidgetItem* lastTapeGone = nullptr;
    for (QTreeWidgetItemIterator it(tree); *it; ++it) {
        const QString chip = (*it)->text(4);
        // The comparison adds 0 or 1. Column 4 holds the availability chip.
        ok += chip == QLatin1String("TAPE OK");
        depthGone += chip == QLatin1String("DEPTH GONE");
        if (chip == QLatin1String("TAPE GONE")) {
            ++tapeGone;
            lastTapeGone = *it;
        }
    }
    std::fprintf(shot.out, "gamefilmshot: SG-3 picker chips ok=%d depthGone=%d tapeGone=%d\n", ok, depthGone, tapeGone);
    std::fflush(shot.out);
    // The two aged counts are exact, one row for each seed; TAPE OK has only a lower bound.
    if (ok < 2 || depthGone != 1 || tapeGone != 1)
        shot.fail(QStringLiteral("SG-3 picker availability chips wrong (ok=%1 depth=%2 tape=%3; want >=2/1/1)")
                      .arg(QString::number(ok), QString::number(depthGone), QString::number(tapeGone)));
    if (lastTapeGone) {
        // With the expected single TAPE GONE row, this selects `b`.
        tree->setCurrentItem(lastTapeGone);
        pumpGameFilm(5);
        // Less than a second of difference passes, as a form need not keep milliseconds. A date
        // clamped to the 365-day limit would be about 35 days off.
        if (std::llabs(picker.fromMs() - b.fromMs) >= 1000)
            shot.fail(QStringLiteral("SG-3 past-retention load clamped the date (form %1, scenario %2)")
                          .arg(QString::number(picker.fromMs()), QString::number(b.fromMs)));
        if (picker.contextLine() != QStringLiteral("DRILL · %1").arg(b.name))
            shot.fail(QStringLiteral("SG-3 contextLine missing the drill name: %1").arg(picker.contextLine()));
    }
    // Taken while the old drill is selected and before the future one joins the library.
    shot.render(&picker, QStringLiteral("_scenarios"));

    // Ten minutes, three days ahead: 259,200,000 ms are 72 hours.
    DrillScenario c = sg3Scenario("Clock-skew homework — future window", "ES", shot.now + 259200000, shot.now + 259800000, "");
    if (!saveDrillScenario(&c, &error))
        shot.fail(QStringLiteral("SG-3 future seed save failed: %1").arg(error));
    // The library is read again, so the wait and the pump are needed again. From here on rows are
    // looked up by name, since a pointer taken before the refresh may no longer be valid.
    picker.refreshLibrary();
    waitForFilesBehind();
    pumpGameFilm(5);
    if (QTreeWidgetItem* future = sg3FindByName(tree, c.name)) {
        tree->setCurrentItem(future);
        pumpGameFilm(5);
        if (std::llabs(picker.fromMs() - c.fromMs) >= 1000)
            shot.fail(QStringLiteral("SG-3 FUTURE-dated load silently snapped (form %1, scenario %2)")
                          .arg(QString::number(picker.fromMs()), QString::number(c.fromMs)));
        if (picker.contextLine() != QStringLiteral("DRILL · %1").arg(c.name))
            shot.fail(QStringLiteral("SG-3 future-load contextLine wrong: %1").arg(picker.contextLine()));
        // isHidden reports the label's own hidden flag and does not depend on its parents being
        // visible.
        if (honesty->isHidden() || !honesty->text().contains(QLatin1String("FUTURE")))
            shot.fail(QStringLiteral("SG-3 future load shows no honesty label"));
        // The 400-day-old drill needed an earlier minimum date than the form normally allows. Once
        // another drill is loaded the minimum must be back at 365 days before today, counted in
        // the display zone as the form does.
        const QDate earliest = sg3DisplayDate(shot.now).addDays(-365);
        if (date->minimumDate() != earliest)
            shot.fail(QStringLiteral("SG-3 min-date widening is sticky (min %1)").arg(date->minimumDate().toString(Qt::ISODate)));
    } else {
        shot.fail(QStringLiteral("SG-3 future drill missing from the picker"));
    }

    if (QTreeWidgetItem* old = sg3FindByName(tree, b.name)) {
        tree->setCurrentItem(old);
        pumpGameFilm(5);
        // A date set by hand no longer matches the loaded drill, so its name must give way to the
        // plain "SIM DRILL" line. Today is within retention, so the label has to go as well.
        date->setDate(sg3DisplayDate(shot.now));
        pumpGameFilm(1);
        if (picker.contextLine() != QLatin1String("SIM DRILL"))
            shot.fail(QStringLiteral("SG-3 manual edit kept the drill name: %1").arg(picker.contextLine()));
        if (!honesty->isHidden())
            shot.fail(QStringLiteral("SG-3 honesty label shown for an in-retention manual pick"));
        // The same old day, now picked by hand and not loaded from a drill, has to bring the label
        // back with the 365-day limit in its text.
        date->setDate(sg3DisplayDate(b.fromMs));
        pumpGameFilm(1);
        if (honesty->isHidden() || !honesty->text().contains(QLatin1String("365")))
            shot.fail(QStringLiteral("SG-3 manual past-retention pick hides the honesty label"));
    }
}

} // namespace veltrane
