/*
 * Builds a study by writing its source on a pool thread and then running an external compiler
 * under a time limit. compile() looks up the SDK and the compiler, startCompiler launches the
 * process, and onProcFinished or onProcError collects its end through releaseProcess. Results
 * leave through finish(), which also clears `busy_`. While that flag is set no second build is
 * accepted, so the stem and the paths kept in members belong to one build at a time.
 */
#include "studies/StudyCompiler.h"

#include "services/PoolTask.h"
#include "services/SaveFileCommit.h"
#include "studies/StudyPluginFolder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <QTimer>

namespace veltrane::studies {

namespace {

constexpr char kSdkHeaderName[] = "veltrane_study_sdk.h";
constexpr char kSessionFolderName[] = "_session";
constexpr char kSourceFolderName[] = "src";
// %1 is the stem and %2 the build counter: the third build, of stem my_sma, is my_sma__h3.so.
constexpr char kBuildLibraryName[] = "%1__h%2.so";
constexpr char kPendingName[] = "%1.so.pending";
constexpr char kEmptyStem[] = "study";
constexpr char kSdkMissingText[] =
    "Study SDK header not found (veltrane_study_sdk.h). Set VELTRANE_SDK_DIR or ship sdk/ next to the app.";
constexpr char kCompilerMissingText[] =
    "The bundled C++ compiler wasn't found. Reinstall the app, or set VELTRANE_STUDY_TOOLCHAIN to an LLVM-MinGW "
    "toolchain folder.";
constexpr char kSourceWriteFailedText[] = "Could not write source to %1";
constexpr char kCompiledOkText[] = "Compiled OK.";
constexpr char kTimedOutText[] = "The compiler ran longer than %1 s and was stopped.";
// Debian ships clang++ (package clang) and g++; the first found in a place wins.
constexpr const char* kCompilerNames[] = {"clang++", "g++"};
constexpr const char* kSdkPlaces[] = {"sdk", "../../sdk", "../../../sdk"};
constexpr const char* kThirdPartyPlaces[] = {"../../third_party", "../../../third_party"};

// The empty test matters because QDir takes an empty path as the working directory, which would
// then be searched for the header.
bool sdkDirHasHeader(const QString& folder)
{
    return !folder.isEmpty() && QFileInfo::exists(QDir(folder).filePath(QLatin1String(kSdkHeaderName)));
}

QString compilerInDir(const QString& folder)
{
    for (const char* name : kCompilerNames) {
        const QString path = QDir(folder).filePath(QLatin1String(name));
        if (QFileInfo(path).isFile())
            return QDir::toNativeSeparators(path);
    }
    return {};
}

QString programFolder()
{
    return QCoreApplication::applicationDirPath();
}

QString compilerInThirdParty()
{
    for (const char* place : kThirdPartyPlaces) {
        const QDir folder(QDir(programFolder()).filePath(QLatin1String(place)));
        if (!folder.exists())
            continue;
        // Toolchain folders are tried in name order, and one without a compiler in its bin folder
        // is passed over.
        for (const QFileInfo& toolchain :
             folder.entryInfoList({QStringLiteral("llvm-mingw*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
            const QString found = compilerInDir(QDir(toolchain.absoluteFilePath()).filePath(QStringLiteral("bin")));
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

QString compilerOnPath()
{
    for (const char* name : kCompilerNames) {
        const QString found = QStandardPaths::findExecutable(QLatin1String(name));
        if (!found.isEmpty())
            return QDir::toNativeSeparators(found);
    }
    return {};
}

struct WrittenSource {
    bool written = false;
    QString error;
};

// Runs on a pool thread: the rewrite goes through a temporary file, so a failed write
// keeps the user's last saved source.
WrittenSource writeStudySource(const QString& sourcePath, const QString& sessionFolder, const QByteArray& utf8)
{
    WrittenSource result;
    // QSaveFile does not create folders, so the source folder has to exist before the open.
    QDir().mkpath(QFileInfo(sourcePath).absolutePath());
    QSaveFile file(sourcePath);
    // A failed open or a short write skips the commit, and QSaveFile then drops its temporary file
    // when it goes out of scope.
    result.written = file.open(QIODevice::WriteOnly) && file.write(utf8) == utf8.size()
        && commitSaveFile(file, "writeStudySource");
    if (!result.written)
        result.error = QString::fromUtf8(kSourceWriteFailedText).arg(sourcePath);
    else
        QDir().mkpath(sessionFolder);
    return result;
}

CompileResult failedBuild(const QString& log)
{
    return {.ok = false, .dllPath = {}, .log = log};
}

} // namespace

// "My SMA-2" becomes "My_SMA_2" and "3 bars" becomes "_3_bars". A character outside the basic
// plane is two units and so gives two underscores.
QString studyFileStem(const QString& name)
{
    QString stem;
    stem.reserve(name.size());
    for (const QChar unit : name)
        stem.append(unit.isLetterOrNumber() ? unit : QLatin1Char('_'));
    if (stem.isEmpty())
        return QString::fromLatin1(kEmptyStem);
    if (stem.front().isDigit())
        stem.prepend(QLatin1Char('_'));
    return stem;
}

QString findStudySdkDir()
{
    QString found;
    const QString fromEnv = qEnvironmentVariable("VELTRANE_SDK_DIR");
    // A variable that points to a folder without the header is passed over, not reported; the
    // places beside the program are tried next.
    if (sdkDirHasHeader(fromEnv)) {
        found = fromEnv;
    } else {
        for (const char* place : kSdkPlaces) {
            const QString candidate = QDir(programFolder()).filePath(QLatin1String(place));
            if (sdkDirHasHeader(candidate)) {
                found = candidate;
                break;
            }
        }
    }
    // The path must be absolute because the compiler runs with the session folder as its working
    // directory. cleanPath also folds the dots: /opt/app/bin/../../sdk becomes /opt/sdk.
    return found.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(found).absoluteFilePath());
}

StudyCompiler::StudyCompiler(QObject* parent) : QObject(parent), timeLimit_(new QTimer(this))
{
    qRegisterMetaType<CompileResult>();
    timeLimit_->setSingleShot(true);
    connect(timeLimit_, &QTimer::timeout, this, &StudyCompiler::onTimeLimit);
}

StudyCompiler::~StudyCompiler()
{
    // The process is a child and goes with this object; cutting its connections before the kill
    // keeps its exit from calling back into an object being destroyed.
    if (process_) {
        disconnect(process_, nullptr, this, nullptr);
        process_->kill();
    }
}

QString StudyCompiler::findCompiler()
{
    if (compilerSearched_)
        return cachedCompiler_;
    // Set before the search, so that a search that finds nothing is remembered too.
    compilerSearched_ = true;
    // Any non-empty value counts, even "0", and makes the search end with no compiler.
    if (!qEnvironmentVariable("VELTRANE_FORCE_NO_TOOLCHAIN").isEmpty())
        return cachedCompiler_;
    const QString toolchain = qEnvironmentVariable("VELTRANE_STUDY_TOOLCHAIN");
    // The order is the named toolchain's bin folder, that folder itself, toolchain/bin beside the
    // program, the third_party folders and last the PATH. Each step runs only while nothing was
    // found, so a named folder without a compiler falls through to the rest.
    if (!toolchain.isEmpty()) {
        cachedCompiler_ = compilerInDir(QDir(toolchain).filePath(QStringLiteral("bin")));
        if (cachedCompiler_.isEmpty())
            cachedCompiler_ = compilerInDir(toolchain);
    }
    if (cachedCompiler_.isEmpty())
        cachedCompiler_ = compilerInDir(QDir(programFolder()).filePath(QStringLiteral("toolchain/bin")));
    if (cachedCompiler_.isEmpty())
        cachedCompiler_ = compilerInThirdParty();
    if (cachedCompiler_.isEmpty())
        cachedCompiler_ = compilerOnPath();
    return cachedCompiler_;
}

void StudyCompiler::forgetCompilerSearch()
{
    cachedCompiler_.clear();
    compilerSearched_ = false;
}

void StudyCompiler::compile(const QString& source, const QString& studyName)
{
    if (busy_)
        return;
    const QString stem = studyFileStem(studyName);
    const QDir studies(studyPluginsDir());
    const QString sdk = findStudySdkDir();
    // This failure and the next emit `finished` before compile() returns, so a caller has to be
    // connected before it calls.
    if (sdk.isEmpty()) {
        finish(failedBuild(QString::fromLatin1(kSdkMissingText)));
        return;
    }
    const QString compiler = findCompiler();
    if (compiler.isEmpty()) {
        finish(failedBuild(QString::fromLatin1(kCompilerMissingText)));
        return;
    }
    // Set before the pool job starts, so a second call is also refused while the source is still
    // being written.
    busy_ = true;
    const QString sourcePath =
        studies.filePath(QStringLiteral("%1/%2/%2.cpp").arg(QLatin1String(kSourceFolderName), stem));
    const QString sessionFolder = studies.filePath(QLatin1String(kSessionFolderName));
    pendingPath_ = studies.filePath(QString::fromLatin1(kPendingName).arg(stem));
    stem_ = stem;
    // The job works on copies of the paths and the text and touches no member from the pool
    // thread.
    runOnPool(
        this, [sourcePath, sessionFolder, utf8 = source.toUtf8()] {
            return writeStudySource(sourcePath, sessionFolder, utf8);
        },
        [this, compiler, sdk, sourcePath, sessionFolder](const WrittenSource& written) {
            if (!written.written) {
                finish(failedBuild(written.error));
                return;
            }
            startCompiler(compiler, sdk, sourcePath, sessionFolder);
        });
}

void StudyCompiler::startCompiler(const QString& compiler, const QString& sdk, const QString& sourcePath,
                                  const QString& sessionFolder)
{
    // The counter only grows, so no build overwrites a library that this object built earlier and
    // that may still be in use.
    ++buildCounter_;
    buildLibraryPath_ =
        QDir(sessionFolder).filePath(QString::fromLatin1(kBuildLibraryName).arg(stem_, QString::number(buildCounter_)));
    timedOut_ = false;
    process_ = new QProcess(this);
    process_->setWorkingDirectory(QDir(sessionFolder).absolutePath());
    // Compilers write their diagnostics to standard error; merging the channels puts them into the
    // log that readAll returns.
    process_->setProcessChannelMode(QProcess::MergedChannels);
    connect(process_, &QProcess::finished, this, [this](int exitCode) { onProcFinished(exitCode); });
    connect(process_, &QProcess::errorOccurred, this, &StudyCompiler::onProcError);
    // The timer starts before the process, so that a start that fails at once still finds it
    // running and stops it in releaseProcess.
    timeLimit_->start(timeLimitMs_);
    process_->start(compiler, {QStringLiteral("-shared"), QStringLiteral("-fPIC"), QStringLiteral("-O2"),
                               QStringLiteral("-std=c++20"), QStringLiteral("-I"), QDir::toNativeSeparators(sdk),
                               QStringLiteral("-o"), QDir::toNativeSeparators(buildLibraryPath_),
                               QDir::toNativeSeparators(sourcePath)});
}

void StudyCompiler::onProcError(QProcess::ProcessError error)
{
    // A program that never started sends no finished of its own.
    if (error != QProcess::FailedToStart || !process_)
        return;
    // Read first, because releaseProcess sets `process_` to null.
    const QString reason = process_->errorString();
    releaseProcess();
    finish(failedBuild(reason));
}

void StudyCompiler::onTimeLimit()
{
    if (!process_)
        return;
    // Only marks and kills. The killed process still reports its end, and onProcFinished builds
    // the result there, so calling finish() here would report the build twice.
    timedOut_ = true;
    process_->kill();
}

QString StudyCompiler::releaseProcess()
{
    timeLimit_->stop();
    if (!process_)
        return {};
    // The output has to be read before the process is let go. deleteLater is needed because this
    // runs inside a signal of that same process, and the null pointer makes a late time limit
    // return early.
    const QString log = QString::fromLocal8Bit(process_->readAll());
    disconnect(process_, nullptr, this, nullptr);
    process_->deleteLater();
    process_ = nullptr;
    return log;
}

void StudyCompiler::onProcFinished(int exitCode)
{
    QString log = releaseProcess();
    // Tested before the exit code, so that a killed build gets the time limit text after whatever
    // the compiler had printed. A limit of 1500 ms reads as 1.5 s.
    if (timedOut_) {
        timedOut_ = false;
        if (!log.isEmpty() && !log.endsWith(QLatin1Char('\n')))
            log += QLatin1Char('\n');
        log += QString::fromLatin1(kTimedOutText).arg(timeLimitMs_ / 1000.0);
        finish(failedBuild(log));
        return;
    }
    // An exit code of 0 is not enough: without the library on disk the build counts as failed.
    if (exitCode != 0 || !QFileInfo::exists(buildLibraryPath_)) {
        finish(failedBuild(log));
        return;
    }
    if (log.trimmed().isEmpty())
        log = QString::fromLatin1(kCompiledOkText);
    const CompileResult result{.ok = true, .dllPath = buildLibraryPath_, .log = log};
    // A failed copy is not reported: this run has the library, the next start keeps the old one.
    runOnPool(
        this, [library = buildLibraryPath_, pending = pendingPath_] {
            // QFile::copy refuses to overwrite, so the pending file of an earlier build has to go
            // first. `busy_` stays set until the copy ends, which keeps a following build of this
            // object from touching the same file.
            QFile::remove(pending);
            return QFile::copy(library, pending);
        },
        [this, result](bool) { finish(result); });
}

void StudyCompiler::finish(const CompileResult& result)
{
    // Cleared before the signal, so a slot connected directly can start the next build from inside
    // it.
    busy_ = false;
    emit finished(result);
}

} // namespace veltrane::studies
