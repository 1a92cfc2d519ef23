/*
 * Saves named window arrangements to the settings and brings them back. Each layout is stored
 * under a slug made from its name, with JSON meta beside the raw dock state and main window
 * geometry; names live in the meta, so a lookup by name reads the metas in turn. Capture collects
 * the pieces through hooks, writes them and registers a command. Applying reads them back, checks
 * them, reopens panels, restores the docks and then places the floating windows. The manager keeps
 * no list of layouts: they are read from the settings whenever they are needed.
 */
#include "shell/WallLayoutManager.h"

#include "services/SettingsBehind.h"

#include "services/Logger.h"
#include "shell/CommandRegistry.h"
#include "shell/DockStateRepair.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QScreen>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr char kWallMetaKey[] = "meta";
constexpr char kWallDockStateKey[] = "dockState";
constexpr char kWallMainGeometryKey[] = "mainGeometry";
constexpr char kWallReasonUnknown[] = "unknown layout";
constexpr char kWallReasonStartup[] = "startup in progress";
// Holds a dash outside Latin-1, so it must be converted with QString::fromUtf8, unlike its
// neighbours.
constexpr char kWallReasonEmptyState[] = "stored dock state is empty (incomplete capture — re-capture this layout)";
constexpr char kWallReasonRestoreFailed[] = "dock state restore failed";
constexpr char kWallCommandTitle[] = "Workspace: Wall Layout - %1";

std::string wallStd(const QString& text)
{
    return text.toStdString();
}

QList<WallScreenRecord> platformScreenRecords()
{
    QList<WallScreenRecord> records;
    for (const QScreen* screen : QGuiApplication::screens())
        records.append(screenRecordFor(screen));
    return records;
}

} // namespace

// Keeps ASCII letters and digits in lower case and turns each run of anything else into one
// hyphen, with none at the ends. "Desk #2 (Home)" becomes "desk-2-home", and a name with nothing
// usable becomes "layout". Different names can share a slug; allocateSlug resolves that.
QString wallLayoutSlug(const QString& name)
{
    const QString lowered = name.trimmed().toLower();
    QString slug;
    bool pendingHyphen = false;
    for (const QChar ch : lowered) {
        if (ch.unicode() < 128 && ch.isLetterOrNumber()) {
            if (pendingHyphen && !slug.isEmpty())
                slug.append(QLatin1Char('-'));
            pendingHyphen = false;
            slug.append(ch);
        } else {
            pendingHyphen = true;
        }
    }
    return slug.isEmpty() ? QStringLiteral("layout") : slug;
}

// savedAtMs travels as a double, as JSON numbers do here; present-day millisecond times are far
// below 2^53 and stay exact. Extra panels and main screen are left out when empty, while floats is
// written even as an empty array.
QJsonObject wallLayoutMetaToJson(const WallLayoutMeta& meta)
{
    QJsonObject object{
        {QStringLiteral("version"), meta.version},
        {QStringLiteral("name"), meta.name},
        {QStringLiteral("savedAtMs"), double(meta.savedAtMs)},
        {QStringLiteral("panelKeys"), QJsonArray::fromStringList(meta.panelKeys)},
    };
    if (!meta.extraPanels.isEmpty())
        object.insert(QStringLiteral("extraPanels"), meta.extraPanels);
    if (!meta.mainScreen.isEmpty())
        object.insert(QStringLiteral("mainScreen"), meta.mainScreen.toJson());
    QJsonArray floats;
    for (const WallFloatRecord& record : meta.floats)
        floats.append(record.toJson());
    object.insert(QStringLiteral("floats"), floats);
    return object;
}

