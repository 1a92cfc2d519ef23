/*
 * Loads study plug-ins from shared libraries and registers them as study types. File work comes
 * first and may run on a pool thread: a library is read once, hashed, checked against the trusted
 * digests where a check applies, and written to a private copy. loadCopiedLibrary then loads that
 * copy, has the plug-in describe itself under the fault guard and registers a factory for it.
 * Digest and copy come from the same bytes in memory, so a file changed on disk in between makes
 * no difference. Failures travel as results carrying an error.
 */
#include "studies/StudyPluginLoader.h"

#include "services/Logger.h"
#include "services/PoolTask.h"
#include "studies/PluginCallGuard.h"
#include "studies/PluginHealth.h"
#include "studies/PluginStudy.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginFolder.h"
#include "studies/StudyRegistry.h"
#include "veltrane_study_sdk.h"
#include "voice/StudyMarketFeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QTemporaryDir>

#include <algorithm>
#include <optional>
#include <utility>
#include <atomic>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

namespace veltrane::studies {

namespace {

// Texts handed over by a plug-in are read up to this many bytes.
constexpr std::size_t kMaxPluginText = 256;
constexpr int32_t kMaxPluginOptions = 64;

const QString kLibraryPattern = QStringLiteral("*.so");
const char* const kDefaultCategory = "Plugin";

// Null becomes empty and longer text is cut at the limit. This copy runs outside the fault guard,
// so the pointer must have passed touchPluginText under it first.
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
    // One folder serves the whole process and is deleted with its copies when the static is
    // destroyed at exit. The outcome is kept too: after a failure each later call returns an empty
    // path.
    static QTemporaryDir folder(QDir::tempPath() + QStringLiteral("/dorizar-studies-XXXXXX"));
    static const bool ownerOnly = folder.isValid()
        && QFile::setPermissions(folder.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return ownerOnly ? folder.path() : QString();
}

QString writePrivateCopy(const QString& originalPath, const QByteArray& bytes, TraderText* error)
{
    const QString folder = privateCopyFolder();
    if (folder.isEmpty()) {
        *error = TraderText::phrased("could not create a private folder for plug-in copies");
        return {};
    }
    // Numbering gives each copy its own path, as in "1-ema.so" and then "2-ema.so". QLibrary
    // shares one loaded library per file name, so a rebuilt plug-in under its old name would get
    // the earlier code. The counter is atomic because copies can be written on several threads.
    static std::atomic<int> sequence{0};
    const QString name = QString::number(++sequence) + QLatin1Char('-') + QFileInfo(originalPath).fileName();
    QFile copy(QDir(folder).filePath(name));
    // flush belongs to the check: QFile buffers writes, so a full disk may show only there.
    if (!copy.open(QIODevice::WriteOnly | QIODevice::NewOnly) || copy.write(bytes) != bytes.size() || !copy.flush()) {
        *error = TraderText::shownAsIs(copy.errorString());
        return {};
    }
    return copy.fileName();
}

LoadedPlugin failedLoad(const QString& path, const TraderText& error)
{
    LoadedPlugin result;
    result.path = path;
    result.error = error.english();
    result.told = error;
    return result;
}

LoadedPlugin untrustedLibrary(const QString& path)
{
    LoadedPlugin result = failedLoad(path, TraderText::phrased("untrusted (not built by you) — blocked"));
    result.untrusted = true;
    return result;
}

// The code is padded to eight hex digits: 11 in describe gives "describe faulted (SEH
// 0x0000000b)".
TraderText pluginFaultText(const char* what, uint32_t code)
{
    return TraderText::phrased(
        "%1 faulted (SEH 0x%2)",
        {TraderText::shownAsIs(QLatin1String(what)),
         TraderText::shownAsIs(QString::number(code, 16).rightJustified(8, QLatin1Char('0')))});
}

// Reads up to kMaxPluginText bytes of a plug-in's text: run under the guard first, so
// a bad pointer faults there and not in the copy that follows.
void touchPluginText(const char* text)
{
    if (text)
        static_cast<void>(::strnlen(text, kMaxPluginText));
}

// Gives null when the library has no such export, so the result has to be tested before it is
// called.
template <typename Fn>
Fn resolvePluginExport(QLibrary& library, const char* name)
{
    return reinterpret_cast<Fn>(library.resolve(name));
}

// The description of a loaded library, or the reason it can't be used.
struct Description {
    PluginStudyParts parts;
    std::string category;
    TraderText error;
};

Description refused(const TraderText& error)
{
    Description description;
    description.error = error;
    return description;
}

InputValue pluginDeclaredValue(const VtInputSpec& spec)
{
    InputValue value;
    // A type past the last known one is read as an integer, which keeps the cast to InputKind in
    // range. The cast relies on both enums numbering their kinds alike.
    const uint32_t type = spec.type > VT_IN_SOURCE ? VT_IN_INT : spec.type;
    value.kind = InputKind(type);
    switch (type) {
    case VT_IN_DOUBLE: value.d = spec.def_d; break;
    case VT_IN_BOOL: value.b = spec.def_i != 0; break;
    case VT_IN_COLOR: value.color = spec.def_color; break;
    case VT_IN_SOURCE: value.source = PriceSource(uint8_t(spec.def_i & 0xff)); break;
    default: value.i = spec.def_i; break;
    }
    return value;
}

// touchInputSpec and convertInputSpec both take their count from here, so no option is copied that
// wasn't probed under the guard.
uint32_t pluginOptionsRead(const VtInputSpec& spec)
{
    if (spec.type != VT_IN_CHOICE || !spec.options)
        return 0;
    return std::min<uint32_t>(spec.option_count, kMaxPluginOptions);
}

void touchInputSpec(const VtInputSpec& spec)
{
    touchPluginText(spec.key);
    touchPluginText(spec.label);
    for (uint32_t i = 0; i < pluginOptionsRead(spec); ++i)
        touchPluginText(spec.options[i]);
}

InputSpec convertInputSpec(const VtInputSpec& spec)
{
    InputSpec input;
    input.key = pluginText(spec.key);
    input.label = pluginText(spec.label);
    input.defaultValue = pluginDeclaredValue(spec);
    input.min = spec.min;
    input.max = spec.max;
    input.step = spec.step;
    for (uint32_t i = 0; i < pluginOptionsRead(spec); ++i)
        input.choices.push_back(pluginText(spec.options[i]));
    return input;
}

// Asks the version, then the description and inputs, each call under the fault guard.
Description describeLibrary(QLibrary& library)
{
    PluginEntryPoints entry;
    entry.abiVersion = resolvePluginExport<VtAbiVersionFn>(library, "veltrane_study_v1_abi_version");
    if (!entry.abiVersion)
        return refused(TraderText::phrased("missing abi_version export"));
    uint32_t code = 0;
    int32_t version = 0;
    if (guardedPluginCall(&code, [&] { version = entry.abiVersion(); }) != 0)
        return refused(pluginFaultText("abi_version", code));
    // Checked before any other export is called, because the structs passed below have the layout
    // of this SDK version.
    if (version != VELTRANE_STUDY_ABI_VERSION) {
        // The second call serves the log line only; if it faults, the version already read is
        // logged.
        int32_t again = version;
        guardedPluginCall(&code, [&] { again = entry.abiVersion(); });
        logFormat(LogLevel::Warn, "study plugin version mismatch: plugin={} host={}", again,
                  VELTRANE_STUDY_ABI_VERSION);
        return refused(TraderText::phrased("This plugin was built for a different app version and can't be loaded."));
    }
    entry.describe = resolvePluginExport<VtDescribeFn>(library, "veltrane_study_v1_describe");
    entry.inputs = resolvePluginExport<VtInputsFn>(library, "veltrane_study_v1_inputs");
    entry.create = resolvePluginExport<VtCreateFn>(library, "veltrane_study_v1_create");
    entry.compute = resolvePluginExport<VtComputeFn>(library, "veltrane_study_v1_compute");
    entry.destroy = resolvePluginExport<VtDestroyFn>(library, "veltrane_study_v1_destroy");
    entry.shutdown = resolvePluginExport<VtShutdownFn>(library, "veltrane_study_v1_shutdown");
    // destroy and shutdown aren't tested, so code that uses parts.entry has to expect null in
    // them.
    if (!entry.describe || !entry.inputs || !entry.create || !entry.compute)
        return refused(TraderText::phrased("missing required export(s)"));

    // Zeroed first, so a text the plug-in leaves unset is null and ends up empty.
    VtStudyDesc desc{};
    desc.size = sizeof(VtStudyDesc);
    // The texts are probed in the same guarded call, so a bad pointer is reported as a describe
    // fault before pluginText copies from it.
    if (guardedPluginCall(&code, [&] {
            entry.describe(&desc);
            touchPluginText(desc.type_id);
            touchPluginText(desc.display_name);
            touchPluginText(desc.category);
        }) != 0)
        return refused(pluginFaultText("describe", code));
    Description description;
    PluginStudyParts& parts = description.parts;
    parts.entry = entry;
    parts.typeId = pluginText(desc.type_id);
    parts.displayName = pluginText(desc.display_name);
    description.category = pluginText(desc.category);
    if (parts.typeId.empty())
        return refused(TraderText::phrased("empty type_id"));
    if (description.category.empty())
        description.category = kDefaultCategory;

    std::vector<VtInputSpec> specs(VT_MAX_INPUTS);
    for (VtInputSpec& spec : specs)
        spec.size = sizeof(VtInputSpec);
    int32_t declared = 0;
    if (guardedPluginCall(&code, [&] {
            // A count of -1 becomes 0 and one above VT_MAX_INPUTS becomes VT_MAX_INPUTS, so both
            // loops stay inside specs.
            declared = std::clamp<int32_t>(entry.inputs(specs.data(), VT_MAX_INPUTS), 0, VT_MAX_INPUTS);
            for (int32_t i = 0; i < declared; ++i)
                touchInputSpec(specs[std::size_t(i)]);
        }) != 0)
        return refused(TraderText::phrased("inputs faulted"));
    for (int32_t i = 0; i < declared; ++i)
        parts.inputSpecs.push_back(convertInputSpec(specs[std::size_t(i)]));
    // Every target other than overlay counts as 1.
    parts.target = desc.target != VT_TARGET_OVERLAY ? 1 : 0;
    return description;
}

// The factory holds its own copy of parts, and with it the shared library and health, so the
// QLibrary object lives at least as long as the registry keeps the factory.
StudyRegistry::Entry registryEntry(const PluginStudyParts& parts, const std::string& category)
{
    return {.id = parts.typeId,
            .title = parts.displayName,
            .category = category,
            .factory = [parts]() { return makePluginStudy(parts); },
            .plugin = true};
}

LoadedPlugin registerLibrary(StudyRegistry& registry, const QString& path, const std::shared_ptr<QLibrary>& library,
                             bool replace)
{
    Description description = describeLibrary(*library);
    if (!description.error.isEmpty())
        return failedLoad(path, description.error);

    PluginStudyParts& parts = description.parts;
    // Library and health go into parts before registryEntry copies it; set later, they would be
    // missing from the factory.
    parts.library = library;
    parts.health = std::make_shared<PluginHealth>(parts.typeId);
    registerPluginHealth(parts.health);
    LoadedPlugin result;
    result.path = path;
    result.typeId = QString::fromStdString(parts.typeId);
    result.displayName = QString::fromStdString(parts.displayName);
    result.registered = registry.registerStudy(registryEntry(parts, description.category), replace);
    result.loaded = result.registered ? 1 : 0;
    // A study that can read books, prints and gamma exists now: start keeping them.
    if (result.registered)
        StudyMarketFeed::instance().setEnabled(true);
    if (!result.registered) {
        result.told = TraderText::phrased("typeId '%1' already registered (built-in wins)",
                                          {TraderText::shownAsIs(result.typeId)});
        result.error = result.told.english();
    }
    return result;
}

LoadedPlugin loadPrivateCopy(StudyRegistry& registry, const QString& path, const QString& copyPath, bool replace)
{
    auto library = std::make_shared<QLibrary>(copyPath);
    // Set before load(), as QLibrary applies its hints while loading.
    library->setLoadHints(QLibrary::PreventUnloadHint);
    if (!library->load())
        return failedLoad(path, TraderText::shownAsIs(library->errorString()));
    LoadedPlugin result = registerLibrary(registry, path, library, replace);
    // The hint keeps the code mapped: instances of an earlier build may still run it.
    if (!result.registered)
        library->unload();
    return result;
}

LoadedPlugin loadLibraryBytes(StudyRegistry& registry, const QString& path, const QByteArray& bytes, bool replace)
{
    TraderText copyError;
    const QString copyPath = writePrivateCopy(path, bytes, &copyError);
    if (copyPath.isEmpty())
        return failedLoad(path, copyError);
    return loadPrivateCopy(registry, path, copyPath, replace);
}

// An empty file and a failed open both leave bytes empty; read tells them apart.
struct PluginLibraryBytes {
    QByteArray bytes;
    bool read = false;
    TraderText error;
};

PluginLibraryBytes readPluginLibrary(const QString& path)
{
    PluginLibraryBytes library;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        library.bytes = file.readAll();
        // readAll can return part of a file when it fails, so the error state decides.
        library.read = file.error() == QFileDevice::NoError;
    }
    if (!library.read)
        library.error = TraderText::shownAsIs(file.errorString());
    return library;
}

// The file work of loading one library, on any thread: read, hashed, checked against
// `trusted` (none: no check) and copied to the private folder.
PluginCopy copyLibrary(const QString& path, const QSet<QString>* trusted)
{
    PluginCopy copy;
    copy.path = path;
    const PluginLibraryBytes library = readPluginLibrary(path);
    if (library.read)
        copy.digest = sha256Hex(library.bytes);
    // With a check in force, an unreadable library has no digest and is reported as untrusted
    // rather than with its read error.
    if (trusted && (copy.digest.isEmpty() || !trusted->contains(copy.digest))) {
        copy.untrusted = true;
        return copy;
    }
    if (!library.read) {
        copy.error = library.error;
        return copy;
    }
    copy.copyPath = writePrivateCopy(path, library.bytes, &copy.error);
    return copy;
}

// The check applies with `requireTrust` and, whatever it says, to a library the user can write.
PluginCopy copyCheckedLibrary(const QString& path, bool requireTrust, const QSet<QString>& trusted)
{
    // Null turns the check off, which happens only for a library the user can't write, taken
    // without requireTrust.
    return copyLibrary(path, requireTrust || userCanWrite(path) ? &trusted : nullptr);
}

QList<PluginCopy> copyCheckedFolder(const QString& folder, bool requireTrust, const QSet<QString>& trusted)
{
    const QDir dir(folder);
    // In a folder the user can write, a library can be replaced even if the file itself is
    // read-only, so all of them are checked.
    const bool checkEvery = requireTrust || userCanWrite(dir.absolutePath());
    QList<PluginCopy> copies;
    // The pattern skips builds still named ".so.pending", and sorting by name makes the load order
    // repeatable.
    for (const QFileInfo& library : dir.entryInfoList({kLibraryPattern}, QDir::Files, QDir::Name))
        copies.append(copyCheckedLibrary(library.absoluteFilePath(), checkEvery, trusted));
    return copies;
}

LoadedPlugin loadCopiedLibrary(StudyRegistry& registry, const PluginCopy& copy, bool replace)
{
    // Tested first, because an untrusted copy has an empty copyPath too and would otherwise be
    // reported as a plain failure without a reason.
    if (copy.untrusted)
        return untrustedLibrary(copy.path);
    if (copy.copyPath.isEmpty())
        return failedLoad(copy.path, copy.error);
    return loadPrivateCopy(registry, copy.path, copy.copyPath, replace);
}

bool sameFolder(const QString& first, const QString& second)
{
    // Canonical paths see through links but are empty for a folder that doesn't exist; then the
    // cleaned absolute paths decide, so "/a/x/../studies" equals "/a/studies".
    const QString firstCanonical = QFileInfo(first).canonicalFilePath();
    if (!firstCanonical.isEmpty() && firstCanonical == QFileInfo(second).canonicalFilePath())
        return true;
    const auto absolute = [](const QString& folder) { return QDir::cleanPath(QFileInfo(folder).absoluteFilePath()); };
    return absolute(first) == absolute(second);
}

} // namespace

