// How a command's title is said aloud, and which commands count as trade verbs that a
// fuzzy match or a disabled switch must never reach. Any thread.
#pragma once

#include "voice/PhraseEntry.h"

#include <QString>
#include <QStringList>

namespace veltrane {

// "View: Toggle DOM V2 (Multi-lane depth ladder)" → "dom", "File: Quit" → "quit".
// May be empty.
QString spokenTitle(const QString& title);
// The short spoken forms of the title's parenthesised groups (at most three words each),
// in order, without repeats.
QStringList spokenTitleAliases(const QString& title);

bool isTradeVerbCommand(const PhraseCommand& command);
bool isTradeVerbCommandId(const QString& commandId);

// The command words of the recognition vocabulary, in order.
QStringList voiceCommandWords();

}  // namespace veltrane
