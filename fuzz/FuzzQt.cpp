/*
 * Gives fuzz targets one Qt application object and one scratch folder per process, each made on
 * first use. Both ensure functions stop at an existing instance, so the first one called decides
 * which kind of application the run has. The environment is prepared before construction, because
 * Qt chooses its platform plugin there. Emptying the scratch folder deletes its entries and keeps
 * the folder.
 */
#include "FuzzQt.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <memory>

namespace veltrane::fuzz {

namespace {

// Qt keeps a reference to argc and the argv pointer, so both must live as long as the application
// object.
int argc = 1;
char programName[] = "veltrane-fuzz";
char* argv[] = {programName, nullptr};

void prepareEnvironment()
{
    // A platform already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication::setOrganizationName(QStringLiteral("Veltrane Zorevav"));
    QCoreApplication::setApplicationName(QStringLiteral("Veltrane Dorizar Fuzz"));
}

} // namespace

void ensureCoreApplication()
{
    if (QCoreApplication::instance())
        return;
    prepareEnvironment();
    // Lives until the process ends: libFuzzer leaves by exit().
    new QCoreApplication(argc, argv);
}

void ensureWidgetApplication()
{
    if (QCoreApplication::instance())
        return;
    prepareEnvironment();
    new QApplication(argc, argv);
}

QString scratchFolder()
{
    static const std::unique_ptr<QTemporaryDir> folder = [] {
        // In memory where the machine has it: some targets write a file an input.
        const QDir shared(QStringLiteral("/dev/shm"));
        auto made = shared.exists() ? std::make_unique<QTemporaryDir>(shared.filePath(QStringLiteral("veltrane-fuzz-XXXXXX")))
                                    : std::make_unique<QTemporaryDir>();
        if (!made->isValid())
            qFatal("fuzz: no scratch folder");
        return made;
    }();
    return folder->path();
}

void emptyScratchFolder()
{
    QDir folder(scratchFolder());
    for (const QString& name : folder.entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden)) {
        QFileInfo entry(folder.filePath(name));
        if (entry.isDir())
            QDir(entry.filePath()).removeRecursively();
        else
            folder.remove(name);
    }
}

} // namespace veltrane::fuzz