// Loads whatever bytes path holds without comparing a digest; loadTrustedStudyDll is the variant
// that checks.
LoadedPlugin loadOneStudyDll(StudyRegistry& registry, const QString& path, bool replace)
{
    const PluginLibraryBytes library = readPluginLibrary(path);
    if (!library.read)
        return failedLoad(path, library.error);
    return loadLibraryBytes(registry, path, library.bytes, replace);
}

LoadedPlugin loadTrustedStudyDll(StudyRegistry& registry, const QString& path, bool replace)
{
    return loadCopiedLibrary(registry, copyCheckedLibrary(path, true, pluginTrustStore().digests()), replace);
}

// The file work runs on the pool; the continuation then records the digest, loads the copy and
// calls done once on whichever path it takes. registry is captured by reference and must outlive
// the task.
void trustAndLoadStudyDllBehind(QObject* receiver, StudyRegistry& registry, const QString& path, bool replace,
                                std::function<void(const LoadedPlugin& loaded, const QString& digest)> done)
{
    // No check: the trust goes to whatever bytes are read, and those are the bytes loaded.
    runOnPool(
        receiver, [path] { return copyLibrary(path, nullptr); },
        [&registry, replace, done = std::move(done)](const PluginCopy& copy) {
            // Nothing is trusted unless the copy exists; the digest may be empty here if the read
            // failed.
            if (copy.copyPath.isEmpty()) {
                done(failedLoad(copy.path, copy.error), copy.digest);
                return;
            }
            PluginTrustStore& trust = pluginTrustStore();
            trust.trustDigest(copy.digest);
            // Asked again in case the store didn't take the digest; the build is then refused
            // instead of loaded.
            if (!trust.contains(copy.digest)) {
                done(untrustedLibrary(copy.path), copy.digest);
                return;
            }
            done(loadPrivateCopy(registry, copy.path, copy.copyPath, replace), copy.digest);
        });
}

