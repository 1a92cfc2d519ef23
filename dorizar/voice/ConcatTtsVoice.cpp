/*
 * Speaks a line by joining recorded clips, and hands it to a neural or system voice when clips
 * cannot say it. A manifest gives each clip key its spoken text; speak() matches the line's tokens
 * against those phrases and the number clips, and a pool task then decodes, trims, levels and
 * joins the files into one buffer. playSplice() gives that buffer to the sound engine, and
 * drainCheck() reports the end. lineGeneration_ ties a splice to its line, so a later speak() or
 * stop() voids the result. While a preloaded manifest is still being read, the newest line is
 * held.
 */
#include "voice/ConcatTtsVoice.h"

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "ui/Translate.h"
#include "voice/SapiTtsVoice.h"
#include "voice/VoicePacks.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaObject>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <memory>
#include <mutex>
#include <numbers>

namespace veltrane {
namespace {

constexpr char kManifestFile[] = "_manifest.json";
// A 10 ms window below this level counts as silence in trimSilence().
constexpr double kVoicedRms = 0.005;
constexpr double kLevelTargetRms = 0.16;
constexpr double kLevelPeak = 0.84;
constexpr int kSentenceGapMs = 340;
constexpr int kNumberGapMs = 50;
constexpr int kWordGapMs = 100;

// Tokens end at these characters. The full stop is among them, so tokenizeForClips() has to test
// for a decimal point before it asks here.
bool isClipSeparator(QChar c)
{
    if (c.isSpace())
        return true;
    switch (c.unicode()) {
    case ',': case '-': case '.': case ':': case ';':
    case 0x2013: case 0x2014: case 0x3001: case 0x3002:
    case 0xFF01: case 0xFF0C: case 0xFF1A: case 0xFF1B: case 0xFF1F:
        return true;
    default:
        return false;
    }
}

QString twoDigits(qint64 n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

// Needs n from 100 to 999, because n / 100 is written as a single digit after "num_0". 250 gives
// num_02, num_hundred, num_50; 105 gives num_01, num_hundred, num_oh_5; 300 stops after
// num_hundred.
void appendHundreds(qint64 n, QStringList& keys)
{
    keys.append(QStringLiteral("num_0%1").arg(n / 100));
    keys.append(QStringLiteral("num_hundred"));
    const qint64 rest = n % 100;
    if (rest >= 10)
        keys.append(QStringLiteral("num_") + twoDigits(rest));
    else if (rest > 0)
        keys.append(QStringLiteral("num_oh_%1").arg(rest));
}

double rootMeanSquare(const float* samples, std::size_t count)
{
    if (count == 0)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = 0; i < count; ++i)
        sum += double(samples[i]) * double(samples[i]);
    return std::sqrt(sum / double(count));
}

// Needs a non-empty input and positive rates: in.size() - 1 would wrap around on an empty one.
// spliceClipFiles() checks both before it calls.
std::vector<float> resampleLinear(const std::vector<float>& in, int fromRate, int toRate)
{
    const std::size_t length =
        std::max<std::size_t>(1, std::size_t(double(in.size()) * double(toRate) / double(fromRate)));
    std::vector<float> out(length);
    const std::size_t last = in.size() - 1;
    for (std::size_t k = 0; k < length; ++k) {
        // Each output sample is placed on the input's time line and mixed from its two neighbours.
        // From 44100 to 22050, output 3 reads input position 6. At the end both indexes stop at
        // the last sample, which is then held.
        const double position = double(k) * double(fromRate) / double(toRate);
        const std::size_t i0 = std::min(std::size_t(position), last);
        const std::size_t i1 = std::min(i0 + 1, last);
        const double frac = position - double(i0);
        out[k] = float(in[i0] + (in[i1] - in[i0]) * frac);
    }
    return out;
}

void levelClip(std::vector<float>& clip)
{
    const double rms = rootMeanSquare(clip.data(), clip.size());
    if (rms < 0.00001)
        return;
    // Brings the clip towards the target loudness, by a factor of 4 at most either way. The peak
    // limit below can lower the gain further: with an RMS of 0.08 and a peak of 0.6 the gain
    // starts at 2.0, but 0.84 / 0.6 cuts it to 1.4.
    double gain = std::clamp(kLevelTargetRms / rms, 0.25, 4.0);
    float peak = 0.0f;
    for (float s : clip)
        peak = std::max(peak, std::abs(s));
    if (peak > 0.000001f && kLevelPeak / peak < gain)
        gain = kLevelPeak / peak;
    for (float& s : clip)
        s = std::clamp(float(s * gain), -1.0f, 1.0f);
}

void fadeClip(std::vector<float>& clip, int rate)
{
    // The fade lasts 8 ms, which is 192 samples at 24000 Hz, but never more than half the clip, so
    // the fade-in and the fade-out cannot overlap.
    const std::size_t fade = std::min(std::max<std::size_t>(1, std::size_t(rate) * 8 / 1000), clip.size() / 2);
    for (std::size_t k = 0; k < fade; ++k) {
        // A raised cosine: the weight is 0 at the outermost sample and 0.5 halfway in. Both clip
        // ends therefore start from zero and meet the silent gaps without a click.
        const float w = float((1.0 - std::cos(std::numbers::pi * double(k) / double(fade))) / 2.0);
        clip[k] *= w;
        clip[clip.size() - 1 - k] *= w;
    }
}

QStringList splitClipSentences(const QString& line)
{
    QStringList sentences;
    QString current;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line.at(i);
        current.append(c);
        if (c != QLatin1Char('.') && c != QLatin1Char('!') && c != QLatin1Char('?'))
            continue;
        // A stop between two digits is a decimal point, so "Up 4.25 now. Hold." splits into "Up
        // 4.25 now." and "Hold.".
        const bool betweenDigits = i > 0 && i + 1 < line.size() && line.at(i - 1).isDigit() && line.at(i + 1).isDigit();
        if (betweenDigits)
            continue;
        // The closing mark stays with its sentence. In a run such as "..." each further stop
        // becomes a sentence of its own, which has no tokens and so makes lookupPhrase() fail with
        // "(empty)".
        if (!current.trimmed().isEmpty())
            sentences.append(current.trimmed());
        current.clear();
    }
    if (!current.trimmed().isEmpty())
        sentences.append(current.trimmed());
    return sentences;
}

} // namespace

