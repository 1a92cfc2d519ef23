#pragma once

// VELTRANE_PANELRESOLVE: a typed or spoken panel request resolves to the right key of a
// small catalogue, and filler words or unknown names resolve to nothing. Exit code: the
// failure count.

#include <QList>
#include <QPair>
#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

inline constexpr char kPanelResolveSelector[] = "VELTRANE_PANELRESOLVE";

int runPanelResolveMode(std::FILE* out = stderr);
// The same phrases on another resolver (resolvePanelPhrase's signature): one that misses a
// name or guesses for a filler fails that phrase's check.
using PanelPhraseResolver =
    std::function<QString(const QList<QPair<QString, QString>>& candidates, const QString& text)>;
int runPanelResolveMode(const PanelPhraseResolver& resolve, std::FILE* out = stderr);

} // namespace veltrane