QList<LoadedPlugin> loadStudyPlugins(StudyRegistry& registry, const QString& folder, bool requireTrust)
{
    QList<LoadedPlugin> results;
    // The whole folder is checked and copied before the first of its libraries loads.
    for (const PluginCopy& copy : copyCheckedFolder(folder, requireTrust, pluginTrustStore().digests()))
        results.append(loadCopiedLibrary(registry, copy, false));
    return results;
}

QList<QList<PluginCopy>> prepareStudyPluginFolders(const QString& programFolder, const QString& userFolder,
                                                   const QSet<QString>& trusted)
{
    QList<QList<PluginCopy>> folders;
    // When both are the same folder it is listed once, with the stricter check of the user folder.
    if (!sameFolder(programFolder, userFolder))
        folders.append(copyCheckedFolder(programFolder, false, trusted));
    removeStudySessionFolder(userFolder);
    // Has to run before the listing below, so that pending builds are found under their ".so"
    // names; they still need a trusted digest.
    promotePendingStudyBuilds(userFolder);
    folders.append(copyCheckedFolder(userFolder, true, trusted));
    return folders;
}

// Calls report once per folder, also for an empty one, in the order the folders were prepared.
void loadPreparedStudyPlugins(StudyRegistry& registry, const QList<QList<PluginCopy>>& folders,
                              const std::function<void(const QList<LoadedPlugin>&)>& report)
{
    for (const QList<PluginCopy>& folder : folders) {
        QList<LoadedPlugin> results;
        for (const PluginCopy& copy : folder)
            results.append(loadCopiedLibrary(registry, copy, false));
        report(results);
    }
}

