#pragma once

// The registry's commands as the voice phrase table reads them.

#include "voice/PhraseEntry.h"

#include <QList>

namespace veltrane {

// In the registry's order.
QList<PhraseCommand> voicePhraseCommands();

} // namespace veltrane