// Used for both the manifest texts and the spoken lines. The two must be cut by the same rules, or
// phrases would no longer match. "New high, 4.25" becomes new, high, 4.25.
QStringList tokenizeForClips(const QString& text)
{
    QStringList tokens;
    QString current;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i).toLower();
        if (c == QLatin1Char('.') && !current.isEmpty() && current.back().isDigit() && i + 1 < text.size()
            && text.at(i + 1).isDigit()) {
            current.append(c);
            continue;
        }
        if (isClipSeparator(c)) {
            if (!current.isEmpty())
                tokens.append(current);
            current.clear();
            continue;
        }
        current.append(c);
    }
    if (!current.isEmpty())
        tokens.append(current);
    return tokens;
}

// Accepts an optional sign, ASCII digits and at most one stop, with at least one digit. ".5" and
// "5." pass; "1.2.3", "." and "5k" do not.
bool isNumberToken(const QString& token)
{
    QStringView rest(token);
    if (rest.startsWith(QLatin1Char('-')) || rest.startsWith(QLatin1Char('+')))
        rest = rest.mid(1);
    if (rest.isEmpty())
        return false;
    int digits = 0;
    int stops = 0;
    for (const QChar c : rest) {
        if (c.isDigit() && c.unicode() < 128)
            ++digits;
        else if (c == QLatin1Char('.') && ++stops <= 1)
            continue;
        else
            return false;
    }
    return digits > 0;
}

// Covers 0 to 999999 and leaves keys untouched when it refuses. 7 gives num_07, and 12005 gives
// num_12, num_thousand, num_oh_5.
bool integerClipKeys(qint64 n, QStringList& keys)
{
    if (n < 0)
        return false;
    if (n < 100) {
        keys.append(QStringLiteral("num_") + twoDigits(n));
        return true;
    }
    if (n < 1000) {
        appendHundreds(n, keys);
        return true;
    }
    if (n > 999999)
        return false;
    // Recurses once at most, because n / 1000 is between 1 and 999 here.
    if (!integerClipKeys(n / 1000, keys))
        return false;
    keys.append(QStringLiteral("num_thousand"));
    const qint64 rest = n % 1000;
    if (rest >= 100)
        appendHundreds(rest, keys);
    else if (rest >= 10)
        keys.append(QStringLiteral("num_") + twoDigits(rest));
    else if (rest > 0)
        keys.append(QStringLiteral("num_oh_%1").arg(rest));
    return true;
}

