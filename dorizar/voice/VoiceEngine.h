// The grammar recognizer and the command phrase table it listens for. The table maps every
// phrase a user may say to a registered command and its slots; the transcript router
// reads it too. The recognizer behind it is created on the first listen and hears only
// the table's phrases; it counts the times it was asked to listen.
#pragma once

#include "voice/PhraseEntry.h"
#include "voice/VoiceGrammarBackend.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>

namespace veltrane {

class VoiceEngine : public QObject {
    Q_OBJECT
public:
    // 0 idle, 1 listening, 2 recognized, 3 error.
    enum State : int { Idle = 0, Listening = 1, Recognized = 2, Error = 3 };

    explicit VoiceEngine(QObject* parent = nullptr);
    ~VoiceEngine() override;

    // Where the recognizer comes from; read once, by the first set-up. The default is
    // pocketsphinx on the microphone.
    using BackendFactory = std::function<std::unique_ptr<VoiceGrammarBackend>()>;
    void setBackendFactory(BackendFactory factory) { backendFactory_ = std::move(factory); }

    int state() const { return state_; }
    // Opens a listening turn; false (state 3, `lastError`) when the recognizer cannot listen.
    bool beginListening();
    void endListening();
    int listenRequests() const { return listenRequests_; }
    bool isListening() const { return listening_; }
    QString lastError() const { return lastError_; }
    // Sets the recognizer up without listening; false with the reason.
    bool prepare(QString* reason = nullptr) { return ensureRecognizer(reason); }
    bool isReady() const { return recognizer_ && grammarCommitted_ && !sapiUnavailable_; }
    bool sapiUnavailable() const { return sapiUnavailable_; }
    QString unavailableReason() const { return unavailableReason_; }
    int acceptedPhraseCount() const { return acceptedPhraseCount_; }
    // The grammar as last handed to the recognizer.
    QString grammarText() const { return grammarText_; }
    // Handles every queued recognizer event; posted by the recognizer's notification.
    Q_INVOKABLE void drainRecognitionEvents();
    static QString hrMessage(const QString& text, quint32 code);

    // -- the command phrase table --
    // Where the registered commands come from (the shell hands in the registry's list,
    // in its order). Setting it marks the table for a rebuild.
    using CommandSource = std::function<QList<PhraseCommand>()>;
    void setCommandSource(CommandSource source);
    // Trimmed, upper-case, unique; a change rebuilds the grammar.
    void setSymbols(const QStringList& symbols);
    const QStringList& symbols() const { return symbols_; }
    bool tradeVerbsEnabled() const { return tradeVerbs_; }
    void setTradeVerbsEnabled(bool enabled);
    // The table and the collisions of its last build, rebuilt first when out of date.
    QHash<QString, PhraseEntry> phrases();
    QStringList phraseCollisions();
    // An exact hit on the utterance lower-cased and simplified; a miss leaves the outs alone.
    bool matchPhrase(const QString& utterance, QString* commandId, QVariantMap* slotMap);
    // The local recognizer's hot words: symbols, spoken market names, command words and
    // timeframes, lower-case and without repeats.
    QStringList hotwords() const;
    // How many times the table was built, for the diagnostics.
    int phraseTableBuilds() const { return phraseTableBuilds_; }

    // Confidence under which a phrase is "say again", 0 to 1.
    void setConfidenceThreshold(double threshold) { confidenceThreshold_ = threshold; }
    double confidenceThreshold() const { return confidenceThreshold_; }
    // The inputs of the table changed: the grammar is rebuilt now when it exists, else
    // when next needed.
    void rebuildGrammarLive();

signals:
    void stateChanged(int state);
    void partialHeard(const QString& text);
    void commandRecognized(const QString& commandId, const QVariantMap& slotMap);
    void lowConfidence(const QString& heard);
    void grammarRebuildFailed(const QString& reason);

private:
    void setState(int state)
    {
        if (state_ == state)
            return;
        state_ = state;
        emit stateChanged(state);
    }
    bool ensureRecognizer(QString* reason);
    bool rebuildGrammar(QString* message);
    void failListening(const QString& reason);
    void handleRecognition(const VoiceGrammarEvent& event);

    int state_ = Idle;
    int listenRequests_ = 0;
    BackendFactory backendFactory_;
    std::unique_ptr<VoiceGrammarBackend> recognizer_;
    bool recognizerOpened_ = false;
    bool grammarCommitted_ = false;
    bool listening_ = false;
    QString lastError_;
    bool sapiUnavailable_ = false;
    QString unavailableReason_;
    int acceptedPhraseCount_ = 0;
    QString grammarText_;
    void buildPhraseTable();
    void addPhrase(const QString& phrase, const QString& commandId, const QVariantMap& slotMap);

    CommandSource commandSource_;
    QHash<QString, PhraseEntry> phraseTable_;
    QStringList phraseCollisions_;
    bool phraseTableDirty_ = true;
    int phraseTableBuilds_ = 0;
    QStringList symbols_;
    double confidenceThreshold_ = 0.35;
    bool tradeVerbs_ = false;
};

} // namespace veltrane
