#pragma once

// What the GUI-thread watcher was told while a test ran.

#include "services/GuiThreadWork.h"

#include <QByteArray>

#include <vector>

namespace veltrane::testing_support {

class WorkRecorder final : public GuiThreadWatcher {
public:
    struct Told {
        QByteArray caller;
        BlockingWork kind;
        qint64 bytes;
    };

    WorkRecorder() { setGuiThreadWatcher(this); }
    ~WorkRecorder() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork kind, qint64 bytes, const char* caller) override
    {
        told.push_back({caller, kind, bytes});
    }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}

    std::vector<Told> told;
};

} // namespace veltrane::testing_support
