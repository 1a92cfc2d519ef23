#include "selftest/LevelAlertKeyMode.h"

#include "selftest/CheckReporter.h"
#include "selftest/LevelFixtures.h"
#include "shell/LevelAlertKey.h"

namespace veltrane {

int runLevelAlertTest(std::FILE* out)
{
    return runLevelAlertTest([](const QString& key) { return levelIdFromAlertKey(key); }, out);
}

int runLevelAlertTest(const LevelKeyReader& levelIdFromAlertKey, std::FILE* out)
{
    CheckReporter report(QStringLiteral("levelalert"), out);
    const struct {
        const char* label;
        int64_t id;
    } roundTrips[] = {
        {"roundtrip-42", 42},
        {"roundtrip-1", 1},
        {"roundtrip-large-id", 9007199254740993LL},
    };
    for (const auto& c : roundTrips)
        report.check(levelIdFromAlertKey(levelAlertKey(c.id)) == c.id, QString::fromUtf8(c.label));

    const struct {
        const char* label;
        const char* key;
        int64_t expected;
    } keys[] = {
        {"level:777->777", "level:777", 777},
        {"free-text->-1 (never delete a user alert)", "watching VAH break", -1},
        {"empty->-1", "", -1},
        {"no-id->-1", "level:", -1},
        {"id0->-1", "level:0", -1},
        {"neg->-1", "level:-3", -1},
        {"nan->-1", "level:abc", -1},
        {"wrong-prefix->-1", "levels:5", -1},
    };
    for (const auto& c : keys)
        report.check(levelIdFromAlertKey(QString::fromUtf8(c.key)) == c.expected, QString::fromUtf8(c.label));

    const QList<LevelObject> twoLevels{levelWithId(10), levelWithId(20)};
    const QList<LevelObject> none;
    const struct {
        const char* label;
        int64_t id;
        const QList<LevelObject>* levels;
        bool available;
        bool expected;
    } orphans[] = {
        {"existing-level-alert-survives", 10, &twoLevels, true, false},
        {"removed-among-others->retired", 99, &twoLevels, true, true},
        {"empty-store->retires-nothing (false-empty guard)", 99, &none, true, false},
        {"unavailable-store->retires-nothing", 99, &twoLevels, false, false},
        {"unavailable-and-empty->retires-nothing", 99, &none, false, false},
        {"id0->never-orphan", 0, &twoLevels, true, false},
    };
    for (const auto& c : orphans)
        report.check(levelAlertOrphaned(c.id, *c.levels, c.available) == c.expected, QString::fromUtf8(c.label));

    std::fprintf(out, "levelalert: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