bool numberClipKeys(const QString& token, QStringList& keys)
{
    QString text = token;
    bool negative = false;
    if (text.startsWith(QLatin1Char('-'))) {
        negative = true;
        text.remove(0, 1);
    } else if (text.startsWith(QLatin1Char('+'))) {
        text.remove(0, 1);
    }
    const qsizetype stop = text.indexOf(QLatin1Char('.'));
    QString whole = stop < 0 ? text : text.left(stop);
    const QString fraction = stop < 0 ? QString() : text.mid(stop + 1);
    // Lets ".5" be read as zero point five.
    if (whole.isEmpty())
        whole = QStringLiteral("0");
    bool ok = false;
    const qint64 n = whole.toLongLong(&ok, 10);
    if (!ok)
        return false;
    // Keys are gathered apart from the caller's list and added only on success, so a refused token
    // leaves no half number in the line.
    QStringList out;
    if (negative)
        out.append(QStringLiteral("num_minus"));
    if (!integerClipKeys(n, out))
        return false;
    if (!fraction.isEmpty()) {
        out.append(QStringLiteral("num_point"));
        // The fraction is read digit by digit: "4.25" gives num_04, num_point, num_02, num_05.
        // Zeros at the end are spoken too.
        for (const QChar c : fraction) {
            if (!c.isDigit() || c.unicode() >= 128)
                return false;
            out.append(QStringLiteral("num_0%1").arg(c.digitValue()));
        }
    }
    // The interface language names the number clips even while English clips are wanted.
    const QString language = currentLanguage();
    if (language != QLatin1String("en")) {
        for (QString& key : out)
            key.prepend(language + QLatin1Char('_'));
    }
    keys.append(out);
    return true;
}

QString clipLanguage(const QString& key)
{
    static const QStringList languages{QStringLiteral("zh"), QStringLiteral("ko"), QStringLiteral("es"),
                                       QStringLiteral("de"), QStringLiteral("fr"), QStringLiteral("ja"),
                                       QStringLiteral("pt"), QStringLiteral("it"), QStringLiteral("ar")};
    // The language is a two-letter prefix with an underscore: "de_num_04" is German, while
    // "num_04" has no such prefix and counts as English.
    if (key.size() > 3 && key.at(2) == QLatin1Char('_') && languages.contains(key.left(2)))
        return key.left(2);
    return QStringLiteral("en");
}

std::vector<float> trimSilence(const std::vector<float>& samples, int sampleRate)
{
    const std::size_t window = std::max(1, sampleRate / 100);
    std::size_t first = samples.size();
    std::size_t end = 0;
    for (std::size_t start = 0; start < samples.size(); start += window) {
        const std::size_t count = std::min(window, samples.size() - start);
        if (rootMeanSquare(samples.data() + start, count) < kVoicedRms)
            continue;
        first = std::min(first, start);
        end = start + count;
    }
    // No window reached the voiced level. The empty result tells spliceClipFiles() to leave the
    // clip out, along with its gap.
    if (first >= end)
        return {};
    // Keeps 25 ms on each side of the voiced part so that soft starts and endings survive. At
    // 24000 Hz the margin is 600 samples: voiced from 4800 to 9600, the copy runs from 4200 to
    // 10200.
    const std::size_t margin = std::size_t(std::max(0, sampleRate * 25 / 1000));
    const std::size_t from = first > margin ? first - margin : 0;
    const std::size_t to = std::min(samples.size(), end + margin);
    return std::vector<float>(samples.begin() + qsizetype(from), samples.begin() + qsizetype(to));
}

// -- the voice --

ConcatTtsVoice::ConcatTtsVoice(QObject* parent)
    : TtsVoice(parent), neural(new NeuralTtsVoice(this)), drainTimer(new QTimer(this))
{
    // The neural voice may finish after its line was replaced or stopped. The flag is cleared in
    // those cases, and this keeps its end from being reported as the end of another line.
    connect(neural, &TtsVoice::speechFinished, this, [this] {
        if (!neuralFallbackActive)
            return;
        neuralFallbackActive = false;
        emit speechFinished();
    });
    drainTimer->setInterval(60);
    connect(drainTimer, &QTimer::timeout, this, &ConcatTtsVoice::drainCheck);
    loadDefaultManifest();
}

