// The hosted media and the persona's feeds: the sound-cue pack ("/sfx/manifest.json" and
// "/sfx/<file>", WAV cues with their SHA-256), the index of voice clip packs
// ("/dorizar/voice/packs.json", none published: the clip voice keeps its own fallback),
// yesterday's persona receipt ("/live/tavrin/today": a gamma wall of ES tested on the
// last session, held or broken, with its line in every interface language) and the
// persona's statements ("/live/corvane", the newest first), and the hosted models: the
// neural voice ("/models/squawk/manifest.json" and its zip archive, a model folder past
// the installer's 100 MiB floor) and the assistant ("/models/llm/manifest.json" and its
// .gguf file, past the 200 MiB floor). Model bytes are filler, made on first request.
#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QStringList>

#include <optional>

namespace veltrane::standin {

class Market;

struct SfxCue {
    QString key;   // the sound event the cue plays for
    QString file;  // its path under "/sfx/"
    QByteArray wav;
    QString sha256;
};

// The hosted cues, made once: the built-in tones of events that have no palette file, so
// a synced pack sounds like the terminal without it.
const QList<SfxCue>& sfxCues();

std::optional<HttpReply> mediaReply(const HttpRequest& request, Market& market);
// The family's documents (its sound, voice and model files are named in their manifests).
QStringList mediaPaths();

inline constexpr int kPersonaStatements = 12;

struct HostedModel {
    QString name;  // the archive or file name, under its models folder
    QByteArray bytes;
    QString sha256;
};

inline constexpr char kSquawkModelFolder[] = "vits-piper-en_US-libritts-high";
inline constexpr qint64 kSquawkModelBytes = 100 * 1024 * 1024 + 4096;
inline constexpr qint64 kLlmModelBytes = 200 * 1024 * 1024 + 4096;

// A zip (deflated) of the voice model folder: tokens.txt, the model and its config.
const HostedModel& squawkArchive();
const HostedModel& llmModelFile();
// The zip's CRC-32 (IEEE, as zip and gzip use it).
quint32 zipCrc32(const QByteArray& bytes, quint32 crc = 0);

}  // namespace veltrane::standin
