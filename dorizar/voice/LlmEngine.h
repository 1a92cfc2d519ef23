// The assistant's language model, run in the helper process veltrane-llm-helper and spoken
// to over SLLM frames on its standard input and output. The helper starts on demand;
// a failure, an exit or a bad frame is reported through `failed` and the next request
// starts a fresh helper.
#pragma once

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QProcess>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <unordered_map>

namespace veltrane {

inline constexpr char kLlmHelperName[] = "veltrane-llm-helper";
inline constexpr char kLlmModelPathKey[] = "voice/llm_model_path";
inline constexpr char kLlmModelEnv[] = "VELTRANE_LLM_MODEL";

// The SLLM wire: a 16-byte little-endian header (magic, type, id, payload length).
inline constexpr quint32 kSllmMagic = 0x4D4C4C53;
inline constexpr int kSllmHeaderBytes = 16;
inline constexpr quint32 kSllmMaxPayload = 8u * 1024u * 1024u;
enum SllmFrameType : qint32 {
    SllmGenerate = 1,
    SllmQuit = 3,
    SllmReady = 10,
    SllmPartial = 11,
    SllmFinal = 12,
    SllmError = 13,
};

// The helper program beside the terminal.
QString llmHelperPath();
// The first name of the list that does not begin with "."; empty when there is none.
QString firstGgufIn(const QStringList& names);

class LlmEngine : public QObject {
    Q_OBJECT
public:
    explicit LlmEngine(QObject* parent = nullptr);
    ~LlmEngine() override;

    // Whether the assistant can run here; `reason` (may be null) is set only on false.
    static bool isAvailable(QString* reason = nullptr);
    // The model file to load, or empty: looked for on the disk, by the caller's thread.
    static QString modelPath();
    // The model file the last look found, kept for the run; the GUI thread asks this one.
    static QString knownModelPath();
    // Looks for the model file again on a worker; `done` runs on the application's thread
    // once the answer is kept (not at all if `context` is gone by then).
    static void refreshModelPath(QObject* context = nullptr, std::function<void()> done = {});

    // The current helper has loaded its model.
    bool isReady() const { return ready_; }
    // A helper exited with code 2: requests are refused until `restart`.
    bool modelFailed() const { return modelFailed_; }
    // Bytes of the helper's standard output, parsed into frames as they complete (the
    // output notification hands them on; the frame benchmark feeds them directly).
    void takeHelperBytes(const QByteArray& bytes);

signals:
    void ready();
    void partial(uint id, const QString& text);
    void finalText(uint id, const QString& text);
    void failed(const QString& reason);

public slots:
    // Starts the helper so that it loads the model in the background.
    void warmUp();
    // Sends one request; its id, or 0 when it was refused.
    uint generate(const QString& system, const QString& user, const QString& grammar);
    // Asks a running helper to quit; does not wait.
    void shutdown();
    // Kills a wedged helper; the next request starts a fresh one.
    void restart();

private:
    bool ensureHelper(QString* reason);
    bool helperStartingOrRunning() const;
    void sendFrame(int type, uint id, const QByteArray& payload);
    void onHelperOutput();
    void onHelperErrorOutput();
    void onHelperFinished(int exitCode, bool normalExit, bool failedToStart);
    void handleFrame(qint32 type, quint32 id, const QByteArray& payload);
    void clearStream();

    QPointer<QProcess> helper_;
    QByteArray received_;
    bool ready_ = false;
    quint32 lastId_ = 0;
    bool modelFailed_ = false;
    QString failureReason_;
    // Pieces of one request may split a character; each request keeps its own decoder.
    std::unordered_map<quint32, QStringDecoder> partialDecoders_;
    // Bumped whenever the stream is reset, so a frame loop knows its buffer went away.
    quint64 streamGeneration_ = 0;
    bool readingOutput_ = false;
    // The current helper was asked to quit and its input is closed.
    bool quitSent_ = false;
};

} // namespace veltrane
