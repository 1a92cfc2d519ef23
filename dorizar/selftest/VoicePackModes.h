#pragma once

// VELTRANE_VOICEPACKTEST: the clip pack reader on packs made in a temporary folder, good
// ones unpacked byte-exact and malformed or hostile ones refused. VELTRANE_VOICEPACKLIVETEST:
// one language's pack fetched from the backend and installed end to end.

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstdio>
#include <functional>

class QCoreApplication;

namespace veltrane {

struct VoicePackEntry {
    QString name;
    QByteArray bytes;
};

// Writes an "SVPK1" pack into `folder` under `fileName`: the magic line, a compact JSON header
// ("files": name and size per entry, "lang"), a newline, the entries back to back, then
// `trailing`; `chop` bytes are then cut off the end. Returns the file's full path.
QString writeVoicePackFixture(const QString& folder, const QString& fileName, const QString& lang,
                              const QList<VoicePackEntry>& entries, int chop = 0, const QByteArray& trailing = {});

// The report goes to standard error and to the file the selector's value names (not for
// empty or "1"). Returns the failure count.
int runVoicePackTestMode(const QString& selectorValue, std::FILE* out = stderr);
// The same checks on another reader (voicepacks::unpackPack's signature): one that takes a
// pack it should refuse fails the check of that refusal.
using VoicePackUnpacker = std::function<int(const QString& pack, const QString& folder, QString* lang, QString* why)>;
int runVoicePackTestMode(const QString& selectorValue, const VoicePackUnpacker& unpackPack, std::FILE* out = stderr);

// `lang` is the pack's language. 0 installed, 1 failed, 2 no answer within `timeoutMs`.
int runVoicePackLiveTestMode(QCoreApplication* app, const QString& lang, int timeoutMs = 300000,
                             std::FILE* out = stderr);

} // namespace veltrane
