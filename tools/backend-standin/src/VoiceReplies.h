// The voice's backend answers: the index of clip packs with one "SVPK1" pack per pack
// language (its number clips, as short tones), and the audio and chart image the
// persona's receipt of yesterday points to.
#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <optional>

namespace veltrane::standin {

inline constexpr char kVoicePacksPath[] = "/dorizar/voice/packs.json";
inline constexpr char kVoicePackPrefix[] = "/dorizar/voice/packs/";
inline constexpr char kTavrinAudioPath[] = "/live/tavrin/yesterday.mp3";
inline constexpr char kTavrinChartPath[] = "/live/tavrin/yesterday.png";

// The number clip keys of one language ("de_num_00" … "de_num_minus").
QStringList voicePackClipNames(const QString& lang);
// The SVPK1 file of a pack language; the same bytes at every start.
const QByteArray& voicePackBytes(const QString& lang);
// "SVPK1\n", the header line and the clips back to back.
QByteArray buildVoicePack(const QString& lang, const QList<QPair<QString, QByteArray>>& clips);
QJsonObject voicePackIndex();
// A mono 16-bit WAV tone.
QByteArray toneWav(double hz, int milliseconds, int rate = 22050);
// An RGB PNG of the given size, drawn from the seed.
QByteArray chartPng(int width, int height, quint32 seed);

// Answers the pack files and the receipt's audio and chart; nothing for other paths.
std::optional<HttpReply> voiceReply(const HttpRequest& request, qint64 nowMs);

}  // namespace veltrane::standin
