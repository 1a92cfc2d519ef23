#pragma once

// The spoken-command stack without a microphone, a model or a window:
// VELTRANE_VOICETEST (the phrase table, its slots and trade-verb switch, and the recognizer
// grammar when one can be built), VELTRANE_VOICEROUTERTEST (free speech routed to commands,
// its signals and the command catalogue) and VELTRANE_VOICEASSISTANTTEST (turn memory,
// honesty rail and persona).

#include <QString>
#include <QStringList>

#include <cstdio>
#include <functional>
#include <memory>

namespace veltrane {

class TranscriptRouter;
class VoiceEngine;

// The commands, and the symbols of the grammar, both modes register first.
void registerVoiceTestCommands();
const QStringList& voiceTestSymbols();

// A selector value other than "1" names the report file. Each returns its failure count.
int runVoiceTestMode(const QString& selectorValue, std::FILE* out = stderr);
int runVoiceRouterTestMode(const QString& selectorValue, std::FILE* out = stderr);
int runVoiceAssistantTestMode(std::FILE* out = stderr);

// The router the router mode checks: on the engine, at an 82 % confidence threshold.
std::unique_ptr<TranscriptRouter> makeVoiceTestRouter(VoiceEngine* engine);
// The router checks on another router made on the mode's engine: one that takes a guess or
// misses a symbol fails the checks of those utterances.
using VoiceRouterFactory = std::function<std::unique_ptr<TranscriptRouter>(VoiceEngine* engine)>;
int runVoiceRouterTestMode(const QString& selectorValue, const VoiceRouterFactory& makeRouter, std::FILE* out = stderr);

} // namespace veltrane