ConcatTtsVoice::~ConcatTtsVoice()
{
    // The stream belongs to the shared sound engine, not to this object, and would stay open after
    // it.
    if (streamOpen)
        SoundEngine::instance().closeSpeechStream();
    drainTimer->stop();
}

QString ConcatTtsVoice::appFragDir()
{
    return QCoreApplication::applicationDirPath() + QStringLiteral("/audio/voice/frag");
}

ConcatTtsVoice::Manifest ConcatTtsVoice::readManifest(const QStringList& folders)
{
    return readManifest(folders, appFragDir());
}

// Tries the folders in order and takes the first whose manifest gives at least one phrase; later
// folders are not merged in. A file that is missing, fails to parse or gives no phrases is logged
// and passed over. It touches no object state, which is what lets preloadManifest() run it on a
// pool thread.
ConcatTtsVoice::Manifest ConcatTtsVoice::readManifest(const QStringList& folders, const QString& primaryFragDir)
{
    QList<Phrase> phrases;
    bool loaded = false;
    QString loadedFrom;
    for (const QString& folder : folders) {
        const QDir dir(folder);
        const int mp3Count = dir.exists() ? int(dir.entryList({QStringLiteral("*.mp3")}, QDir::Files).size()) : -1;
        const QString path = QDir::toNativeSeparators(dir.filePath(QLatin1String(kManifestFile)));
        QFile file(dir.filePath(QLatin1String(kManifestFile)));
        if (!file.open(QIODevice::ReadOnly)) {
            logFormat(LogLevel::Warn,
                      "ConcatTtsVoice: manifest probe FAILED — path={} dirExists={} mp3Count={} openError=\"{}\"",
                      path.toStdString(), dir.exists() ? "yes" : "no", mp3Count, file.errorString().toStdString());
            continue;
        }
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &error);
        if (error.error != QJsonParseError::NoError || !document.isObject()) {
            logFormat(LogLevel::Warn,
                      "ConcatTtsVoice: manifest PARSE failed — path={} bytes={} mp3Count={} parseError=\"{}\"",
                      path.toStdString(), file.size(), mp3Count, error.errorString().toStdString());
            continue;
        }
        const QJsonObject manifest = document.object();
        for (auto it = manifest.begin(); it != manifest.end(); ++it) {
            const QStringList tokens = it.value().isString() ? tokenizeForClips(it.value().toString()) : QStringList();
            // Entries without tokens must stay out: an empty phrase would match at every position
            // in lookupPhrase() without moving it forward, and its loop would not end.
            if (!tokens.isEmpty())
                phrases.append({tokens, it.key()});
        }
        if (phrases.isEmpty()) {
            logFormat(LogLevel::Warn, "ConcatTtsVoice: manifest parsed but yielded 0 phrases — path={} mp3Count={}",
                      path.toStdString(), mp3Count);
            continue;
        }
        loaded = true;
        loadedFrom = path;
        logFormat(LogLevel::Info, "ConcatTtsVoice: manifest LOADED — path={} dirExists=yes mp3Count={} phrases={}",
                  path.toStdString(), mp3Count, phrases.size());
        break;
    }
    // Longest phrases come first, and lookupPhrase() depends on that order for its greedy match.
    // The stable sort keeps phrases of equal length in manifest order.
    std::stable_sort(phrases.begin(), phrases.end(),
                     [](const Phrase& a, const Phrase& b) { return a.tokens.size() > b.tokens.size(); });
    if (loaded) {
        logFormat(LogLevel::Info, "ConcatTtsVoice: branded vocab loaded ({} phrases) from {}", phrases.size(),
                  loadedFrom.toStdString());
    } else {
        const QString primary = QDir::toNativeSeparators(primaryFragDir + QLatin1Char('/') + QLatin1String(kManifestFile));
        logFormat(LogLevel::Warn,
                  "ConcatTtsVoice: vocab manifest NOT loaded from any candidate (primary={}) — every line falls back "
                  "to the neural voice",
                  primary.toStdString());
    }
    return Manifest{std::move(phrases), loaded};
}

void ConcatTtsVoice::loadManifestFrom(const QStringList& folders)
{
    applyManifest(readManifest(folders));
}

void ConcatTtsVoice::applyManifest(Manifest manifest)
{
    phrases = std::move(manifest.phrases);
    loaded = manifest.loaded;
}

QStringList ConcatTtsVoice::defaultManifestFolders()
{
    const QString app = QCoreApplication::applicationDirPath();
    // The order is the priority: readManifest() stops at the first folder that works.
    return {appFragDir(), app + QStringLiteral("/../audio/voice/frag"), app + QStringLiteral("/resources/audio/voice/frag")};
}

