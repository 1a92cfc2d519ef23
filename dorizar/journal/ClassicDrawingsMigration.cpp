/*
 * Carries price levels from the old drawings in the settings over to LevelsStore as plain levels.
 * classicValues reads one JSON value per symbol, parseClassicDrawings picks out the levels and
 * counts the drawings that cannot move, and movedLevel builds the new object. The asynchronous
 * form gathers all levels and hands them to the store in one call; the other compares and saves
 * them one by one. Both do nothing once the migrated flag is set, and the old values are left in
 * the settings.
 */
#include "journal/ClassicDrawingsMigration.h"

#include "journal/LevelsStore.h"
#include "services/SettingsBehind.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>

#include <cmath>

namespace veltrane {

namespace {

constexpr const char* kBarAnchoredKeys[] = {"trendlines", "fibs",     "rects", "avwaps", "pitchforks",
                                            "channels",   "gann",     "rr",    "vpvrs"};
// An absolute tolerance that absorbs rounding: 0.1 + 0.2 and 0.3 count as one price, 100.00 and
// 100.25 do not.
constexpr double kSamePrice = 1e-9;

// The parser reads anything that is not a number as 0, so the test for a positive price drops
// those entries too.
bool usableClassicPrice(double price)
{
    return std::isfinite(price) && price > 0;
}

bool hasPlainLevelAt(const QList<LevelObject>& levels, double price)
{
    for (const LevelObject& level : levels) {
        // A level of another kind at the same price does not count as a duplicate.
        if (level.kind == LevelObject::kPlainLevel && std::abs(level.price1 - price) <= kSamePrice)
            return true;
    }
    return false;
}

} // namespace

QList<ClassicLevel> parseClassicDrawings(const QByteArray& value, int32_t* notMovable)
{
    if (notMovable)
        *notMovable = 0;
    const QJsonObject root = QJsonDocument::fromJson(value).object();
    QList<ClassicLevel> levels;
    for (const QJsonValue& element : root.value(QLatin1String("hlevels")).toArray()) {
        const double price = element.toDouble(0);
        if (usableClassicPrice(price))
            levels.append(ClassicLevel{price, QString()});
    }
    for (const QJsonValue& element : root.value(QLatin1String("annotated")).toArray()) {
        const QJsonObject annotated = element.toObject();
        const double price = annotated.value(QLatin1String("price")).toDouble(0);
        if (usableClassicPrice(price))
            levels.append(ClassicLevel{price, annotated.value(QLatin1String("label")).toString().trimmed()});
    }
    if (notMovable) {
        // Counts array entries without looking into them. The caller may pass null when it does
        // not need the number.
        for (const char* key : kBarAnchoredKeys)
            *notMovable += int32_t(root.value(QLatin1String(key)).toArray().size());
    }
    return levels;
}

namespace {

// An old level as it moves: a plain level, unarmed, its label as its note.
LevelObject movedLevel(const QString& symbol, const ClassicLevel& old)
{
    LevelObject level;
    level.symbol = symbol;
    level.kind = LevelObject::kPlainLevel;
    level.price1 = old.price;
    level.note = old.label;
    level.alert_armed = false;
    return level;
}

QList<QPair<QString, QByteArray>> classicValues(SettingsBatch& settings)
{
    QList<QPair<QString, QByteArray>> values;
    settings.beginGroup(QLatin1String(kClassicDrawingsGroup));
    for (const QString& key : settings.childKeys())
        values.append({key, settings.value(key).toByteArray()});
    // Closed before returning, because migrateClassicDrawings goes on to use the same settings
    // object for the migrated flag, which lies under its own key.
    settings.endGroup();
    return values;
}

} // namespace

void migrateClassicDrawingsAsync(LevelsStore& store, QObject* receiver,
                                 std::function<void(const ClassicMigrationResult&)> done)
{
    if (settingValue(QLatin1String(kClassicDrawingsMigratedKey), false).toBool()) {
        // Here done runs before this function returns, so the caller must be ready for it at the
        // time of the call.
        done(ClassicMigrationResult{});
        return;
    }
    SettingsBatch settings;
    ClassicMigrationResult counted;
    QList<LevelObject> wanted;
    for (const auto& [key, value] : classicValues(settings)) {
        const QString symbol = key.trimmed();
        if (symbol.isEmpty() || value.isEmpty())
            continue;
        // Counts non-empty values, even one that yields no level. Two keys differing only in outer
        // spaces count twice.
        ++counted.symbols;
        int32_t barAnchored = 0;
        for (const ClassicLevel& old : parseClassicDrawings(value, &barAnchored))
            wanted.append(movedLevel(symbol, old));
        counted.notMovable += barAnchored;
    }
    // The store is asked even when wanted is empty, since the flag is written only from its
    // answer. The totals are copied into the callback, as the locals are gone by then.
    store.addPlainLevelsAsync(receiver, wanted,
                              [counted, done = std::move(done)](const std::optional<PlainLevelsAdded>& added) {
                                  ClassicMigrationResult result = counted;
                                  // Without a result the flag stays unset and ran is not set here,
                                  // so a later call goes through the old drawings again.
                                  if (added) {
                                      result.moved = int32_t(added->levels.size());
                                      result.alreadyThere = added->alreadyThere;
                                      result.ran = true;
                                      writeSettingBehind(QLatin1String(kClassicDrawingsMigratedKey), true);
                                  }
                                  done(result);
                              });
}

ClassicMigrationResult migrateClassicDrawings(SettingsBatch& settings, LevelsStore& store)
{
    ClassicMigrationResult result;
    if (settings.value(QLatin1String(kClassicDrawingsMigratedKey), false).toBool())
        return result;
    const QList<QPair<QString, QByteArray>> values = classicValues(settings);

    for (const auto& [key, value] : std::as_const(values)) {
        const QString symbol = key.trimmed();
        if (symbol.isEmpty() || value.isEmpty())
            continue;
        ++result.symbols;
        int32_t barAnchored = 0;
        const QList<ClassicLevel> classic = parseClassicDrawings(value, &barAnchored);
        result.notMovable += barAnchored;
        if (classic.isEmpty())
            continue;
        QList<LevelObject> stored = store.forSymbol(symbol);
        for (const ClassicLevel& old : classic) {
            if (hasPlainLevelAt(stored, old.price)) {
                ++result.alreadyThere;
                continue;
            }
            LevelObject level = movedLevel(symbol, old);
            level.id = store.upsert(level);
            if (level.id <= 0)
                continue;
            // Keeps the comparison list current: if 100 is in both hlevels and annotated, the
            // first is saved and the second is counted as already there.
            stored.append(level);
            ++result.moved;
        }
    }
    settings.setValue(QLatin1String(kClassicDrawingsMigratedKey), true);
    result.ran = true;
    return result;
}

} // namespace veltrane
