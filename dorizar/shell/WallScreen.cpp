/*
 * Turns live screens and floating windows into plain records, stores these as JSON, and works out
 * where a saved window belongs on the monitors of today. A QScreen is copied into a record, so
 * later steps need no live screen object. Reading is lenient: missing or mistyped fields become
 * defaults instead of errors. Matching yields only an index and remapping only does arithmetic;
 * neither calls the other, so a caller has to deal with -1 before it picks a target rectangle. No
 * state is kept between calls.
 */
#include "shell/WallScreen.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr int kMinRemappedWidth = 120;
constexpr int kMinRemappedHeight = 90;

QJsonArray rectToJson(const QRect& rect)
{
    return QJsonArray{rect.x(), rect.y(), rect.width(), rect.height()};
}

// Anything but a four-element array gives a null QRect, whose isValid() is false; the geometry
// rules in findMatchingScreen rely on that to skip unreadable rectangles. An element that is not a
// whole number reads as 0.
QRect rectFromJson(const QJsonValue& value)
{
    const QJsonArray array = value.toArray();
    if (!value.isArray() || array.size() != 4)
        return {};
    return QRect(array[0].toInt(), array[1].toInt(), array[2].toInt(), array[3].toInt());
}

bool sameRatio(double a, double b)
{
    return std::abs(a - b) * 1e12 <= std::min(std::abs(a), std::abs(b));
}

// Index of the only screen that `matches`, -1 when none or several.
template <typename Match>
int onlyMatch(const QList<WallScreenRecord>& screens, Match matches)
{
    int found = -1;
    for (int i = 0; i < screens.size(); ++i) {
        if (!matches(screens[i]))
            continue;
        // A second match makes the answer ambiguous, so the caller falls through to its next rule
        // instead of guessing.
        if (found >= 0)
            return -1;
        found = i;
    }
    return found;
}

// Takes the earliest match in list order, so duplicates are settled by the order of `screens`.
template <typename Match>
int firstMatch(const QList<WallScreenRecord>& screens, Match matches)
{
    const auto it = std::find_if(screens.cbegin(), screens.cend(), matches);
    return it == screens.cend() ? -1 : int(it - screens.cbegin());
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3, so offsets left of or above a screen
// round like those inside it.
int nearest(double value)
{
    return int(std::lround(value));
}

} // namespace

QJsonObject WallScreenRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("name"), name},
        {QStringLiteral("manufacturer"), manufacturer},
        {QStringLiteral("model"), model},
        {QStringLiteral("serialNumber"), serialNumber},
        {QStringLiteral("geometry"), rectToJson(geometry)},
        {QStringLiteral("devicePixelRatio"), devicePixelRatio},
    };
}

WallScreenRecord WallScreenRecord::fromJson(const QJsonObject& object)
{
    WallScreenRecord record;
    record.name = object.value(QStringLiteral("name")).toString();
    record.manufacturer = object.value(QStringLiteral("manufacturer")).toString();
    record.model = object.value(QStringLiteral("model")).toString();
    record.serialNumber = object.value(QStringLiteral("serialNumber")).toString();
    record.geometry = rectFromJson(object.value(QStringLiteral("geometry")));
    record.devicePixelRatio = object.value(QStringLiteral("devicePixelRatio")).toDouble(1.0);
    return record;
}

QJsonObject WallFloatRecord::toJson() const
{
    return QJsonObject{
        {QStringLiteral("docks"), QJsonArray::fromStringList(docks)},
        {QStringLiteral("geometry"), rectToJson(geometry)},
        {QStringLiteral("screen"), screen.toJson()},
        {QStringLiteral("visible"), visible},
    };
}

WallFloatRecord WallFloatRecord::fromJson(const QJsonObject& object)
{
    WallFloatRecord record;
    for (const QJsonValue& dock : object.value(QStringLiteral("docks")).toArray()) {
        const QString name = dock.toString();
        // Blank or non-string entries are dropped, so `docks` can end up empty even when the
        // stored array was not.
        if (!name.isEmpty())
            record.docks.append(name);
    }
    record.geometry = rectFromJson(object.value(QStringLiteral("geometry")));
    record.screen = WallScreenRecord::fromJson(object.value(QStringLiteral("screen")).toObject());
    record.visible = object.value(QStringLiteral("visible")).toBool(true);
    return record;
}

