/*
 * Recognises spoken commands by running captured audio through a pocketsphinx decoder bound to a
 * JSGF grammar. open must succeed first; knowsWord then adds missing words to the dictionary
 * before commitGrammar loads a grammar that uses them. While listening, feedPcm cuts the audio
 * into utterances at each silence and queues hypotheses and results, which takeEvent hands out in
 * order. Without the model path macro open fails, and decoder_ stays null.
 */
#include "voice/PocketsphinxGrammarBackend.h"

#include "audio/SoundEngine.h"
#include "voice/VoiceCapture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMutexLocker>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
#include <pocketsphinx.h>
#endif

namespace veltrane {

namespace {
constexpr char kPocketsphinxSearchName[] = "veltrane_voice_commands";
// Longer unknown words are not symbols; spelling them would let noise into the grammar.
constexpr qsizetype kSpelledWordMaxLetters = 4;
}

struct PocketsphinxGrammarDecoder {
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    cmd_ln_t* config = nullptr;
    ps_decoder_t* decoder = nullptr;
    // Either pointer may still be null when open gave up halfway. The decoder goes first because
    // it was built from the config.
    ~PocketsphinxGrammarDecoder()
    {
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
#endif
};

PocketsphinxGrammarBackend::PocketsphinxGrammarBackend() = default;

PocketsphinxGrammarBackend::~PocketsphinxGrammarBackend()
{
    // The chunk handler holds this, so capture must stop while the decoder and the event queue
    // still exist.
    if (capture_)
        capture_->stop();
}

bool PocketsphinxGrammarBackend::open(QString* step, quint32* code)
{
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    const std::string models = VELTRANE_VOICE_POCKETSPHINX_MODELS;
    const std::string hmm = models + "/en-us/en-us";
    const std::string dict = models + "/en-us/cmudict-en-us.dict";
    auto decoder = std::make_unique<PocketsphinxGrammarDecoder>();
    // The argument list is variadic and needs its closing nullptr; the log goes to /dev/null.
    decoder->config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.c_str(), "-dict", dict.c_str(), "-logfn",
                                  "/dev/null", nullptr);
    decoder->decoder = decoder->config ? ps_init(decoder->config) : nullptr;
    if (decoder->decoder) {
        // decoder_ is set only once fully built, so a non-null decoder_ means a usable one in the
        // other methods.
        decoder_ = std::move(decoder);
        return true;
    }
#endif
    *step = QStringLiteral("CreateRecoContext failed (no speech engine?)");
    *code = kVoiceGrammarFailCode;
    return false;
}

bool PocketsphinxGrammarBackend::knowsWord(const QString& word)
{
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    if (!decoder_)
        return false;
    ps_decoder_t* ps = decoder_->decoder;
    auto phonesOf = [ps](const QString& spelling) {
        // The library returns a malloc'd string or null. It is copied before it is freed, and an
        // unknown word comes back as an empty array.
        char* phones = ps_lookup_word(ps, spelling.toUtf8().constData());
        QByteArray found(phones ? phones : "");
        std::free(phones);
        return found;
    };
    if (!phonesOf(word).isEmpty())
        return true;
    // Panel names run words together ("watchlist", "heatmap"): say them as their parts.
    for (qsizetype split = 2; split + 2 <= word.size(); ++split) {
        // Both parts have at least two letters, so a four-letter word has the single split 2 + 2.
        // The first split with two known parts wins, which favours the shortest head.
        const QByteArray head = phonesOf(word.left(split));
        const QByteArray tail = head.isEmpty() ? QByteArray() : phonesOf(word.mid(split));
        // FALSE leaves the active search as it is; the word takes part once commitGrammar loads
        // the next grammar. A later lookup finds it in the dictionary directly.
        if (!tail.isEmpty())
            return ps_add_word(ps, word.toUtf8().constData(), (head + ' ' + tail).constData(), FALSE) >= 0;
    }
    // Symbols are said letter by letter ("nq", "rty", "qqq").
    if (word.size() > kSpelledWordMaxLetters)
        return false;
    QByteArray spelled;
    for (const QChar letter : word) {
        const QByteArray phones = letter.isLetter() ? phonesOf(QString(letter)) : QByteArray();
        // One character without phones rejects the whole word, so "es1" fails on its digit.
        if (phones.isEmpty())
            return false;
        spelled += (spelled.isEmpty() ? "" : " ") + phones;
    }
    return ps_add_word(ps, word.toUtf8().constData(), spelled.constData(), FALSE) >= 0;
#else
    Q_UNUSED(word);
    return false;
#endif
}

bool PocketsphinxGrammarBackend::commitGrammar(const QString& jsgf, quint32* code)
{
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    if (decoder_) {
        // The search must not change in the middle of an utterance. Closing it here can still
        // queue a result under the old grammar.
        if (utteranceOpen_)
            finishUtterance();
        ps_decoder_t* ps = decoder_->decoder;
        if (ps_set_jsgf_string(ps, kPocketsphinxSearchName, jsgf.toUtf8().constData()) >= 0
            && ps_set_search(ps, kPocketsphinxSearchName) >= 0) {
            // Closing the utterance above would otherwise leave a running session deaf after a
            // grammar change.
            if (listening_) {
                ps_start_utt(ps);
                utteranceOpen_ = true;
            }
            return true;
        }
    }
#else
    Q_UNUSED(jsgf);
#endif
    *code = kVoiceGrammarFailCode;
    return false;
}

// code receives the failure value before any step runs and keeps it on success too, so callers
// must go by the return value.
bool PocketsphinxGrammarBackend::startListening(QString* step, quint32* code)
{
    *code = kVoiceGrammarFailCode;
    if (!decoder_) {
        *step = QStringLiteral("recognizer activation failed");
        return false;
    }
    // Headless runs touch no audio device: the recognizer listens to silence.
    if (!isHeadlessAudioRun()) {
        // The capture object is kept between sessions, so the connection is made once and a
        // restart does not deliver each chunk twice.
        if (!capture_) {
            capture_ = std::make_unique<VoiceCapture>();
            // Chunks come on the capture thread; the final one of a stop comes on ours.
            QObject::connect(capture_.get(), &VoiceCapture::pcmChunk, capture_.get(),
                             [this](const QByteArray& pcm) { feedPcm(pcm); });
        }
        if (!capture_->start()) {
            *step = QStringLiteral("no audio input device");
            return false;
        }
    }
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    if (ps_start_utt(decoder_->decoder) < 0) {
        // Undoes the capture start, so a failed call leaves no device running.
        if (capture_)
            capture_->stop();
        *step = QStringLiteral("recognizer activation failed");
        return false;
    }
#endif
    utteranceOpen_ = true;
    heardSpeech_ = false;
    lastHypothesis_.clear();
    listening_ = true;
    return true;
}

void PocketsphinxGrammarBackend::stopListening()
{
    if (capture_) {
        capture_->stop();
        // Chunks the capture thread posted before it stopped belong to this utterance.
        QCoreApplication::sendPostedEvents(capture_.get(), QEvent::MetaCall);
    }
    // Cleared only after the posted chunks are handled: a pause among them ends one utterance, and
    // the speech behind it still needs a new one.
    listening_ = false;
    if (utteranceOpen_)
        finishUtterance();
}

void PocketsphinxGrammarBackend::feedPcm(const QByteArray& floatPcm)
{
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    if (!decoder_ || !utteranceOpen_)
        return;
    // Bytes short of a whole float are dropped: 10 bytes give 2 samples.
    const auto count = std::size_t(floatPcm.size()) / sizeof(float);
    if (count == 0)
        return;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        float value = 0.0f;
        // memcpy because the byte array need not be aligned for float.
        std::memcpy(&value, floatPcm.constData() + i * sizeof(float), sizeof(float));
        if (!std::isfinite(value))
            value = 0.0f;
        // Values are bounded before the cast, since an out-of-range float to integer conversion is
        // undefined. 1.0 becomes 32767, -1.0 becomes -32767 and 0.5 becomes 16383.
        value = value > 1.0f ? 1.0f : (value < -1.0f ? -1.0f : value);
        samples[i] = std::int16_t(value * 32767.0f);
    }
    ps_decoder_t* ps = decoder_->decoder;
    ps_process_raw(ps, samples.data(), samples.size(), FALSE, FALSE);
    const bool inSpeech = ps_get_in_speech(ps) != 0;
    const char* hyp = ps_get_hyp(ps, nullptr);
    const QString hypothesis = QString::fromUtf8(hyp ? hyp : "");
    // The decoder repeats its current guess for each chunk, so only a changed text becomes an
    // event.
    if (!hypothesis.isEmpty() && hypothesis != lastHypothesis_) {
        lastHypothesis_ = hypothesis;
        VoiceGrammarEvent event;
        event.kind = VoiceGrammarEvent::Hypothesis;
        event.text = hypothesis;
        queue(event);
    }
    if (inSpeech) {
        // Silence before the first speech must not end the utterance, so this flag arms the branch
        // below.
        heardSpeech_ = true;
    } else if (heardSpeech_) {
        // Silence after speech ends the utterance; the next one starts at once.
        finishUtterance();
        if (listening_) {
            ps_start_utt(ps);
            utteranceOpen_ = true;
        }
    }
#else
    Q_UNUSED(floatPcm);
#endif
}

