// Local free-speech recognition: the recognition helper beside the program is started with
// its model and hot words, each utterance's samples stream to it as SASR frames on its
// standard input, and the partial and final texts it writes back are delivered for the
// current utterance only.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace veltrane {

// SASR frame types: terminal to helper, then helper to terminal.
enum class SasrFrameType : int {
    Pcm = 1,
    End = 2,
    Quit = 3,
    Ready = 10,
    Partial = 11,
    Final = 12,
    Error = 13,
};

inline constexpr char kSasrMagic[] = "SASR";
inline constexpr int kSasrHeaderBytes = 16;
inline constexpr quint32 kSasrMaxPayload = 8388608;  // 8 MiB, itself accepted
inline constexpr char kAsrHelperName[] = "veltrane-asr-helper";
inline constexpr char kAsrModelDirKey[] = "voice/asr_model_dir";

QString asrHelperPath();
// Recognition threads for a machine's logical processor count: half, 2 to 6, never 1.
int asrHelperThreads(int logicalProcessors);

class AsrEngine : public QObject {
    Q_OBJECT
public:
    explicit AsrEngine(QObject* parent = nullptr);
    ~AsrEngine() override;

    static QString modelDir();
    static bool isAvailable(QString* reason = nullptr);

    bool ensureHelper(QString* reason = nullptr);
    void sendFrame(SasrFrameType type, int id, const QByteArray& payload);

    // The words go to the helper in a file written on the pool; a helper started before it
    // landed starts without them.
    void setHotwords(const QStringList& words);
    const QStringList& hotwords() const { return hotwords_; }
    // The file of the current words once written, else empty.
    const QString& hotwordsFile() const { return hotwordsFile_; }
    int currentUtteranceId() const { return utteranceId; }
    bool isUtteranceOpen() const { return utteranceOpen; }
    bool isReady() const { return ready; }
    // How often the start-up and the turns asked for the helper.
    int helperStartRequests() const { return helperRequests; }

public slots:
    bool beginUtterance();
    void pushPcm(const QByteArray& floatPcm);
    void endUtterance();

signals:
    void partialTranscript(const QString& text);
    void finalTranscript(const QString& text);
    void failed(const QString& reason);

private:
    void readFrames();
    void onHelperEnded(bool failedToStart);
    void logHelperStderr();

    QProcess* process = nullptr;
    QByteArray readBuffer;
    bool ready = false;
    bool utteranceOpen = false;
    int utteranceId = 0;
    bool failed_ = false;
    QString failReason;
    QStringList hotwords_;
    QString hotwordsFile_;
    int hotwordsSerial_ = 0;
    int helperRequests = 0;
};

} // namespace veltrane
