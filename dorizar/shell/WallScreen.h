#pragma once

// Monitors and floating windows as the workspace stores them ("shell/floatScreens") and the
// wall layouts store them, and the rules that carry a saved window to a monitor of today.

#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class QScreen;

namespace veltrane {

inline constexpr char kFloatScreensKey[] = "shell/floatScreens";

struct WallScreenRecord {
    QString name;
    QString manufacturer;
    QString model;
    QString serialNumber;
    QRect geometry;
    double devicePixelRatio = 1.0;

    // No identity and no valid rectangle: a record that names no screen.
    bool isEmpty() const
    {
        return name.isEmpty() && manufacturer.isEmpty() && model.isEmpty() && serialNumber.isEmpty()
               && !geometry.isValid();
    }

    QJsonObject toJson() const;
    static WallScreenRecord fromJson(const QJsonObject& object);
};

struct WallFloatRecord {
    QStringList docks;
    QRect geometry;
    WallScreenRecord screen;
    bool visible = true;

    QJsonObject toJson() const;
    static WallFloatRecord fromJson(const QJsonObject& object);
};

// The record of one screen; the defaults for none.
WallScreenRecord screenRecordFor(const QScreen* screen);

// Compact JSON array of the records, and back; text that is not a JSON array gives none.
QString floatRecordsToJson(const QList<WallFloatRecord>& records);
QList<WallFloatRecord> floatRecordsFromJson(const QString& text);

// Index into `screens` of the monitor a saved screen is today, -1 when none.
int findMatchingScreen(const WallScreenRecord& saved, const QList<WallScreenRecord>& screens);

// The rectangle moved and scaled from the old screen to the new one.
QRect remapRectToScreen(const QRect& rect, const QRect& oldScreen, const QRect& newScreen);

} // namespace veltrane
