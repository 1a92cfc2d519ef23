// The grammar recognizer's command listening as the shell reaches it. Until the system
// recognizer is built it hears nothing: listening only moves its state, so the talk
// button, the cues and the overlay follow a turn; it counts the times it was asked to listen.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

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

    // The command phrase table; out of date until first built and after its sources change.
    bool phraseTableOutOfDate() const { return phraseTableOutOfDate_; }
    void markPhraseTableOutOfDate() { phraseTableOutOfDate_ = true; }
    void buildPhraseTable()
    {
        ++phraseTableBuilds_;
        phraseTableOutOfDate_ = false;
    }
    int phraseTableBuilds() const { return phraseTableBuilds_; }
    // The spoken forms of the panel names.
    QStringList panelPhrases() const { return panelPhrases_; }
    void setPanelPhrases(const QStringList& phrases) { panelPhrases_ = phrases; }

    // The symbols the grammar knows.
    void setSymbols(const QStringList& symbols) { symbols_ = symbols; }
    const QStringList& symbols() const { return symbols_; }
    // Confidence under which a phrase is "say again", 0 to 1.
    void setConfidenceThreshold(double threshold) { confidenceThreshold_ = threshold; }
    double confidenceThreshold() const { return confidenceThreshold_; }
    bool tradeVerbsEnabled() const { return tradeVerbs_; }
    void setTradeVerbsEnabled(bool enabled) { tradeVerbs_ = enabled; }
    // Rebuilds the grammar in place; the phrase table follows at the next build.
    void rebuildGrammarLive() { phraseTableOutOfDate_ = true; }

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
    bool phraseTableOutOfDate_ = true;
    int phraseTableBuilds_ = 0;
    QStringList panelPhrases_;
    QStringList symbols_;
    double confidenceThreshold_ = 0.35;
    bool tradeVerbs_ = false;
};

} // namespace veltrane
