// Recorded clips per language. English clips ship beside the program; the other pack
// languages come as one "SVPK1" file each from the backend, fetched once per run on
// request, verified against the published SHA-256 and unpacked into one flat folder.
#pragma once

#include <QFile>
#include <QObject>
#include <QString>
#include <QStringList>

#include "services/ModelArchiveFetch.h"
#include "services/ModelFileSink.h"

#include <memory>

class QNetworkAccessManager;
class QNetworkReply;
class QTimer;

namespace veltrane::voicepacks {

inline constexpr char kPacksIndexPath[] = "/dorizar/voice/packs.json";
inline constexpr char kPackMagicLine[] = "SVPK1\n";
inline constexpr qint64 kMaxClipBytes = 16777216;
inline constexpr qint64 kMaxHeaderBytes = 8388608;
// The index is a few lines per language; a pack is a few thousand short clips.
inline constexpr qint64 kMaxIndexBytes = 1048576;
inline constexpr qint64 kMaxPackBytes = 268435456;
inline constexpr int kIndexTimeoutMs = 20000;
// A pack download that receives nothing for this long is abandoned.
inline constexpr int kPackIdleTimeoutMs = 60000;

// "zh", "ko", "es", "de", "fr", "ja", "pt", "it", "ar"; English is never a pack.
const QStringList& packLanguages();
// The installed clip folder (local data folder + "/voice/frag"), shared by every language.
QString fragRoot();
QString packMarkerPath(const QString& lang);
bool isPackClipName(const QString& lang, const QString& name);
// dir/name.mp3 when it exists, else the installed one when that exists, else dir/name.mp3.
QString clipPath(const QString& dir, const QString& name);
bool isLanguageCovered(const QString& lang);
// Clips written, or -1 with `why`. With `expectedLang` set, a pack of another language
// is refused before any clip is written.
int unpackPack(const QString& packPath, const QString& destDir, QString* langOut, QString* why,
               const QString& expectedLang = QString());

// Test seam: forgets the languages asked for in this run and the coverage answers.
void resetForTesting();

class Manager : public QObject {
    Q_OBJECT
public:
    static Manager& instance();

    // Makes the language's clips available; the outcome comes as packReady or packFailed.
    void ensurePack(const QString& lang);
    bool isIdle() const { return current_.isEmpty(); }
    // Test seam: the idle time-out of a pack download.
    void setPackIdleTimeoutMs(int ms) { packIdleTimeoutMs_ = ms; }
    // Test seam: the largest pack accepted.
    void setPackCeilingBytes(qint64 bytes) { packCeilingBytes_ = bytes; }

signals:
    void packReady(const QString& lang);
    void packFailed(const QString& lang, const QString& why);

private:
    explicit Manager(QObject* parent);
    void startNext();
    void onIndexReply(QNetworkReply* reply, const QString& lang);
    void download(const QString& lang, const QString& url);
    void onDownloaded(const QString& lang, const ModelArchiveFetched& fetched);
    void onInstalled(const QString& lang, int clips, const QString& why);
    void fail(const QString& lang, const QString& why);
    void finishCurrent();

    QNetworkAccessManager* network_ = nullptr;
    QStringList queue_;
    QString current_;
    QString expectedSha256_;
    int packIdleTimeoutMs_ = kPackIdleTimeoutMs;
    qint64 packCeilingBytes_ = kMaxPackBytes;
    // Packs are fetched and written here, off the GUI thread. Last: stopping it, it goes
    // before the members its work delivers to.
    ModelFileWorker files_{QStringLiteral("voice-pack-files")};
};

} // namespace veltrane::voicepacks
