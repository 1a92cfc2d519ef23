#pragma once

#include <QString>

class QApplication;

namespace veltrane {

// A chart with the MACD study over 250 seeded one-minute bars, saved to `path`. 0 when
// saved, else 1.
int runMacdShotMode(QApplication* app, const QString& path);

} // namespace veltrane
