/*
 * Runs the grammar recognizer: sets it up on first need, gives it a JSGF grammar made from the
 * phrase table, opens and closes listening turns and turns its events into signals. beginListening
 * goes through ensureRecognizer, which opens the backend and has rebuildGrammar commit the
 * phrases. The backend's notification queues drainRecognitionEvents, which hands recognitions to
 * handleRecognition for the confidence test and the table lookup. sapiUnavailable_ records a
 * lasting set-up failure, while grammarCommitted_ can drop and be regained by a later rebuild.
 */
#include "voice/VoiceEngine.h"

#include "voice/PocketsphinxGrammarBackend.h"
#include "voice/WineDetect.h"

#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QTimer>
#include <QtDebug>

namespace veltrane {

namespace {

constexpr int kVoiceRecognizedHoldMs = 1100;
constexpr char kVoiceRuleName[] = "veltrane_voice_commands";
constexpr char kVoiceWineReason[] =
    "Speech recognition (SAPI) is unavailable under Wine/CrossOver — the local recognizer is used instead";

// JSGF reserves its punctuation; a word outside this set could change the grammar's shape.
bool voiceGrammarWordIsPlain(const QString& word)
{
    static const QRegularExpression plain(QStringLiteral("^[a-z0-9']+$"));
    return plain.match(word).hasMatch();
}

} // namespace

VoiceEngine::VoiceEngine(QObject* parent) : QObject(parent) {}

VoiceEngine::~VoiceEngine()
{
    if (recognizer_ && listening_)
        recognizer_->stopListening();
}

// The code is padded to eight hex digits: 5 reads "(hr=0x00000005)".
QString VoiceEngine::hrMessage(const QString& text, quint32 code)
{
    return QStringLiteral("%1 (hr=0x%2)").arg(text, QString::number(code, 16).rightJustified(8, QLatin1Char('0')));
}

bool VoiceEngine::ensureRecognizer(QString* reason)
{
    // A failure through here is sticky: later calls return the stored reason without creating
    // another backend.
    auto fail = [&](const QString& message) {
        sapiUnavailable_ = true;
        unavailableReason_ = message;
        if (reason)
            *reason = message;
        return false;
    };
    if (isRunningUnderWine())
        return fail(QString::fromUtf8(kVoiceWineReason));
    if (recognizer_ && grammarCommitted_ && !sapiUnavailable_)
        return true;
    if (sapiUnavailable_) {
        if (reason)
            *reason = unavailableReason_;
        return false;
    }
    if (recognizer_ && recognizerOpened_) {
        // A failed live rebuild left the grammar uncommitted: build again, SAPI stays usable.
        QString message;
        const bool built = rebuildGrammar(&message);
        if (!built && reason)
            *reason = message;
        return built;
    }
    recognizer_ = backendFactory_ ? backendFactory_() : std::make_unique<PocketsphinxGrammarBackend>();
    if (!recognizer_)
        return fail(hrMessage(QStringLiteral("SpInprocRecognizer unavailable"), kVoiceGrammarFailCode));
    // The callback does no work itself. The queued call runs the drain from the event loop of the
    // engine's thread, and the QPointer makes a notification after the engine's destruction do
    // nothing.
    QPointer<VoiceEngine> self(this);
    recognizer_->setNotify([self] {
        if (self)
            QMetaObject::invokeMethod(self.data(), "drainRecognitionEvents", Qt::QueuedConnection);
    });
    QString step;
    quint32 code = kVoiceGrammarFailCode;
    if (!recognizer_->open(&step, &code)) {
        recognizer_.reset();
        return fail(hrMessage(step, code));
    }
    // Set before the build, because rebuildGrammar refuses to run without it; a failed first build
    // takes it back together with the recognizer.
    recognizerOpened_ = true;
    QString message;
    if (!rebuildGrammar(&message)) {
        recognizer_.reset();
        recognizerOpened_ = false;
        return fail(message);
    }
    return true;
}

// Commits the table's phrases as one rule of alternatives. On failure the grammar text and the
// accepted count keep the values of the last successful commit.
bool VoiceEngine::rebuildGrammar(QString* message)
{
    if (!recognizer_ || !recognizerOpened_) {
        if (message)
            *message = QStringLiteral("grammar not created");
        return false;
    }
    const QHash<QString, PhraseEntry> table = phrases();
    QStringList alternatives;
    for (auto it = table.cbegin(); it != table.cend(); ++it) {
        const QString& phrase = it.key();
        const QStringList words = phrase.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool heard = !words.isEmpty();
        // One word the grammar cannot hold or the recognizer does not know drops the whole phrase
        // from the grammar. It stays in the phrase table, so matchPhrase still finds it.
        for (const QString& word : words)
            heard = heard && voiceGrammarWordIsPlain(word) && recognizer_->knowsWord(word);
        if (!heard) {
            qWarning("voice: grammar rejected phrase '%s' (hr=0x%08lx)", qPrintable(phrase),
                     static_cast<unsigned long>(kVoiceGrammarFailCode));
            continue;
        }
        alternatives << words.join(QLatin1Char(' '));
    }
    if (alternatives.isEmpty()) {
        if (message)
            *message = QStringLiteral("no phrases accepted by the grammar");
        return false;
    }
    alternatives.sort();  // the hash's order changes per run; the grammar should not
    // With the phrases "open dom" and "dom" the rule reads "public <veltrane_voice_commands> = dom
    // | open dom;".
    const QString jsgf = QStringLiteral("#JSGF V1.0;\ngrammar veltrane;\npublic <%1> = %2;\n")
                             .arg(QLatin1String(kVoiceRuleName), alternatives.join(QStringLiteral(" | ")));
    quint32 code = kVoiceGrammarFailCode;
    if (!recognizer_->commitGrammar(jsgf, &code)) {
        grammarCommitted_ = false;
        if (message)
            *message = hrMessage(QStringLiteral("grammar Commit failed"), code);
        return false;
    }
    grammarText_ = jsgf;
    grammarCommitted_ = true;
    acceptedPhraseCount_ = int(alternatives.size());
    return true;
}

void VoiceEngine::rebuildGrammarLive()
{
    // Marked even without a recognizer, so that the next reader of the table builds it from the
    // new inputs.
    phraseTableDirty_ = true;
    if (!recognizer_ || !recognizerOpened_)
        return;
    QString message;
    if (!rebuildGrammar(&message)) {
        // rebuildGrammar leaves the flag alone when no phrase is accepted. Clearing it here sends
        // the next ensureRecognizer into another build instead of letting it report ready with an
        // outdated grammar.
        grammarCommitted_ = false;
        qWarning("voice: live grammar rebuild failed - %s", qPrintable(message));
        emit grammarRebuildFailed(message);
    }
}

void VoiceEngine::failListening(const QString& reason)
{
    // Stored before the state changes, so a slot directly connected to stateChanged already reads
    // the new reason.
    lastError_ = reason;
    listening_ = false;
    setState(Error);
}

bool VoiceEngine::beginListening()
{
    // Counts requests, not turns: a call while already listening and one that fails both add to
    // it.
    ++listenRequests_;
    if (listening_)
        return true;
    QString reason;
    if (!ensureRecognizer(&reason)) {
        failListening(reason);
        return false;
    }
    QString step;
    quint32 code = kVoiceGrammarFailCode;
    if (!recognizer_->startListening(&step, &code)) {
        // Not sticky: the next turn tries the microphone again.
        failListening(hrMessage(step, code));
        return false;
    }
    listening_ = true;
    setState(Listening);
    return true;
}

void VoiceEngine::endListening()
{
    if (recognizer_ && listening_)
        recognizer_->stopListening();
    listening_ = false;
    // An Error state stays visible after the turn ends; it is left when a later beginListening
    // succeeds.
    if (state_ == Listening || state_ == Recognized)
        setState(Idle);
}

void VoiceEngine::drainRecognitionEvents()
{
    if (!recognizer_)
        return;
    VoiceGrammarEvent event;
    // The recognizer is tested again on each pass because the signals emitted below run outside
    // code between two events.
    while (recognizer_ && recognizer_->takeEvent(&event)) {
        const QString text = event.hasResult ? event.text : QString();
        switch (event.kind) {
        case VoiceGrammarEvent::Recognition:
            handleRecognition(event);
            break;
        case VoiceGrammarEvent::Hypothesis:
            if (!text.isEmpty())
                emit partialHeard(text);
            break;
        case VoiceGrammarEvent::FalseRecognition:
            emit lowConfidence(text);
            break;
        }
        // Cleared so that no text or confidence of this event carries over into the next one.
        event = VoiceGrammarEvent{};
    }
}

void VoiceEngine::handleRecognition(const VoiceGrammarEvent& event)
{
    const QString text = event.hasResult ? event.text : QString();
    bool low = false;
    if (event.hasResult) {
        // The backend's own verdict counts whatever the number says. A confidence outside 0 to 1
        // is not compared: at a threshold of 0.35, 0.34 is low, 0.35 passes and -1 leaves the
        // verdict to the class.
        low = event.lowConfidenceClass;
        // Read at every recognition: the shell may change it between turns.
        if (event.confidence >= 0.0 && event.confidence <= 1.0 && event.confidence < confidenceThreshold_)
            low = true;
    }
    QString commandId;
    QVariantMap slotMap;
    // An event without a result arrives here with empty text and is reported as low confidence, as
    // is a phrase missing from the table.
    if (text.isEmpty() || low || !matchPhrase(text, &commandId, &slotMap)) {
        emit lowConfidence(text);
        return;
    }
    setState(Recognized);
    emit commandRecognized(commandId, slotMap);
    // The state returns after the hold only if it is still Recognized, so a turn ended or failed
    // meanwhile is not overwritten. Having the engine as context drops the timer when the engine
    // is destroyed.
    QTimer::singleShot(kVoiceRecognizedHoldMs, this, [this] {
        if (state_ == Recognized)
            setState(listening_ ? Listening : Idle);
    });
}

} // namespace veltrane