namespace {

std::mutex& preloadedManifestMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::shared_future<ConcatTtsVoice::Manifest>& preloadedManifest()
{
    static std::shared_future<ConcatTtsVoice::Manifest> manifest;
    return manifest;
}

std::atomic<int>& constructorManifestReads()
{
    static std::atomic<int> reads{0};
    return reads;
}

} // namespace

void ConcatTtsVoice::preloadManifest()
{
    preloadManifest([folders = defaultManifestFolders(), primary = appFragDir()] {
        return readManifest(folders, primary);
    });
}

void ConcatTtsVoice::preloadManifest(std::function<Manifest()> read)
{
    const std::lock_guard lock(preloadedManifestMutex());
    // A read that no voice has taken yet is kept, so repeated calls do not queue a second one.
    if (preloadedManifest().valid())
        return;
    // packaged_task can only be moved, and the shared pointer gives the pool a job it can copy. It
    // also keeps the task alive until it has run.
    auto task = std::make_shared<std::packaged_task<Manifest()>>(std::move(read));
    preloadedManifest() = task->get_future().share();
    QThreadPool::globalInstance()->start([task] { (*task)(); });
}

int ConcatTtsVoice::manifestReadsInConstructor()
{
    return constructorManifestReads().load();
}

void ConcatTtsVoice::loadDefaultManifest()
{
    std::shared_future<Manifest> preloaded;
    {
        const std::lock_guard lock(preloadedManifestMutex());
        // Takes the result out of the shared slot, so one preload serves one voice. A voice built
        // later finds the slot empty and reads the manifest itself, unless preloadManifest() has
        // been called again.
        preloaded = std::exchange(preloadedManifest(), {});
    }
    if (!preloaded.valid()) {
        ++constructorManifestReads();
        loadManifestFrom(defaultManifestFolders());
        return;
    }
    // A read still running or queued behind the pool's work is not done again here: on a
    // cold disk the listing and the parse would hold the GUI thread.
    pendingManifest_ = std::move(preloaded);
    takePendingManifest();
}

void ConcatTtsVoice::takePendingManifest()
{
    constexpr int kManifestPollMs = 5;
    if (!pendingManifest_.valid())
        return;
    // A zero wait only asks for the state and does not block. While the read is not done, the
    // timer calls back here every 5 ms; with this as its context it dies with the voice.
    if (pendingManifest_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) {
        QTimer::singleShot(kManifestPollMs, this, &ConcatTtsVoice::takePendingManifest);
        return;
    }
    applyManifest(std::exchange(pendingManifest_, {}).get());
    if (!heldLine_)
        return;
    const HeldLine line = std::move(*heldLine_);
    // Cleared before the line is spoken, because isSpeaking() counts a held line as speech.
    heldLine_.reset();
    // The caller heard yes when it gave the line: a no now still ends the line for it.
    if (!speak(line.text, line.tier))
        finishLater();
}

QString ConcatTtsVoice::wantedLanguage() const
{
    return forceEnglish ? QStringLiteral("en") : currentLanguage();
}

// Walks the tokens from left to right, taking the longest phrase that fits and trying number clips
// only where no phrase does. With the phrases "new" and "new high", the tokens new, high, 42 give
// the clip for "new high" and then num_42. A single token that fits neither fails the whole
// sentence and is named in reason; clips is written only on success.
bool ConcatTtsVoice::lookupPhrase(const QString& sentence, QStringList* clips, QString* reason) const
{
    const QStringList tokens = tokenizeForClips(sentence);
    const QString wanted = wantedLanguage();
    QStringList keys;
    qsizetype c = 0;
    while (c < tokens.size()) {
        const Phrase* chosen = nullptr;
        for (const Phrase& phrase : phrases) {
            const qsizetype length = phrase.tokens.size();
            // Once a match is found, only phrases of the same length are still of interest, and
            // those are searched for one in the wanted language. Without one, the first match
            // stays and the language check below refuses the line.
            if (chosen && length < chosen->tokens.size())
                break;
            if (length > tokens.size() - c || !std::equal(phrase.tokens.begin(), phrase.tokens.end(), tokens.begin() + c))
                continue;
            if (!chosen) {
                chosen = &phrase;
                if (clipLanguage(phrase.clipKey) == wanted)
                    break;
            } else if (clipLanguage(phrase.clipKey) == wanted) {
                chosen = &phrase;
                break;
            }
        }
        if (chosen) {
            keys.append(chosen->clipKey);
            c += chosen->tokens.size();
            continue;
        }
        if (isNumberToken(tokens.at(c)) && numberClipKeys(tokens.at(c), keys)) {
            ++c;
            continue;
        }
        if (reason)
            *reason = tokens.at(c);
        return false;
    }
    if (keys.isEmpty()) {
        if (reason)
            *reason = QStringLiteral("(empty)");
        return false;
    }
    // A line is not mixed from clips in several languages: one clip in another language refuses it
    // all.
    for (const QString& key : std::as_const(keys)) {
        const QString language = clipLanguage(key);
        if (language != wanted) {
            if (reason)
                *reason = QStringLiteral("(lang %1 clip in %2 line: %3)").arg(language, wanted, key);
            return false;
        }
    }
    if (clips)
        *clips = keys;
    return true;
}

