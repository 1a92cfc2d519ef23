// The system speech recognizer's command listening as the shell reaches it. Until
// recognition is built it hears nothing and counts the times it was asked to listen.
#pragma once

#include <QStringList>

namespace veltrane {

class VoiceEngine {
public:
    void beginListening() { ++listenRequests_; }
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

private:
    int listenRequests_ = 0;
    bool phraseTableOutOfDate_ = true;
    int phraseTableBuilds_ = 0;
    QStringList panelPhrases_;
};

} // namespace veltrane
