#pragma once

// A ladder's picture with its book in it. A rebuilt surface's images are made on a pool;
// until they land the ladder paints its background (or its last frame stretched), so a
// mode that grabs a ladder right after a resize or a first show waits for them first.

#include <QPixmap>

namespace veltrane {

class DomV2Window;

// Longer than a loaded machine takes to make two surface images.
inline constexpr int kLadderSurfaceWaitMs = 10000;

// Runs a local loop until the images asked for have landed (by their queued call); true
// at once when none are on their way, false when they did not land within `timeoutMs`.
bool waitForLadderSurface(DomV2Window& ladder, int timeoutMs = kLadderSurfaceWaitMs);

// The ladder grabbed once its surface is in place: a grab asks for the surface a pending
// resize needs, and is taken again after the images have landed.
QPixmap grabLadderBook(DomV2Window& ladder);

} // namespace veltrane