bool ConcatTtsVoice::resolveClips(const QString& line, QList<QStringList>* sentences, QString* reason) const
{
    const QStringList parts = splitClipSentences(line);
    QList<QStringList> resolved;
    QString why;
    bool allResolved = !parts.isEmpty();
    for (const QString& part : parts) {
        QStringList clips;
        if (!lookupPhrase(part, &clips, &why)) {
            allResolved = false;
            break;
        }
        resolved.append(clips);
    }
    if (!allResolved || resolved.isEmpty()) {
        // Second try with the line as one piece, for phrases that contain a stop themselves. For
        // the manifest text "up vs. plan", the sentence "up vs." alone finds no clip, but the
        // tokens up, vs, plan match together. The reason returned on failure is still the one from
        // the sentence pass.
        resolved.clear();
        QStringList whole;
        if (parts.isEmpty() || !lookupPhrase(line, &whole, nullptr)) {
            if (reason)
                *reason = why;
            return false;
        }
        resolved.append(whole);
    }
    const QString wanted = wantedLanguage();
    if (wanted != QLatin1String("en")) {
        // Clips in other languages may not be on disk yet, so each file is checked before the line
        // is accepted. A missing one requests its pack and refuses this line without waiting. A
        // missing English clip shows up later, as failedKey in the splice.
        for (const QStringList& clips : std::as_const(resolved)) {
            for (const QString& key : clips) {
                if (QFileInfo::exists(voicepacks::clipPath(appFragDir(), key)))
                    continue;
                if (reason)
                    *reason = key;
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(), [wanted] { voicepacks::Manager::instance().ensurePack(wanted); },
                    Qt::QueuedConnection);
                return false;
            }
        }
    }
    if (reason)
        reason->clear();
    if (sentences)
        *sentences = resolved;
    return true;
}

ConcatTtsVoice::Splice ConcatTtsVoice::spliceClips(const QList<QStringList>& sentences) const
{
    return spliceClipFiles(sentences);
}

// Runs on a pool thread and therefore uses no members. The first decoded clip sets the output
// rate, and clips with another rate are resampled to it. One clip that cannot be decoded discards
// the whole buffer, so a line with a hole is never played.
ConcatTtsVoice::Splice ConcatTtsVoice::spliceClipFiles(const QList<QStringList>& sentences)
{
    Splice out;
    bool added = false;
    for (const QStringList& sentence : sentences) {
        for (qsizetype i = 0; i < sentence.size(); ++i) {
            const QString& key = sentence.at(i);
            int decodedRate = 0;
            const QList<float> samples = decodeAudioFileMono(voicepacks::clipPath(appFragDir(), key), &decodedRate);
            if (samples.isEmpty() || decodedRate <= 0) {
                out.failedKey = key;
                out.pcm.clear();
                return out;
            }
            if (out.sampleRate == 0)
                out.sampleRate = decodedRate;
            std::vector<float> clip(samples.cbegin(), samples.cend());
            if (decodedRate != out.sampleRate)
                clip = resampleLinear(clip, decodedRate, out.sampleRate);
            clip = trimSilence(clip, out.sampleRate);
            if (clip.empty())
                continue;
            levelClip(clip);
            fadeClip(clip, out.sampleRate);
            if (added) {
                const bool numbers = i > 0 && sentence.at(i - 1).startsWith(QLatin1String("num_"))
                                     && key.startsWith(QLatin1String("num_"));
                // The gap goes before a clip and only once something audible has been added, so
                // the line does not open with silence. At 24000 Hz, two number clips are 1200
                // samples apart, other clips 2400, and a new sentence 8160.
                const int gapMs = i == 0 ? kSentenceGapMs : numbers ? kNumberGapMs : kWordGapMs;
                out.pcm.insert(out.pcm.end(), std::size_t(out.sampleRate) * std::size_t(gapMs) / 1000, 0.0f);
            }
            out.pcm.insert(out.pcm.end(), clip.begin(), clip.end());
            added = true;
        }
    }
    if (!added)
        out.sampleRate = 0;
    return out;
}

