#pragma once

// Builds the source of one study into a plug-in library with the installed C++ compiler,
// in the user's studies folder: the source under "src/<stem>/", every build of this run in
// "_session" under a name of its own, and a copy of the last good build left as
// "<stem>.so.pending" for the next start.

#include <QMetaType>
#include <QObject>
#include <QProcess>
#include <QString>

class QTimer;

namespace veltrane::studies {

struct CompileResult {
    bool ok = false;
    // The build library in "_session" on success; empty otherwise.
    QString dllPath;
    // The compiler's merged output, or the reason no compiler ran.
    QString log;
};

// The file-name stem of a study name: letters and digits kept, every other UTF-16 unit
// "_"; "study" when nothing is left; a leading digit gets "_" in front.
QString studyFileStem(const QString& name);

// The absolute folder holding veltrane_study_sdk.h: VELTRANE_SDK_DIR, else "sdk",
// "../../sdk" or "../../../sdk" beside the program; empty when none has it.
QString findStudySdkDir();

class StudyCompiler : public QObject {
    Q_OBJECT
public:
    // How long one build may run before the compiler is killed.
    static constexpr int kDefaultTimeLimitMs = 120'000;

    explicit StudyCompiler(QObject* parent = nullptr);
    ~StudyCompiler() override;

    // Starts one build; ignored while one runs. Every accepted build ends in one `finished`.
    void compile(const QString& source, const QString& studyName);
    // The compiler's native path, or empty; searched once per object until forgotten.
    QString findCompiler();
    // The next findCompiler searches again.
    void forgetCompilerSearch();

    bool busy() const { return busy_; }
    int buildCounter() const { return buildCounter_; }
    const QString& pendingPath() const { return pendingPath_; }
    void setTimeLimitMs(int ms) { timeLimitMs_ = ms; }

signals:
    void finished(const veltrane::studies::CompileResult& result);

public slots:
    void onProcFinished(int exitCode);

private:
    void startCompiler(const QString& compiler, const QString& sdk, const QString& sourcePath,
                       const QString& sessionFolder);
    void onProcError(QProcess::ProcessError error);
    void onTimeLimit();
    // Releases the process and the time limit; the merged output it wrote.
    QString releaseProcess();
    void finish(const CompileResult& result);

    QProcess* process_ = nullptr;
    QTimer* timeLimit_ = nullptr;
    bool busy_ = false;
    bool timedOut_ = false;
    QString cachedCompiler_;
    bool compilerSearched_ = false;
    int buildCounter_ = 0;
    QString stem_;
    QString buildLibraryPath_;
    QString pendingPath_;
    int timeLimitMs_ = kDefaultTimeLimitMs;
};

} // namespace veltrane::studies

Q_DECLARE_METATYPE(veltrane::studies::CompileResult)
