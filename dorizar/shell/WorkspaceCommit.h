#pragma once

// Every workspace save is a commit: two generation counters bracket the key writes and a
// complete copy of the last fully written key set is kept, so a save cut short by a crash
// is rolled back (or the layout reset) at the next start instead of restoring a mix.

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

#include "services/SettingsBehind.h"

namespace veltrane {

inline constexpr char kWsWriteGenKey[] = "shell/wsWriteGen";
inline constexpr char kWsCommitGenKey[] = "shell/wsCommitGen";
inline constexpr char kWsCommittedSnapshotKey[] = "shell/wsCommittedSnapshot";
inline constexpr char kDockStateKey[] = "shell/dockState";
// The main window's own state (its tool bars), as QMainWindow saves it.
inline constexpr char kMainStateKey[] = "shell/mainState";
inline constexpr char kWorkspaceVersionKey[] = "shell/workspaceVersion";
// Dock name to link group (docks of group 1 left out), and the docks that follow their group's interval.
inline constexpr char kLinkGroupsKey[] = "workspace/linkGroups";
inline constexpr char kLinkGroupSyncTfKey[] = "workspace/linkGroupSyncTf";
// The main chart as the save leaves it and its dock reads it back when created.
inline constexpr char kChartStudiesKey[] = "studies/chartV3";
inline constexpr char kChartCandleStyleKey[] = "chartV3/candleStyle";
inline constexpr char kChartScaleModeKey[] = "chartV3/scaleMode";
inline constexpr char kChartScaleInvertKey[] = "chartV3/scaleInvert";
inline constexpr char kChartCompareSymbolKey[] = "chartV3/compareSymbol";
inline constexpr char kChartCompareSpreadKey[] = "chartV3/compareSpread";
inline constexpr char kChartTimeframeKey[] = "chartV3/timeframe";
// The chart grid's cells, read back when its dock is created.
inline constexpr char kChartGridCellsKey[] = "studies/chartGrid";

// A workspace taken for a commit: its keys, their snapshot blob and the blob's SHA-1.
struct WorkspaceCapture {
    QVariantMap keys;
    QByteArray blob;
    QByteArray hash;
};

enum class TornWriteOutcome { Clean = 0, Healed = 1, ResetToDefault = 2 };

// The map as QDataStream (Qt 6.0 format, big-endian) writes it.
QByteArray serializeWorkspaceSnapshot(const QVariantMap& map);
// `ok` (optional) is true only when the whole map was read with status Ok.
QVariantMap deserializeWorkspaceSnapshot(const QByteArray& blob, bool* ok = nullptr);

// Write generation up (sync), keys, snapshot (sync), commit generation (sync). False,
// with an ERROR logged, when the store could not be written; the next start then rolls
// back to the last commit that was.
bool commitWorkspaceSettings(SettingsBatch& settings, const QVariantMap& keys, const QByteArray& snapshotBlob);

// The start-up check, run once before the workspace is restored.
TornWriteOutcome recoverTornWorkspaceWrite(SettingsBatch& settings);

// The layout keys a reset removes, in order.
const QStringList& workspaceKeysToReset();

// Removes the two generations and the snapshot; does not sync.
void clearWorkspaceCommitMarkers(SettingsBatch& settings);

} // namespace veltrane