bool ConcatTtsVoice::speak(const QString& text, int tier)
{
    // Whatever line is still being spliced is replaced.
    ++lineGeneration_;
    splicing_ = false;
    if (pendingManifest_.valid()) {
        // Without phrases the line could not be resolved yet. Only one line is held, so a newer
        // one takes its place, and takePendingManifest() speaks it.
        heldLine_ = HeldLine{text, tier};
        return true;
    }
    QList<QStringList> sentences;
    QString why;
    bool resolved = resolveClips(text, &sentences, &why);
    if (!resolved && currentLanguage() != QLatin1String("en")) {
        // The flag makes wantedLanguage() answer English for this one lookup and must be cleared
        // right after it. The reason from the first lookup is kept for the log and the fallback.
        forceEnglish = true;
        QList<QStringList> english;
        resolved = resolveClips(text, &english, nullptr);
        forceEnglish = false;
        if (resolved) {
            logFormat(LogLevel::Info,
                      "ConcatTtsVoice: no clip in \"{}\" for \"{}\" — speaking it in Tavrin's English rather than "
                      "demoting",
                      currentLanguage().toStdString(), text.toStdString());
            sentences = english;
        }
    }
    if (!resolved) {
        logFormat(LogLevel::Info, "ConcatTtsVoice: line demoted to neural — first unresolved token \"{}\" in \"{}\"",
                  why.toStdString(), text.toStdString());
        cutClipAudio();
        return speakWithFallback(text, tier, why);
    }
    if (tier == 0) {
        if (neuralFallbackActive)
            neural->stop();
        if (systemFallbackActive_)
            system_->stop();
        systemFallbackActive_ = false;
    }
    neuralFallbackActive = false;
    cutClipAudio();
    if (isHeadlessAudioRun()) {
        // Without audio the line still counts as accepted, and its end is reported so that callers
        // waiting for speechFinished can go on.
        finishLater();
        return true;
    }
    // Decoding and splicing are worker work; a newer line or a stop makes this one stale.
    const quint64 line = lineGeneration_;
    splicing_ = true;
    runOnPool(
        this, [sentences] { return spliceClipFiles(sentences); },
        [this, line, text, tier](Splice splice) {
            // A stale result must return before splicing_ is touched: the flag may by now belong
            // to a newer line that is still being spliced.
            if (line != lineGeneration_)
                return;
            splicing_ = false;
            playSplice(splice, text, tier);
        });
    return true;
}

void ConcatTtsVoice::playSplice(const Splice& splice, const QString& text, int tier)
{
    // speak() has already returned true for this line, so each way out that plays nothing has to
    // report the end through finishLater().
    if (!splice.failedKey.isEmpty()) {
        logFormat(LogLevel::Warn, "ConcatTtsVoice: clip decode failed ({}) — falling back to neural",
                  splice.failedKey.toStdString());
        cutClipAudio();
        if (!speakWithFallback(text, tier, QString()))
            finishLater();
        return;
    }
    if (splice.pcm.empty()) {
        finishLater();
        return;
    }
    SoundEngine& sound = SoundEngine::instance();
    sampleRate = splice.sampleRate;
    // Maps a volume of 80 to a gain of 0.8; values outside 0 to 100 are clamped first.
    streamOpen = sound.openSpeechStream(sampleRate, float(std::clamp(volume, 0, 100)) / 100.0f);
    if (!streamOpen) {
        finishLater();
        return;
    }
    // The buffer is pushed in one go, and samples beyond the engine's limit are left out.
    sound.pushSpeechPcm(splice.pcm.data(), int(std::min<std::size_t>(splice.pcm.size(), SoundEngine::kSpeechBufferLimit)));
    sound.finishSpeechStream();
    drainTimer->start();
}

