// The shell's notices that count something, each read in the language's number form.
// Plain functions; GUI thread (they read the language in force).
#pragma once

#include <QString>

namespace veltrane {

// Flatten All's body: the closes sent, else the symbols whose working orders alone were
// cancelled; `cancelOnly` beside closes adds its own clause.
QString flattenBodyText(int closes, int cancelOnly);
// The daily-loss lockout's cuts.
QString lockoutCancelledText(int orders);
QString lockoutTrimmedText(int orders);
QString lockoutBrokerTrimmedText(int orders);
// The broker book check's orders from before a restart that no longer work.
QString restoredOrdersEndedText(int orders);
QString calcCountNotSentText(int contracts);
QString detachedPanelsText(int panels, int monitors);
// A wall layout's panels whose monitor is gone, and those it could not bring back.
QString wallFoldedPanelsText(int panels);
QString wallLostPanelsText(int panels);
QString floatsFoldedText(int panels);
QString workspaceUnreadableText(int settings);
QString refusedExtrasText(int panels, int perKind);
QString shipVoiceClipsText(int clips);
// The journal's auto-import toast: the file, its fills and the trades they made.
QString journalImportToastText(int fills, int trades, const QString& fileName);
// The status bar's alerts chip: the alerts armed and the last one fired, at its price, or on
// its dealer book when `price` is empty.
QString alertsChipText(int armed, const QString& symbol, const QString& price);

} // namespace veltrane
