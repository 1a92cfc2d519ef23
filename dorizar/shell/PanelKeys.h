#pragma once

// Panel keys: the case-sensitive names under which the workspace stores its open panels
// ("volTerm", "gexProfile", "put-call-ratio-panel") and by which the restore reopens them.

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace veltrane {

inline constexpr char kSkipPanelsEnvVar[] = "VELTRANE_SKIP_PANELS";

// Keys of the main docks that other docks are placed against.
inline constexpr char kChartDockKey[] = "chartCanvas";
inline constexpr char kPositionsDockKey[] = "positions";
inline constexpr char kOrderEntryDockKey[] = "orderEntry";
inline constexpr char kTpoDockKey[] = "tpoV2";
// Object names of the two chart docks the toolbar's timeframe always drives.
inline constexpr char kChartDockName[] = "chartCanvasV3";
inline constexpr char kGridDockName[] = "chartGrid";

// The kind of an extra chart in the shell's extra-panel list and in the saved workspace.
inline constexpr char kExtraChartKind[] = "chartV3";
// The kind of an extra depth ladder.
inline constexpr char kExtraLadderKind[] = "domV2";

struct SingletonPanelKey {
    QString key;
    // The add-panel slot of the shell that opens the panel ("onAddVolTermPanel").
    QByteArray opener;
    // The key of the shell's dock pointer that guards the opener ("dom" shares "domV2");
    // empty for the study keys, whose opener runs every time.
    QString dockKey;
    // Written by the workspace save; the others are only accepted on restore.
    bool saved = true;
};

// The 185 singleton keys in dispatch order, which is also the save order.
const QList<SingletonPanelKey>& singletonPanelKeys();
const SingletonPanelKey* findSingletonPanelKey(const QString& key);

// The 180 keys the save writes, in order.
QStringList savedSingletonPanelKeys();

// Keys of retired panels: accepted and dropped without opening anything.
const QSet<QString>& ignoredPanelKeys();

// Comma-separated items, empty ones dropped; items keep their blanks.
QStringList parseSkipPanels(const QByteArray& value);

// VELTRANE_SKIP_PANELS as read on the first call; later changes need a restart.
const QStringList& skipPanelList();

// True when the restore must not open anything for the key: skip-listed or ignored.
bool panelKeyDropped(const QString& key, const QStringList& skipList);

} // namespace veltrane