void loadStudyPluginFolders(StudyRegistry& registry, const QString& programFolder, const QString& userFolder,
                            const std::function<void(const QList<LoadedPlugin>&)>& report)
{
    loadPreparedStudyPlugins(registry, prepareStudyPluginFolders(programFolder, userFolder, pluginTrustStore().digests()),
                             report);
}

namespace {

// One slot for the whole process, without a lock, so adopting and taking must not run at the same
// time.
std::optional<PreparedStudyPlugins>& preparedAtStart()
{
    static std::optional<PreparedStudyPlugins> prepared;
    return prepared;
}

} // namespace

void prepareStudyPluginsBehind(QObject* receiver, const QString& programFolder,
                               std::function<void(PreparedStudyPlugins)> done)
{
    runOnPool(
        receiver,
        [programFolder] {
            PreparedStudyPlugins prepared;
            prepared.programFolder = programFolder;
            // The folder is made here, on the worker, and trusted.json is then read straight from
            // it, so the task doesn't go through pluginTrustStore().
            prepared.userFolder = madeStudyPluginsDir();
            prepared.trustFile = QDir(prepared.userFolder).filePath(QStringLiteral("trusted.json"));
            prepared.trusted = PluginTrustStore::readDigests(prepared.trustFile);
            prepared.folders = prepareStudyPluginFolders(programFolder, prepared.userFolder, prepared.trusted);
            return prepared;
        },
        std::move(done));
}

void adoptPreparedStudyPlugins(PreparedStudyPlugins prepared)
{
    preparedAtStart() = std::move(prepared);
}

std::optional<PreparedStudyPlugins> takePreparedStudyPlugins()
{
    // Taking empties the slot, so a second call gets nullopt until another set is adopted.
    return std::exchange(preparedAtStart(), std::nullopt);
}

} // namespace veltrane::studies
