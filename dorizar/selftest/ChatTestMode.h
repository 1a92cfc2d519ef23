#pragma once

// VELTRANE_CHATTEST: the assistant offline, without a model, a window or the network: the
// knowledge databank, symbol matching, the honesty rail and the number check, the tool
// catalogue and grammar, the spoken answers, request parsing, market hours and intents.

#include <QString>

#include <cstdio>

namespace veltrane {

// A selector value other than empty or "1" names the report file. Returns the failures.
int runChatTestMode(const QString& selectorValue, std::FILE* out = stderr);

} // namespace veltrane
