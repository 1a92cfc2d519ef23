// What the fuzz targets of Qt code share: the application object and scratch folder a
// target makes once, on its first input (libFuzzer owns main).
#pragma once

#include "FuzzTarget.h"

#include <QByteArray>
#include <QString>

namespace veltrane::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// A QCoreApplication, or a QApplication on the offscreen platform, for the whole run; the
// standard folders point at Qt's test locations, so nothing of a real profile is touched.
void ensureCoreApplication();
void ensureWidgetApplication();

// A private folder, removed when the run ends; emptied, so that one input's files never
// meet the next input.
QString scratchFolder();
void emptyScratchFolder();

} // namespace veltrane::fuzz