// A decode failure goes to the neural voice at its own tier; an unresolved line only at
// tier 0. When the neural voice cannot take it, the system voice says it, so the default
// voice is never silent for want of clips and a helper.
bool ConcatTtsVoice::speakWithFallback(const QString& text, int tier, const QString& why)
{
    const bool decodeFailure = why.isEmpty();
    QString neuralWhy;
    if (neural->isAvailable(&neuralWhy)) {
        // With a working neural voice, an unresolved line above or below tier 0 is refused here
        // and does not reach the system voice.
        if (!decodeFailure && tier != 0)
            return false;
        neuralFallbackActive = neural->speak(text, tier);
        if (neuralFallbackActive)
            return true;
    }
    if (!decodeFailure && tier == 0)
        logFormat(LogLevel::Warn, "ConcatTtsVoice: neural fallback refused — {}", why.toStdString());
    // The system voice is created on first need and then kept, so its finish signal is connected
    // just once. As with the neural voice, the flag filters out endings of lines that are no
    // longer current.
    if (!system_) {
        system_ = systemFactory_ ? systemFactory_() : new SapiTtsVoice;
        system_->setParent(this);
        connect(system_, &TtsVoice::speechFinished, this, [this] {
            if (!systemFallbackActive_)
                return;
            systemFallbackActive_ = false;
            emit speechFinished();
        });
    }
    // setRateVolume() passes new values only to the neural voice, so the system voice gets the
    // current ones before each line.
    system_->setRateVolume(rate, volume);
    if (!system_->isAvailable(nullptr))
        return false;
    logFormat(LogLevel::Info, "ConcatTtsVoice: neural voice unavailable ({}) — the system voice says \"{}\"",
              neuralWhy.toStdString(), text.toStdString());
    systemFallbackActive_ = system_->speak(text, tier);
    return systemFallbackActive_;
}

// Silences the clips without emitting speechFinished. A splice still on the pool is not affected;
// that takes a new lineGeneration_.
void ConcatTtsVoice::cutClipAudio()
{
    if (streamOpen)
        SoundEngine::instance().closeSpeechStream();
    streamOpen = false;
    drainTimer->stop();
}

void ConcatTtsVoice::finishLater()
{
    // Queued, so the caller of speak() has its return value before the signal arrives.
    QMetaObject::invokeMethod(this, &TtsVoice::speechFinished, Qt::QueuedConnection);
}

void ConcatTtsVoice::stop()
{
    // Voids a splice still on the pool, and dropping the held line below does the same for one
    // waiting on the manifest. Otherwise either could start to sound after the stop.
    ++lineGeneration_;
    splicing_ = false;
    heldLine_.reset();
    if (neuralFallbackActive)
        neural->stop();
    neuralFallbackActive = false;
    if (systemFallbackActive_)
        system_->stop();
    systemFallbackActive_ = false;
    cutClipAudio();
}

bool ConcatTtsVoice::isAvailable(QString* reason)
{
    if (isHeadlessAudioRun()) {
        if (reason)
            *reason = QString::fromUtf8(kHeadlessReason);
        return false;
    }
    return true;
}

bool ConcatTtsVoice::isSpeaking() const
{
    if (neuralFallbackActive)
        return neural->isSpeaking();
    if (systemFallbackActive_)
        return system_->isSpeaking();
    // Splicing and waiting for the manifest count as speaking although nothing sounds yet, so a
    // caller does not take the voice for idle right after speak().
    if (streamOpen || splicing_ || heldLine_)
        return true;
    return SoundEngine::instance().isSpeechActive();
}

void ConcatTtsVoice::poll()
{
    if (neuralFallbackActive) {
        neural->poll();
        return;
    }
    if (systemFallbackActive_) {
        system_->poll();
        return;
    }
    drainCheck();
}

// Reached from both the timer and poll(). Whichever first finds the stream played out clears
// streamOpen, so the end of a line is reported once.
void ConcatTtsVoice::drainCheck()
{
    if (!streamOpen) {
        drainTimer->stop();
        return;
    }
    if (!SoundEngine::instance().closeSpeechStreamWhenPlayedOut())
        return;
    streamOpen = false;
    drainTimer->stop();
    emit speechFinished();
}

void ConcatTtsVoice::setRateVolume(int newRate, int newVolume)
{
    TtsVoice::setRateVolume(newRate, newVolume);
    neural->setRateVolume(newRate, newVolume);
}

} // namespace veltrane