// Checks version and name before touching *meta, so a refused object leaves it unchanged. A bad
// time becomes 0 and empty panel keys are dropped, neither being a reason to refuse. error may be
// null, meta may not.
bool wallLayoutMetaFromJson(const QJsonObject& object, WallLayoutMeta* meta, QString* error)
{
    const QJsonValue version = object.value(QStringLiteral("version"));
    const double versionNumber = version.toDouble(0.0);
    // A fraction or a non-positive number is no schema version.
    if (!version.isDouble() || !std::isfinite(versionNumber) || versionNumber != std::floor(versionNumber)
        || versionNumber < 1.0 || versionNumber > 1e9) {
        if (error)
            *error = QStringLiteral("missing or invalid schema version");
        return false;
    }
    const QString name = object.value(QStringLiteral("name")).toString();
    if (name.isEmpty()) {
        if (error)
            *error = QStringLiteral("missing layout name");
        return false;
    }
    meta->version = int(versionNumber);
    meta->name = name;
    const double savedAt = object.value(QStringLiteral("savedAtMs")).toDouble(0.0);
    // The bound lies just under 2^53, up to which a double holds each whole number, and it keeps
    // the conversion to qint64 in range; NaN also ends as 0.
    meta->savedAtMs = std::isfinite(savedAt) && std::abs(savedAt) < 9e15 ? qint64(savedAt) : 0;
    meta->panelKeys.clear();
    for (const QJsonValue& key : object.value(QStringLiteral("panelKeys")).toArray()) {
        if (!key.toString().isEmpty())
            meta->panelKeys.append(key.toString());
    }
    meta->extraPanels = object.value(QStringLiteral("extraPanels")).toString();
    meta->mainScreen = WallScreenRecord::fromJson(object.value(QStringLiteral("mainScreen")).toObject());
    meta->floats.clear();
    for (const QJsonValue& value : object.value(QStringLiteral("floats")).toArray())
        meta->floats.append(WallFloatRecord::fromJson(value.toObject()));
    return true;
}

// Gives the stored layouts their commands at startup. Reading the meta is enough here; an entry
// whose meta cannot be read gets no command and stays in the settings.
WallLayoutManager::WallLayoutManager(WallLayoutHooks hooks, QObject* parent)
    : QObject(parent), hooks_(std::move(hooks))
{
    for (const QString& slug : slugs()) {
        if (const std::optional<StoredWallLayout> layout = readLayout(slug, nullptr, false))
            registerCommandFor(layout->meta.name, slug);
    }
}

WallLayoutManager::~WallLayoutManager() = default;

// Falls back to a default SettingsBatch when the hook is missing or returns null, so callers need
// no null check.
std::unique_ptr<SettingsBatch> WallLayoutManager::settingsStore() const
{
    if (hooks_.makeSettings) {
        if (std::unique_ptr<SettingsBatch> store = hooks_.makeSettings())
            return store;
    }
    return std::make_unique<SettingsBatch>();
}

QStringList WallLayoutManager::slugs() const
{
    if (!ownStore())
        return settingChildGroups(QLatin1String(kWallLayoutsGroup));
    const std::unique_ptr<SettingsBatch> store = settingsStore();
    store->beginGroup(QLatin1String(kWallLayoutsGroup));
    const QStringList groups = store->childGroups();
    store->endGroup();
    return groups;
}

// Meta and bytes come from the shared settings functions or from a SettingsBatch, depending on
// ownStore(). An absent dock state is not an error here; applyBySlug tests for it. With withBytes
// false the two byte arrays stay empty, so such a result must not go to writeLayout, which would
// store them empty.
std::optional<StoredWallLayout> WallLayoutManager::readLayout(const QString& slug, QString* error,
                                                               bool withBytes) const
{
    const auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return std::optional<StoredWallLayout>();
    };
    if (slug.isEmpty())
        return fail(QStringLiteral("empty slug"));
    StoredWallLayout layout;
    QString metaText;
    if (!ownStore()) {
        const QString group = QLatin1String(kWallLayoutsGroup) + u'/' + slug + u'/';
        metaText = settingValue(group + QLatin1String(kWallMetaKey)).toString();
        if (withBytes) {
            layout.dockState = settingValue(group + QLatin1String(kWallDockStateKey)).toByteArray();
            layout.mainGeometry = settingValue(group + QLatin1String(kWallMainGeometryKey)).toByteArray();
        }
    } else {
        const std::unique_ptr<SettingsBatch> store = settingsStore();
        store->beginGroup(QLatin1String(kWallLayoutsGroup));
        store->beginGroup(slug);
        metaText = store->value(QLatin1String(kWallMetaKey)).toString();
        if (withBytes) {
            layout.dockState = store->value(QLatin1String(kWallDockStateKey)).toByteArray();
            layout.mainGeometry = store->value(QLatin1String(kWallMainGeometryKey)).toByteArray();
        }
        store->endGroup();
        store->endGroup();
    }
    if (metaText.isEmpty())
        return fail(QStringLiteral("no stored meta"));
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(metaText.toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("unparseable meta"));
    QString why;
    if (!wallLayoutMetaFromJson(document.object(), &layout.meta, &why))
        return fail(why);
    return layout;
}

// Compares names exactly, letter case included, and returns the first match, or an empty string.
QString WallLayoutManager::slugForName(const QString& name) const
{
    for (const QString& slug : slugs()) {
        const std::optional<StoredWallLayout> layout = readLayout(slug, nullptr, false);
        if (layout && layout->meta.name == name)
            return slug;
    }
    return {};
}