WallScreenRecord screenRecordFor(const QScreen* screen)
{
    if (!screen)
        return {};
    // Positional initialisation: the order must follow the member order of WallScreenRecord. The
    // first four are all strings, so a swap would still compile.
    return {screen->name(),         screen->manufacturer(), screen->model(), screen->serialNumber(),
            screen->geometry(),     screen->devicePixelRatio()};
}

QString floatRecordsToJson(const QList<WallFloatRecord>& records)
{
    QJsonArray array;
    for (const WallFloatRecord& record : records)
        array.append(record.toJson());
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QList<WallFloatRecord> floatRecordsFromJson(const QString& text)
{
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8());
    QList<WallFloatRecord> records;
    if (!document.isArray())
        return records;
    for (const QJsonValue& element : document.array()) {
        if (element.isObject())
            records.append(WallFloatRecord::fromJson(element.toObject()));
    }
    return records;
}

// Hardware identity first, so a platform that renumbers its displays still finds them;
// the size-and-scale rule lets a window of a retired monitor land on its one replacement.
// A blank name or an invalid geometry identifies nothing.
int findMatchingScreen(const WallScreenRecord& saved, const QList<WallScreenRecord>& screens)
{
    // The model is compared too, so the same serial number on a different model does not count as
    // the same monitor.
    if (!saved.serialNumber.isEmpty()) {
        const int index = firstMatch(screens, [&](const WallScreenRecord& s) {
            return s.serialNumber == saved.serialNumber && s.model == saved.model;
        });
        if (index >= 0)
            return index;
    }
    // Two identical monitors both match here, which onlyMatch reports as -1; the choice then
    // passes to the exact geometry below.
    if (!saved.model.isEmpty()) {
        const int index = onlyMatch(screens, [&](const WallScreenRecord& s) {
            return s.model == saved.model && s.manufacturer == saved.manufacturer;
        });
        if (index >= 0)
            return index;
    }
    // Compares position as well as size, which tells apart equal monitors standing side by side.
    if (saved.geometry.isValid()) {
        const int index = firstMatch(screens, [&](const WallScreenRecord& s) { return s.geometry == saved.geometry; });
        if (index >= 0)
            return index;
    }
    if (!saved.name.isEmpty()) {
        const int index = firstMatch(screens, [&](const WallScreenRecord& s) { return s.name == saved.name; });
        if (index >= 0)
            return index;
    }
    // Last resort, ignoring position. It must be unique: with two 1920x1080 screens at scale 1.0
    // the result is -1, not the first of them.
    if (saved.geometry.isValid()) {
        return onlyMatch(screens, [&](const WallScreenRecord& s) {
            return s.geometry.size() == saved.geometry.size() && sameRatio(s.devicePixelRatio, saved.devicePixelRatio);
        });
    }
    return -1;
}

QRect remapRectToScreen(const QRect& rect, const QRect& oldScreen, const QRect& newScreen)
{
    // An empty old screen would mean dividing by zero, and an empty new one offers no area to map
    // to. These early returns also leave the size untouched, so the minimums below apply only to a
    // real remap.
    if (oldScreen.isEmpty() || newScreen.isEmpty() || oldScreen == newScreen)
        return rect;
    const double sx = double(newScreen.width()) / oldScreen.width();
    const double sy = double(newScreen.height()) / oldScreen.height();
    // Offsets are scaled relative to the old screen's corner, then added to the new one's. From
    // 1920x1080 at (0,0) to 2560x1440 at (1920,0), a 300x60 window at (960,540) lands at
    // (3200,720), 400 wide; its height of 80 is raised to 90.
    return QRect(newScreen.x() + nearest(sx * (rect.x() - oldScreen.x())),
                 newScreen.y() + nearest(sy * (rect.y() - oldScreen.y())),
                 std::max(kMinRemappedWidth, nearest(sx * rect.width())),
                 std::max(kMinRemappedHeight, nearest(sy * rect.height())));
}

} // namespace veltrane
