#include "studies/StudyPluginLoader.h"

#include "services/Logger.h"
#include "studies/PluginHealth.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginFolder.h"
#include "studies/StudyRegistry.h"
#include "studies/veltrane_study_sdk.h"
#include "voice/StudyMarketFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <atomic>
#include <cstring>
#include <memory>
#include <string>

#include <unistd.h>

namespace veltrane::studies {

namespace {

using AbiVersionFn = int32_t (*)();
using DescribeFn = void (*)(VtStudyDesc*);

// Texts handed over by a plug-in are read up to this many bytes.
constexpr std::size_t kMaxPluginText = 256;
// What a language exception thrown out of a plug-in is reported as.
constexpr uint32_t kLanguageExceptionCode = 0xe06d7363u;

const QString kLibraryPattern = QStringLiteral("*.so");
const char* const kDefaultCategory = "Plugin";

// Stands for a study of a loaded plug-in; keeps its library and health record alive.
class PluginStudy final : public Study {
public:
    PluginStudy(std::shared_ptr<QLibrary> library, std::shared_ptr<PluginHealth> health, std::string typeId,
                std::string displayName, bool ownPane)
        : library_(std::move(library)), health_(std::move(health)), typeId_(std::move(typeId)),
          displayName_(std::move(displayName)), ownPane_(ownPane)
    {
    }
    std::string typeId() const override { return typeId_; }
    std::string displayName() const override { return displayName_; }
    bool ownPane() const override { return ownPane_; }
    // Version 1 of the plug-in interface describes no inputs.
    std::vector<InputSpec> inputs() const override { return {}; }
    void compute(const StudyContext&, uint64_t, StudyOutput& out) override
    {
        out.clear();
        out.ownPane = ownPane_;
    }

private:
    std::shared_ptr<QLibrary> library_;
    std::shared_ptr<PluginHealth> health_;
    std::string typeId_;
    std::string displayName_;
    bool ownPane_;
};

std::string pluginText(const char* text)
{
    return text ? std::string(text, ::strnlen(text, kMaxPluginText)) : std::string();
}

bool userCanWrite(const QString& path)
{
    return ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

// Checked libraries run from copies in a folder only this user can enter, so nobody can
// swap the file between the check and the load.
QString privateCopyFolder()
{
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/dorizar-studies-XXXXXX"));
    static const bool ownerOnly = folder.isValid()
        && QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return ownerOnly ? folder.path() : QString();
}

QString writePrivateCopy(const QString& originalPath, const QByteArray& bytes, QString* error)
{
    const QString folder = privateCopyFolder();
    if (folder.isEmpty()) {
        *error = QStringLiteral("could not create a private folder for plug-in copies");
        return {};
    }
    static std::atomic<int> sequence{0};
    const QString name = QString::number(++sequence) + QLatin1Char('-') + QFileInfo(originalPath).fileName();
    QFile copy(QDir(folder).filePath(name));
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
        *error = copy.errorString();
        return {};
    }
    return copy.fileName();
}

LoadedPlugin failedLoad(const QString& path, const QString& error)
{
    LoadedPlugin result;
    result.path = path;
    result.error = error;
    return result;
}

LoadedPlugin untrustedLibrary(const QString& path)
{
    LoadedPlugin result = failedLoad(path, QStringLiteral("untrusted (not built by you) — blocked"));
    result.untrusted = true;
    return result;
}

// The description of a loaded library, or the reason it can't be used.
struct Description {
    std::string typeId;
    std::string displayName;
    std::string category;
    bool ownPane = false;
    QString error;
};

Description refused(const QString& error)
{
    Description description;
    description.error = error;
    return description;
}

Description describeLibrary(QLibrary& library)
{
    const auto abiVersion = reinterpret_cast<AbiVersionFn>(library.resolve("veltrane_study_v1_abi_version"));
    if (!abiVersion)
        return refused(QStringLiteral("missing abi_version export"));
    if (abiVersion() != VELTRANE_STUDY_ABI_VERSION) {
        logFormat(LogLevel::Warn, "study plugin version mismatch: plugin={} host={}", abiVersion(),
                  VELTRANE_STUDY_ABI_VERSION);
        return refused(QStringLiteral("This plugin was built for a different app version and can't be loaded."));
    }
    const auto describe = reinterpret_cast<DescribeFn>(library.resolve("veltrane_study_v1_describe"));
    if (!describe || !library.resolve("veltrane_study_v1_inputs") || !library.resolve("veltrane_study_v1_create")
        || !library.resolve("veltrane_study_v1_compute"))
        return refused(QStringLiteral("missing required export(s)"));

    VtStudyDesc desc{};
    desc.size = sizeof(VtStudyDesc);
    // Only a language exception can be caught here; a crash inside describe is not contained.
    try {
        describe(&desc);
    } catch (...) {
        return refused(
            QStringLiteral("describe faulted (SEH 0x%1)").arg(kLanguageExceptionCode, 8, 16, QLatin1Char('0')));
    }
    Description description;
    description.typeId = pluginText(desc.type_id);
    description.displayName = pluginText(desc.display_name);
    description.category = pluginText(desc.category);
    description.ownPane = desc.target != VT_TARGET_OVERLAY;
    if (description.typeId.empty())
        description.error = QStringLiteral("empty type_id");
    if (description.category.empty())
        description.category = kDefaultCategory;
    return description;
}

StudyRegistry::Entry registryEntry(const std::shared_ptr<QLibrary>& library, const Description& description,
                                   const std::shared_ptr<PluginHealth>& health)
{
    auto factory = [library, health, typeId = description.typeId, name = description.displayName,
                    ownPane = description.ownPane]() -> std::unique_ptr<Study> {
        return std::make_unique<PluginStudy>(library, health, typeId, name, ownPane);
    };
    return {.id = description.typeId,
            .title = description.displayName,
            .category = description.category,
            .factory = std::move(factory),
            .plugin = true};
}

LoadedPlugin registerLibrary(StudyRegistry& registry, const QString& path, const std::shared_ptr<QLibrary>& library,
                             bool replace)
{
    const Description description = describeLibrary(*library);
    if (!description.error.isEmpty())
        return failedLoad(path, description.error);

    auto health = std::make_shared<PluginHealth>(description.typeId);
    registerPluginHealth(health);
    LoadedPlugin result;
    result.path = path;
    result.typeId = QString::fromStdString(description.typeId);
    result.displayName = QString::fromStdString(description.displayName);
    result.registered = registry.registerStudy(registryEntry(library, description, health), replace);
    result.loaded = result.registered ? 1 : 0;
    // A study that can read books, prints and gamma exists now: start keeping them.
    if (result.registered)
        StudyMarketFeed::instance().setEnabled(true);
    if (!result.registered)
        result.error = QStringLiteral("typeId '%1' already registered (built-in wins)").arg(result.typeId);
    return result;
}

LoadedPlugin loadLibraryBytes(StudyRegistry& registry, const QString& path, const QByteArray& bytes, bool replace)
{
    QString copyError;
    const QString copyPath = writePrivateCopy(path, bytes, &copyError);
    if (copyPath.isEmpty())
        return failedLoad(path, copyError);
    auto library = std::make_shared<QLibrary>(copyPath);
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load())
        return failedLoad(path, library->errorString());
    LoadedPlugin result = registerLibrary(registry, path, library, replace);
    // The hint keeps the code mapped: instances of an earlier build may still run it.
    if (!result.registered)
        library->unload();
    return result;
}

LoadedPlugin loadFolderLibrary(StudyRegistry& registry, const QString& path, bool requireTrust)
{
    QFile file(path);
    const bool opened = file.open(QIODevice::ReadOnly);
    const QByteArray bytes = opened ? file.readAll() : QByteArray();
    const bool read = opened && file.error() == QFileDevice::NoError;
    if (requireTrust || userCanWrite(path)) {
        const QString digest = read ? sha256Hex(bytes) : QString();
        if (digest.isEmpty() || !pluginTrustStore().contains(digest))
            return untrustedLibrary(path);
    }
    if (!read)
        return failedLoad(path, file.errorString());
    return loadLibraryBytes(registry, path, bytes, false);
}

bool sameFolder(const QString& first, const QString& second)
{
    const QString firstCanonical = QFileInfo(first).canonicalFilePath();
    if (!firstCanonical.isEmpty() && firstCanonical == QFileInfo(second).canonicalFilePath())
        return true;
    const auto absolute = [](const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); };
    return absolute(first) == absolute(second);
}

} // namespace

QList<LoadedPlugin> loadStudyPlugins(StudyRegistry& registry, const QString& folder, bool requireTrust)
{
    const QDir dir(folder);
    const bool checkEvery = requireTrust || userCanWrite(dir.absolutePath());
    QList<LoadedPlugin> results;
    for (const QFileInfo& library : dir.entryInfoList({kLibraryPattern}, QDir::Files, QDir::Name))
        results.append(loadFolderLibrary(registry, library.absoluteFilePath(), checkEvery));
    return results;
}

void loadStudyPluginFolders(StudyRegistry& registry, const QString& programFolder, const QString& userFolder,
                            const std::function<void(const QList<LoadedPlugin>&)>& report)
{
    if (!sameFolder(programFolder, userFolder))
        report(loadStudyPlugins(registry, programFolder, false));
    removeStudySessionFolder(userFolder);
    promotePendingStudyBuilds(userFolder);
    report(loadStudyPlugins(registry, userFolder, true));
}

} // namespace veltrane::studies