// A known name keeps its slug, so capturing it again overwrites the entry. Otherwise the first
// free slug is taken: with "Desk" stored as "desk", a new "desk" goes to "desk-2" and the next
// clash to "desk-3". Entries with unreadable meta also count as taken and are not overwritten.
QString WallLayoutManager::allocateSlug(const QString& name) const
{
    if (const QString existing = slugForName(name); !existing.isEmpty())
        return existing;
    const QStringList taken = slugs();
    const QString base = wallLayoutSlug(name);
    if (!taken.contains(base))
        return base;
    for (int n = 2;; ++n) {
        const QString candidate = base + QLatin1Char('-') + QString::number(n);
        if (!taken.contains(candidate))
            return candidate;
    }
}

QStringList WallLayoutManager::layoutNames() const
{
    QStringList names;
    for (const QString& slug : slugs()) {
        if (const std::optional<StoredWallLayout> layout = readLayout(slug, nullptr, false))
            names.append(layout->meta.name);
    }
    // Stable: names equal but for case keep the store's order instead of an arbitrary one.
    std::stable_sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    return names;
}

bool WallLayoutManager::hasLayout(const QString& name) const
{
    return !slugForName(name).isEmpty();
}

// Empty for an unknown name; otherwise the id under which registerCommandFor files the layout.
QString WallLayoutManager::wallLayoutCommandId(const QString& name) const
{
    const QString slug = slugForName(name);
    return slug.isEmpty() ? QString() : QLatin1String(kWallLayoutCommandPrefix) + slug;
}

std::optional<StoredWallLayout> WallLayoutManager::readLayoutByName(const QString& name) const
{
    const QString slug = slugForName(name);
    if (slug.isEmpty())
        return std::nullopt;
    return readLayout(slug, nullptr, true);
}

// Stores meta, dock state and geometry together, replacing all three. verb and name serve the log
// line alone. True from the first branch means handed to the writer, without waiting for the file;
// the second branch reports the result of the sync.
bool WallLayoutManager::writeLayout(const QString& slug, const StoredWallLayout& layout, const char* verb,
                                    const QString& name)
{
    const QString metaText =
        QString::fromUtf8(QJsonDocument(wallLayoutMetaToJson(layout.meta)).toJson(QJsonDocument::Compact));
    if (!ownStore()) {
        // Read back as written from here on; the writer logs a file that refuses it.
        const QString group = QLatin1String(kWallLayoutsGroup) + u'/' + slug + u'/';
        writeSettingsBehind({{group + QLatin1String(kWallMetaKey), metaText},
                             {group + QLatin1String(kWallDockStateKey), layout.dockState},
                             {group + QLatin1String(kWallMainGeometryKey), layout.mainGeometry}});
        return true;
    }
    const std::unique_ptr<SettingsBatch> store = settingsStore();
    store->beginGroup(QLatin1String(kWallLayoutsGroup));
    store->beginGroup(slug);
    store->setValue(QLatin1String(kWallMetaKey), metaText);
    store->setValue(QLatin1String(kWallDockStateKey), layout.dockState);
    store->setValue(QLatin1String(kWallMainGeometryKey), layout.mainGeometry);
    store->endGroup();
    store->endGroup();
    if (!store->syncNow()) {
        logFormat(LogLevel::Warn, "wallLayouts: {} \"{}\" failed: the settings file could not be written", verb,
                  wallStd(name));
        return false;
    }
    return true;
}

