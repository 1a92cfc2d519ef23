// Drill scenarios: named replay windows kept as one JSON file each in the library folder.
// The store keeps no state; every call reads or writes the folder afresh.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>

namespace veltrane {

struct DrillScenario {
    QString id;  // file stem; never stored inside the file
    QString name;
    QString symbol;
    int64_t fromMs = 0;
    int64_t toMs = 0;
    QString note;
    int64_t createdMs = 0;
    QStringList tags;

    bool isValid() const { return !symbol.trimmed().isEmpty() && fromMs > 0 && fromMs < toMs; }
};

inline constexpr qint64 kDrillImportMaxBytes = 1048576;

QString drillScenariosDir();
QString drillScenarioPath(const QString& id);
QString drillScenarioSlug(const QString& name, int64_t createdMs);
// A non-finite, negative or over-large value reads as 0.
int64_t readEpochMs(double value);

QByteArray drillScenarioToJson(const DrillScenario& scenario);
bool drillScenarioFromJson(const QByteArray& bytes, DrillScenario* out, QString* error = nullptr);

QVector<DrillScenario> listDrillScenarios();
bool saveDrillScenario(DrillScenario* scenario, QString* error = nullptr);
bool loadDrillScenario(const QString& id, DrillScenario* out, QString* error = nullptr);
bool renameDrillScenario(const QString& id, const QString& newName, QString* error = nullptr);
bool deleteDrillScenario(const QString& id, QString* error = nullptr);
bool importDrillScenario(const QString& path, DrillScenario* out, QString* error = nullptr);
bool exportDrillScenario(const QString& id, const QString& destination, QString* error = nullptr);
// An error of the functions above (worded in English, as the file work on a worker gives it)
// in the language shown; GUI thread only.
QString shownDrillError(const QString& error);

}  // namespace veltrane
