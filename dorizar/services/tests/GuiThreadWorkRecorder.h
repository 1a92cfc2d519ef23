#pragma once

// What the GUI-thread watcher was told while a test ran.

#include "services/GuiThreadWork.h"
#include "services/SettingsBehind.h"

#include <QByteArray>
#include <QFileInfo>
#include <QSettings>

#include <functional>
#include <string>
#include <utility>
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

// Asks a recorder to be told of files opened for reading and folders listed too.
struct ReadsToo {};

// The file calls that reached the C library on the GUI thread, by path.
class FileCallRecorder final : public GuiThreadWatcher {
public:
    FileCallRecorder() { setGuiThreadWatcher(this); }
    explicit FileCallRecorder(ReadsToo) : reads_(true) { setGuiThreadWatcher(this); }
    ~FileCallRecorder() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork, qint64, const char*) override {}
    void fileCallMade(BlockingWork kind, qint64 bytes, const QByteArray& path) override
    {
        calls.push_back({path, kind, bytes});
    }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}

    bool watchesReads() const override { return reads_; }

    int callsOn(const QByteArray& pathPart) const
    {
        int count = 0;
        for (const WorkRecorder::Told& call : calls)
            count += call.caller.contains(pathPart) ? 1 : 0;
        return count;
    }

    std::vector<WorkRecorder::Told> calls;

private:
    bool reads_ = false;
};

// The file calls the GUI thread makes on the settings file while `act` runs and until the
// settings writer has landed every change handed to it.
inline int settingsFileCallsDuring(const std::function<void()>& act)
{
    const QByteArray settingsFile = QFileInfo(QSettings().fileName()).fileName().toUtf8();
    const FileCallRecorder calls;
    act();
    waitForSettingsBehind();
    return calls.callsOn(settingsFile);
}

// The file calls on the GUI thread whose path holds `pathPart`, each with the program's
// functions that made it: "path: kind by caller".
class FileCallerRecorder final : public GuiThreadWatcher {
public:
    explicit FileCallerRecorder(QByteArray pathPart) : pathPart_(std::move(pathPart)) { setGuiThreadWatcher(this); }
    ~FileCallerRecorder() override { setGuiThreadWatcher(nullptr); }
    void blockingWorkDone(BlockingWork, qint64, const char*) override {}
    void fileCallMadeBy(BlockingWork kind, qint64, const QByteArray& path, const CallerFrames& frames) override
    {
        if (path.contains(pathPart_))
            calls.push_back(path + ": " + blockingWorkName(kind) + " by " + fileCallerName(frames));
    }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}

    std::string listed() const
    {
        std::string text;
        for (const QByteArray& call : calls)
            text += call.toStdString() + "\n";
        return text;
    }

    std::vector<QByteArray> calls;

private:
    QByteArray pathPart_;
};

} // namespace veltrane::testing_support
