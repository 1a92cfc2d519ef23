#pragma once

// Named snapshots of the whole multi-monitor arrangement: dock state, main geometry, open
// panels, extra instances and every floating window with the monitor it stood on. The
// manager knows nothing of the shell; it reads and changes the window through hooks.

#include "services/SettingsBehind.h"
#include "shell/WallScreen.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QRect>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace veltrane {

inline constexpr char kWallLayoutsGroup[] = "wallLayouts";
inline constexpr char kWallLayoutCommandPrefix[] = "layout.wall.";

// Host functions, each empty until set; an empty one is skipped or falls back to a default.
struct WallLayoutHooks {
    std::function<QByteArray()> saveDockState;
    std::function<bool(const QByteArray&)> restoreDockState;
    std::function<QByteArray()> saveMainGeometry;
    std::function<bool(const QByteArray&)> restoreMainGeometry;
    std::function<WallScreenRecord()> mainScreenRecord;
    std::function<QStringList()> openPanelKeys;
    std::function<QString()> extraPanelsJson;
    std::function<void(const QString&)> reopenExtraPanels;
    std::function<void(const QStringList&)> reopenPanelKeys;
    std::function<QList<WallFloatRecord>()> captureFloats;
    std::function<bool(const QStringList& docks, const QRect& rect)> placeFloat;
    std::function<int(const QStringList& docks)> foldIntoMain;
    std::function<bool()> isWorkspaceReady;
    // Unset: the platform's screens, and the default settings store, read as last set and
    // written by the settings writer (a store of its own is read and written here).
    std::function<QList<WallScreenRecord>()> currentScreens;
    std::function<std::unique_ptr<SettingsBatch>()> makeSettings;
};

struct WallLayoutMeta {
    int version = 0;
    QString name;
    qint64 savedAtMs = 0;
    QStringList panelKeys;
    QString extraPanels;
    WallScreenRecord mainScreen;
    QList<WallFloatRecord> floats;
};

struct StoredWallLayout {
    WallLayoutMeta meta;
    QByteArray dockState;
    QByteArray mainGeometry;
};

// Lower-case ASCII letters and digits, other runs folded into one "-"; "layout" when empty.
QString wallLayoutSlug(const QString& name);
// The same rule under the name the wall self-test reads.
inline QString slugify(const QString& name)
{
    return wallLayoutSlug(name);
}
QJsonObject wallLayoutMetaToJson(const WallLayoutMeta& meta);
bool wallLayoutMetaFromJson(const QJsonObject& object, WallLayoutMeta* meta, QString* error);

class WallLayoutManager : public QObject {
    Q_OBJECT
public:
    // Registers one palette command per stored layout that reads.
    WallLayoutManager(WallLayoutHooks hooks, QObject* parent = nullptr);
    ~WallLayoutManager() override;

    // Display names of the layouts that read, sorted without regard to case.
    QStringList layoutNames() const;
    bool hasLayout(const QString& name) const;
    QString wallLayoutCommandId(const QString& name) const;
    bool captureLayout(const QString& name);
    bool applyLayout(const QString& name);
    bool renameLayout(const QString& oldName, const QString& newName);
    bool deleteLayout(const QString& name);
    std::optional<StoredWallLayout> readLayoutByName(const QString& name) const;

signals:
    void layoutsChanged();
    void layoutApplied(const QString& name);
    void layoutAppliedWithFallback(const QString& name, int foldedCount, int lostCount);
    void layoutApplyFailed(const QString& name, const QString& reason);

private:
    std::unique_ptr<SettingsBatch> settingsStore() const;
    // Changes for the default store go to the settings writer; a hooked store is written at once.
    bool ownStore() const { return bool(hooks_.makeSettings); }
    bool removeSlug(const QString& slug, const QString& name);
    QStringList slugs() const;
    std::optional<StoredWallLayout> readLayout(const QString& slug, QString* error, bool withBytes) const;
    QString slugForName(const QString& name) const;
    QString allocateSlug(const QString& name) const;
    bool writeLayout(const QString& slug, const StoredWallLayout& layout, const char* verb, const QString& name);
    bool applyBySlug(const QString& slug);
    void registerCommandFor(const QString& name, const QString& slug);

    WallLayoutHooks hooks_;
};

} // namespace veltrane
