// The hosted media and the persona's feeds: the sound-cue pack ("/sfx/manifest.json" and
// "/sfx/<file>", WAV cues with their SHA-256), the index of voice clip packs
// ("/dorizar/voice/packs.json", none published: the clip voice keeps its own fallback),
// yesterday's persona receipt ("/live/tavrin/today": a gamma wall of ES tested on the
// last session, held or broken, with its line in every interface language) and the
// persona's statements ("/live/corvane", the newest first).
#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QList>
#include <QString>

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

inline constexpr int kPersonaStatements = 12;

}  // namespace veltrane::standin
