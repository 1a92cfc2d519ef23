// The grammar recognizer and the command phrase table it listens for. The table maps every
// phrase a user may say to a registered command and its slots; the transcript router
// reads it too. Until the system recognizer is built it hears nothing: listening only
// moves its state, so the talk button, the cues and the overlay follow a turn; it counts
// the times it was asked to listen.
#pragma once

#include "voice/PhraseEntry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>

namespace veltrane {

class VoiceEngine : public QObject {
    Q_OBJECT
public:
    // 0 idle, 1 listening, 2 recognized, 3 error.
    enum State : int { Idle = 0, Listening = 1, Recognized = 2, Error = 3 };

    using QObject::QObject;

    int state() const { return state_; }
    // Opens a listening turn; false when the recognizer cannot listen.
    bool beginListening()
    {
        ++listenRequests_;
        setState(Listening);
        return true;
    }
    void endListening()
    {
        if (state_ == Listening)
            setState(Idle);
    }
    int listenRequests() const { return listenRequests_; }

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
    // The inputs of the table changed: it is rebuilt when next needed.
    void rebuildGrammarLive() { phraseTableDirty_ = true; }

signals:
    void stateChanged(int state);
    void partialHeard(const QString& text);
    void commandRecognized(const QString& commandId, const QVariantMap& slotMap);
    void lowConfidence(const QString& heard);
    void grammarRebuildFailed(const QString& reason);

private:
    void setState(int state)
    {
        state_ = state;
        emit stateChanged(state);
    }

    int state_ = Idle;
    int listenRequests_ = 0;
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
