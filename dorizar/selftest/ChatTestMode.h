#pragma once

// VELTRANE_CHATTEST: the assistant offline, without a model, a window or the network: the
// knowledge databank, symbol matching, the honesty rail and the number check, the tool
// catalogue and grammar, the spoken answers, request parsing, market hours and intents.

#include "voice/HonestyRail.h"

#include <QString>

#include <cstdio>
#include <functional>

namespace veltrane {

// A selector value other than empty or "1" names the report file. Returns the failures.
int runChatTestMode(const QString& selectorValue, std::FILE* out = stderr);

// The rails the answers pass through, the assistant's own by default.
struct ChatRails {
    std::function<QString(const QString& line, bool* blocked)> honestyRail = veltrane::honestyRail;
    std::function<bool(const QString& answer, const QString& context)> numbersTiedToContext =
        veltrane::numbersTiedToContext;
    std::function<QString(const QString& answer, const QString& context, bool* blocked)> guardAnswer =
        veltrane::guardAnswer;
};
// The same checks with other rails: a rail that lets advice or an invented number through
// fails the checks of those lines.
int runChatTestMode(const QString& selectorValue, const ChatRails& rails, std::FILE* out = stderr);

} // namespace veltrane