// Only saveDockState is required; any other missing hook leaves its part empty. The command and
// layoutsChanged follow a successful write, so a refused capture registers and announces nothing.
bool WallLayoutManager::captureLayout(const QString& rawName)
{
    const QString name = rawName.trimmed();
    if (name.isEmpty())
        return false;
    if (!hooks_.saveDockState) {
        logMessage(LogLevel::Warn, "wallLayouts: capture without a saveDockState hook");
        return false;
    }
    StoredWallLayout layout;
    layout.meta.version = 1;
    layout.meta.name = name;
    layout.meta.savedAtMs = QDateTime::currentMSecsSinceEpoch();
    // Taken first, because an empty state ends the capture before a stored layout of that name
    // could be overwritten with nothing.
    layout.dockState = hooks_.saveDockState();
    if (layout.dockState.isEmpty()) {
        logFormat(LogLevel::Warn, "wallLayouts: capture \"{}\" refused: empty dock state (dock manager not ready?)",
                  wallStd(name));
        return false;
    }
    if (hooks_.saveMainGeometry)
        layout.mainGeometry = hooks_.saveMainGeometry();
    if (hooks_.mainScreenRecord)
        layout.meta.mainScreen = hooks_.mainScreenRecord();
    if (hooks_.openPanelKeys)
        layout.meta.panelKeys = hooks_.openPanelKeys();
    if (hooks_.extraPanelsJson)
        layout.meta.extraPanels = hooks_.extraPanelsJson();
    if (hooks_.captureFloats)
        layout.meta.floats = hooks_.captureFloats();
    const QString slug = allocateSlug(name);
    if (!writeLayout(slug, layout, "capture", name))
        return false;
    registerCommandFor(name, slug);
    logFormat(LogLevel::Info, "wallLayouts: captured \"{}\" ({} floating, {} panels)", wallStd(name),
              layout.meta.floats.size(), layout.meta.panelKeys.size());
    emit layoutsChanged();
    return true;
}

// Resolves the name and leaves the rest to applyBySlug, which the registered commands call
// directly.
bool WallLayoutManager::applyLayout(const QString& name)
{
    const QString slug = slugForName(name);
    if (slug.isEmpty()) {
        logFormat(LogLevel::Warn, "wallLayouts: apply \"{}\" failed: unknown layout", wallStd(name));
        emit layoutApplyFailed(name, QLatin1String(kWallReasonUnknown));
        return false;
    }
    return applyBySlug(slug);
}

// The stored data is tested before the screen changes; once panels are being reopened, a failed
// restore does not close them again. Failure signals carry the slug until the meta has been read
// and the layout's name afterwards.
bool WallLayoutManager::applyBySlug(const QString& slug)
{
    if (hooks_.isWorkspaceReady && !hooks_.isWorkspaceReady()) {
        logFormat(LogLevel::Warn, "wallLayouts: apply \"{}\" refused: startup in progress", wallStd(slug));
        emit layoutApplyFailed(slug, QLatin1String(kWallReasonStartup));
        return false;
    }
    QString error;
    const std::optional<StoredWallLayout> layout = readLayout(slug, &error, true);
    if (!layout) {
        const QString reason = error.isEmpty() ? QLatin1String(kWallReasonUnknown) : error;
        logFormat(LogLevel::Warn, "wallLayouts: apply \"{}\" failed: {}", wallStd(slug), wallStd(reason));
        emit layoutApplyFailed(slug, reason);
        return false;
    }
    const WallLayoutMeta& meta = layout->meta;
    if (layout->dockState.isEmpty()) {
        logFormat(LogLevel::Warn, "wallLayouts: apply \"{}\" failed: empty dock state", wallStd(slug));
        emit layoutApplyFailed(meta.name, QString::fromUtf8(kWallReasonEmptyState));
        return false;
    }
    // Refused before any panel opens, so the arrangement on screen stays.
    if (QString refusal; dockXmlForLibrary(layout->dockState, &refusal).isEmpty()) {
        logFormat(LogLevel::Warn, "wallLayouts: apply \"{}\" refused: {}", wallStd(slug), wallStd(refusal));
        emit layoutApplyFailed(meta.name, refusal);
        return false;
    }
    // Panels come before the dock state, so that the docks it names exist when it is restored.
    if (hooks_.reopenPanelKeys && !meta.panelKeys.isEmpty())
        hooks_.reopenPanelKeys(meta.panelKeys);
    if (hooks_.reopenExtraPanels && !meta.extraPanels.isEmpty())
        hooks_.reopenExtraPanels(meta.extraPanels);
    if (!hooks_.restoreDockState || !hooks_.restoreDockState(layout->dockState)) {
        emit layoutApplyFailed(meta.name, QLatin1String(kWallReasonRestoreFailed));
        return false;
    }
    if (hooks_.restoreMainGeometry && !layout->mainGeometry.isEmpty())
        hooks_.restoreMainGeometry(layout->mainGeometry);

    const QList<WallScreenRecord> screens = hooks_.currentScreens ? hooks_.currentScreens() : platformScreenRecords();
    // Both count docks, not windows. A float of 3 docks with no matching screen, of which
    // foldIntoMain takes 2, adds 2 to folded and 1 to lost.
    int folded = 0;
    int lost = 0;
    for (const WallFloatRecord& record : meta.floats) {
        // Hidden or empty floats are passed over and not counted as lost.
        if (record.docks.isEmpty() || !record.visible)
            continue;
        const int dockCount = int(record.docks.size());
        const int index = findMatchingScreen(record.screen, screens);
        if (index < 0) {
            if (!hooks_.foldIntoMain) {
                lost += dockCount;
                continue;
            }
            const int back = hooks_.foldIntoMain(record.docks);
            folded += back;
            // A hook that reports more docks than it was given must not lower the count of lost
            // ones.
            lost += std::max(0, dockCount - back);
            continue;
        }
        // Carries the window from the recorded screen's geometry to that of the matching screen,
        // which may have another position or size.
        const QRect rect = remapRectToScreen(record.geometry, record.screen.geometry, screens[index].geometry);
        if (!hooks_.placeFloat || !hooks_.placeFloat(record.docks, rect))
            lost += dockCount;
    }
    logFormat(LogLevel::Info, "wallLayouts: applied \"{}\" ({} folded, {} lost)", wallStd(meta.name), folded, lost);
    // Lost docks do not make the apply fail: it still returns true, and the signal tells the two
    // outcomes apart.
    if (folded > 0 || lost > 0)
        emit layoutAppliedWithFallback(meta.name, folded, lost);
    else
        emit layoutApplied(meta.name);
    return true;
}