// Needs a decoder: callers check utteranceOpen_, which is set only after decoder_ was found
// non-null.
void PocketsphinxGrammarBackend::finishUtterance()
{
    utteranceOpen_ = false;
#ifdef VELTRANE_VOICE_POCKETSPHINX_MODELS
    ps_decoder_t* ps = decoder_->decoder;
    ps_end_utt(ps);
    // Saved before the reset, because the empty-text case below still has to tell noise from
    // silence.
    const bool heard = heardSpeech_;
    heardSpeech_ = false;
    lastHypothesis_.clear();
    const char* hyp = ps_get_hyp(ps, nullptr);
    VoiceGrammarEvent event;
    event.text = QString::fromUtf8(hyp ? hyp : "");
    if (event.text.isEmpty()) {
        // Speech that fits no phrase is a false recognition; plain silence is nothing.
        if (!heard)
            return;
        event.kind = VoiceGrammarEvent::FalseRecognition;
    } else {
        // The library gives the probability as a logarithm in its own base; logmath_exp turns it
        // back into a linear value, so log 0 becomes 1.0.
        event.confidence = logmath_exp(ps_get_logmath(ps), ps_get_prob(ps));
    }
    queue(event);
#endif
}

void PocketsphinxGrammarBackend::queue(const VoiceGrammarEvent& event)
{
    {
        QMutexLocker lock(&eventsMutex_);
        events_.append(event);
    }
    // Called after the lock is released: the mutex is not recursive, and a listener that calls
    // takeEvent at once would otherwise deadlock.
    notifyEvents();
}

bool PocketsphinxGrammarBackend::takeEvent(VoiceGrammarEvent* event)
{
    QMutexLocker lock(&eventsMutex_);
    // An empty queue leaves the caller's event untouched, so it can be drained by calling until
    // false.
    if (events_.isEmpty())
        return false;
    *event = events_.takeFirst();
    return true;
}

} // namespace veltrane
