#pragma once

// Holds the settings writer in a first batch's report until released: what is handed over
// meanwhile waits behind it, still on its way to the file, and is taken whole once the
// writer goes on.

#include "services/SettingsBehind.h"

#include <QSemaphore>
#include <QString>

#include <utility>

namespace veltrane::testing_support {

class HeldSettingsWriter {
public:
    HeldSettingsWriter()
    {
        writeSettingsBehind({{QStringLiteral("hold"), 1}}, [this](bool) {
            entered_.release();
            gate_.acquire();
        });
        entered_.acquire();
    }
    ~HeldSettingsWriter() { release(); }
    HeldSettingsWriter(const HeldSettingsWriter&) = delete;
    HeldSettingsWriter& operator=(const HeldSettingsWriter&) = delete;
    void release()
    {
        if (!std::exchange(released_, true))
            gate_.release();
    }

private:
    QSemaphore entered_;
    QSemaphore gate_;
    bool released_ = false;
};

} // namespace veltrane::testing_support
