// The branded voice: a line spliced from recorded clips in the persona's voice. The
// manifest beside the clips maps each clip to the words it says; a P0 line the clips
// cannot say goes to the neural voice, and a line neither can say to the system voice.
#pragma once

#include "voice/NeuralTtsVoice.h"
#include "voice/TtsVoice.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <future>
#include <optional>
#include <vector>

class QTimer;

namespace veltrane {

// Lower-cased words of a line: separators end a word, a full stop between digits stays.
QStringList tokenizeForClips(const QString& text);
bool isNumberToken(const QString& token);
// Number clip keys of a whole number 0..999999; false outside that range.
bool integerClipKeys(qint64 n, QStringList& keys);
// The keys of a number token, prefixed with the interface language when it is not English.
bool numberClipKeys(const QString& token, QStringList& keys);
// "zh", "ko", "es", "de", "fr", "ja", "pt", "it" or "ar" for a key like "de_stop_hit"; else "en".
QString clipLanguage(const QString& key);
// Silence trimmed off both ends of a clip, 25 ms of margin kept (Part of splicing).
std::vector<float> trimSilence(const std::vector<float>& samples, int sampleRate);

class ConcatTtsVoice : public TtsVoice {
    Q_OBJECT
public:
    struct Phrase {
        QStringList tokens;
        QString clipKey;
    };
    struct Splice {
        std::vector<float> pcm;
        int sampleRate = 0;
        QString failedKey;  // set when a clip would not decode
    };
    using VoiceFactory = std::function<TtsVoice*()>;
    struct Manifest {
        QList<Phrase> phrases;
        bool loaded = false;
    };

    explicit ConcatTtsVoice(QObject* parent = nullptr);
    ~ConcatTtsVoice() override;

    static QString appFragDir();

    bool speak(const QString& text, int tier) override;
    void stop() override;
    bool isAvailable(QString* reason) override;
    bool isSpeaking() const override;
    void poll() override;
    void setRateVolume(int newRate, int newVolume) override;

    QString wantedLanguage() const;
    bool lookupPhrase(const QString& sentence, QStringList* clips, QString* reason) const;
    bool resolveClips(const QString& line, QList<QStringList>* sentences, QString* reason) const;
    Splice spliceClips(const QList<QStringList>& sentences) const;
    // The same, touching nothing of a voice: it runs on a worker.
    static Splice spliceClipFiles(const QList<QStringList>& sentences);

    // The system voice says what neither the clips nor the neural voice can; made on first need.
    void setSystemVoiceFactory(VoiceFactory factory) { systemFactory_ = std::move(factory); }

    NeuralTtsVoice* neuralVoice() const { return neural; }
    const QList<Phrase>& phraseList() const { return phrases; }
    bool manifestLoaded() const { return loaded; }
    // Test seam: phrases from a manifest folder of the test's own.
    void loadManifestFrom(const QStringList& folders);
    // Reads the clip manifest of the installed voice on the pool, for the voice made next:
    // the first callout then lists no folder and parses no file on the GUI thread. A voice
    // made while the read still runs takes it when it is done; a line it is given
    // meanwhile waits for it.
    static void preloadManifest();
    // Test seam: the preload reads with `read` instead.
    static void preloadManifest(std::function<Manifest()> read);
    // Whether the manifest this voice speaks with is still being read.
    bool manifestPending() const { return pendingManifest_.valid(); }
    // How many voices read their manifest themselves (for tests).
    static int manifestReadsInConstructor();
    // Any thread: the phrases of the first manifest folder that has any, longest first.
    static Manifest readManifest(const QStringList& folders);

    static constexpr char kHeadlessReason[] = "headless/harness run — speech voice never constructed";

private:
    static QStringList defaultManifestFolders();
    static Manifest readManifest(const QStringList& folders, const QString& primaryFragDir);
    void loadDefaultManifest();
    void applyManifest(Manifest manifest);
    void takePendingManifest();
    void cutClipAudio();
    void finishLater();
    void drainCheck();
    bool speakWithFallback(const QString& text, int tier, const QString& why);
    void playSplice(const Splice& splice, const QString& text, int tier);

    bool forceEnglish = false;
    QList<Phrase> phrases;
    bool loaded = false;
    NeuralTtsVoice* neural = nullptr;
    bool neuralFallbackActive = false;
    bool streamOpen = false;
    int sampleRate = 22050;
    QTimer* drainTimer = nullptr;
    VoiceFactory systemFactory_;
    TtsVoice* system_ = nullptr;
    bool systemFallbackActive_ = false;
    quint64 lineGeneration_ = 0;
    bool splicing_ = false;
    struct HeldLine {
        QString text;
        int tier = 0;
    };
    std::shared_future<Manifest> pendingManifest_;
    std::optional<HeldLine> heldLine_;
};

} // namespace veltrane
