// Loads a folder of saved /api/chart bodies into SnapshotStore at start-up, each as
// the volume history of the symbol its file is named after.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

// <app data>/snapshots: the loader's folder lives with the user's data, never in the
// working directory, which anyone launching the program may choose.
QString demoSnapshotFolder();

class DemoDataLoader : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Returns the number of files the store accepted; 0 when the folder is missing.
    int loadSnapshotFiles(const QString& folder);
};

} // namespace veltrane
