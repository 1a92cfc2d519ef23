// Routes a free-speech transcript onto the command phrase table: a command with the
// market and timeframe heard, "say again" for a short miss, or a question for the
// assistant for a longer one. GUI thread.
#pragma once

#include "voice/PhraseEntry.h"
#include "voice/TranscriptMatch.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <memory>

namespace veltrane {

class VoiceEngine;

class TranscriptRouter : public QObject {
    Q_OBJECT
public:
    explicit TranscriptRouter(VoiceEngine* engine, QObject* parent = nullptr);
    ~TranscriptRouter() override;

    // Percent, held to 0..100; a non-number leaves it as it was.
    void setConfidenceThreshold(double percent);
    double threshold() const { return threshold_; }
    VoiceEngine* engine() const { return voiceEngine_; }

    // The command a transcript reaches, if any; reads the engine's current table and
    // symbols. A fuzzy match never reaches a trade command.
    TranscriptMatch parse(const QString& transcript) const;

    // What a transcript can reach, as indented JSON for the diagnostics: the commands in
    // the given (registry) order, the symbols and the spoken timeframes.
    static QByteArray commandCatalogJson(const QList<PhraseCommand>& commands, const QStringList& symbols,
                                         const QList<QPair<QString, QString>>& timeframes, bool includeTrade);

public slots:
    // Emits exactly one of the three signals.
    void routeTranscript(const QString& transcript);

signals:
    void commandRecognized(const QString& commandId, const QVariantMap& slotMap);
    void lowConfidence(const QString& heard);
    void escalateToLlm(const QString& heard);

private:
    struct ScoringCache;
    const ScoringCache& scoringCache() const;

    QPointer<VoiceEngine> voiceEngine_;
    double threshold_ = 82.0;
    // What each phrase of the engine's current table needs for scoring, made once per
    // build of the table.
    mutable std::unique_ptr<ScoringCache> scoringCache_;
};

} // namespace veltrane