// Refuses an empty, unchanged or already used name. The bytes are read as well as the meta,
// because writeLayout replaces them.
bool WallLayoutManager::renameLayout(const QString& oldName, const QString& newName)
{
    const QString name = newName.trimmed();
    if (name.isEmpty() || name == oldName)
        return false;
    const QString oldSlug = slugForName(oldName);
    if (oldSlug.isEmpty() || hasLayout(name))
        return false;
    std::optional<StoredWallLayout> layout = readLayout(oldSlug, nullptr, true);
    if (!layout)
        return false;
    layout->meta.name = name;
    // A new name with the same slug, such as "Desk" to "desk!", stays in place; allocateSlug would
    // see the old entry as taken and pick "desk-2".
    const QString newSlug = wallLayoutSlug(name) == oldSlug ? oldSlug : allocateSlug(name);
    if (!writeLayout(newSlug, *layout, "rename", oldName))
        return false;
    if (newSlug != oldSlug) {
        // The old entry goes after the new one is written, so a failed write leaves the layout
        // under its old name. The old command's id is tied to the old slug, so it is dropped as
        // well.
        removeSlug(oldSlug, oldName);
        CommandRegistry::instance()->unregisterCommand(QLatin1String(kWallLayoutCommandPrefix) + oldSlug);
    }
    registerCommandFor(name, newSlug);
    emit layoutsChanged();
    return true;
}

// The command is dropped after the entry is removed, so a failed removal leaves both.
bool WallLayoutManager::deleteLayout(const QString& name)
{
    const QString slug = slugForName(name);
    if (slug.isEmpty() || !removeSlug(slug, name))
        return false;
    CommandRegistry::instance()->unregisterCommand(QLatin1String(kWallLayoutCommandPrefix) + slug);
    emit layoutsChanged();
    return true;
}

// slug must not be empty: it would then name the group holding all layouts rather than one entry.
// Both callers check for that first.
bool WallLayoutManager::removeSlug(const QString& slug, const QString& name)
{
    if (!ownStore()) {
        writeSettingBehind(QLatin1String(kWallLayoutsGroup) + u'/' + slug, QVariant());
        return true;
    }
    const std::unique_ptr<SettingsBatch> store = settingsStore();
    store->beginGroup(QLatin1String(kWallLayoutsGroup));
    store->remove(slug);
    store->endGroup();
    if (store->syncNow())
        return true;
    logFormat(LogLevel::Warn, "wallLayouts: delete \"{}\" failed: the settings file could not be written",
              wallStd(name));
    return false;
}

// The action keeps the slug and reads the layout when it runs, so a later capture under that slug
// is picked up by itself. The QPointer is needed because the destructor leaves the commands in the
// registry; once the manager is gone they do nothing.
void WallLayoutManager::registerCommandFor(const QString& name, const QString& slug)
{
    Command command;
    command.id = QLatin1String(kWallLayoutCommandPrefix) + slug;
    command.title = QString::fromLatin1(kWallCommandTitle).arg(name);
    command.category = QStringLiteral("Workspace");
    const QPointer<WallLayoutManager> self(this);
    command.action = [self, slug] {
        if (self)
            self->applyBySlug(slug);
    };
    CommandRegistry::instance()->registerCommand(command);
}

} // namespace veltrane
