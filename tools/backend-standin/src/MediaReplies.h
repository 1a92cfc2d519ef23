// The hosted media the terminal syncs: the sound-cue pack ("/sfx/manifest.json" and
// "/sfx/<file>", WAV cues with their SHA-256).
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

}  // namespace veltrane::standin
