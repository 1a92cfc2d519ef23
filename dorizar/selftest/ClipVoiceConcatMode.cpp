/*
 * Runs the concatenating voice over the lines the program can speak and checks that recorded clips
 * cover them. Most checks send text through lookupPhrase, which gives clip keys, or resolveClips,
 * which gives groups of keys; either names the token where it gave up. ClipLineChecker folds a
 * family of lines into one check with its first failure, and ConcatReport prints and keeps the
 * lines for an optional log file. Other checks measure trimming, splicing, headless speech, the
 * welcome rotation and the session clock. One voice object serves the whole run, after silence and
 * locale have been set.
 */
#include "selftest/ClipVoiceConcatMode.h"

#include "audio/AudioFileAnalysis.h"
#include "audio/SoundEngine.h"
#include "selftest/CheckReporter.h"
#include "ui/Translate.h"
#include "voice/AssistantTime.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/CrossMarketRead.h"
#include "voice/KnowledgeDatabank.h"
#include "voice/MarketOverview.h"
#include "voice/ShipWatch.h"
#include "voice/SpokenLines.h"
#include "voice/SpokenNumbers.h"
#include "voice/TradeMilestones.h"
#include "voice/VoicePacks.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cmath>

namespace veltrane {
// Helpers in a namespace of their own: the area is compiled in batches.
namespace voiceconcat {
namespace {

constexpr char kTag[] = "voiceconcat";

// A line and the clip keys it must give, in speaking order. The keys are written without a
// language prefix; the check adds one when the run is not in English.
struct SampleLine {
    const char* text;
    QStringList keys;
};

// Built on the first call and kept, since the key lists allocate and cannot be plain constants
// like the tables below.
const QList<SampleLine>& sampleLines()
{
    // The samples cover different routes: a whole sentence as one clip, a number inside a
    // sentence, a decimal split into 0, point and 4, and a price spoken as 50 and 22. The dash
    // after Filled selects a key of its own.
    static const QList<SampleLine> lines = {
        {"Cash open.", {"sess_cashopen"}},
        {"Good morning. The cash session opens in 12 minutes.",
         {"ph_goodmorning", "ph_opensin", "num_12", "ph_minutes"}},
        {"the S and P up 0.4 percent.", {"sym_es", "ph_up", "num_00", "num_point", "num_04", "num_percent"}},
        {"VIX at 14, calm.", {"ph_vixat", "num_14", "ph_calm"}},
        {"Filled — the Nasdaq, four at fifty twenty-two.",
         {"ph_filled_dash", "sym_nq", "num_04", "ph_at", "num_50", "num_22"}},
    };
    return lines;
}

struct NamedLine {
    const char* name;
    const char* text;
};

// The name only completes the check's label, so it should stay unique to tell failures apart.
// These lines may be made of several clips; full coverage is what counts.
const NamedLine kNarration[] = {
    {"drag", "The Nasdaq down 1.1 percent. Nvidia is the drag, off 1.9."},
    {"divergence", "Nvidia is up 0.9 percent and the S and P is down 0.4. They are pulling apart. A turn could be "
                   "setting up."},
    {"leadership", "Nvidia is leading the megacaps, buyers lifting the offer."},
    {"leadership-down", "Tesla is leading the megacaps lower, sellers hitting the bid."},
    {"imbalance", "the S and P, bids outweigh offers, six to one."},
    {"imbalance-offers", "the Nasdaq, offers outweigh bids, four to one."},
    {"absorption", "Third push into the call wall and it has not gone through."},
    {"econ-60", "the C P I in sixty seconds."},
    {"econ-5", "Heads up. payrolls in 5 minutes."},
    {"session-open", "The cash session is open."},
    {"session-pre", "Fifteen minutes to the cash open."},
    {"session-last", "Last hour."},
    {"extreme-london", "Took out the London low."},
    {"extreme-new-high", "New session high."},
    {"pass", "These disagree. This is a pass."},
    {"confluence", "They agree."},
    {"shipwatch-cross-above", "the Nasdaq crossed above the call wall."},
    {"shipwatch-cross-below", "the S and P crossed below the put wall."},
};

// Each root is spoken in eight call-outs, so these 39 make 312 lines. A root added here needs
// clips for its spoken name or the family's check fails.
const char* const kCalloutRoots[]
    = {"ES",  "MES", "NQ",  "MNQ",  "YM",   "MYM",  "RTY",  "M2K",  "CL",    "MCL",  "GC",  "MGC",  "SI",
       "NG",  "ZB",  "ZN",  "ZF",   "ZT",   "6E",   "6B",   "6J",   "FDAX",  "FESX", "BTC", "ETH",  "SPY",
       "QQQ", "IWM", "DIA", "AAPL", "NVDA", "TSLA", "META", "MSFT", "GOOGL", "AMZN", "AMD", "COIN", "NFLX"};

// These are looked up as written, without translate, and each must be one clip whose key begins
// with ack_.
const char* const kAcknowledgements[] = {"Clean fill.", "Size is on.", "You're out.", "Scratched that one."};

QString quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// Every check line carries its detail whenever there is one, a passing check's too.
class ConcatReport {
public:
    // The reporter keeps a pointer to lines_, so this object must stay where it was built: a copy
    // would go on adding to the first object's list. Both members exist by the time the body runs.
    explicit ConcatReport(std::FILE* out) : report_(QString::fromLatin1(kTag), out) { report_.keepLinesIn(&lines_); }

    bool check(bool passed, const QString& label, const QString& detail = QString())
    {
        return report_.check(passed, detail.isEmpty() ? label : label + QStringLiteral(" — ") + detail);
    }
    // The reporter prints a note as it is, so the tag that check lines get by themselves is put in
    // front here.
    void note(const QString& line) { report_.note(QStringLiteral("voiceconcat: ") + line); }
    int failures() const { return report_.failures(); }
    const QStringList& lines() const { return lines_; }

private:
    CheckReporter report_;
    QStringList lines_;
};

// Counts the lines of one family the clips cannot cover, keeping the first with its reason.
class ClipLineChecker {
public:
    // Keeps a reference, not a copy, so the voice has to outlive the checker.
    explicit ClipLineChecker(const ConcatTtsVoice& voice) : voice_(voice) {}

    // Takes the line as it stands; a caller that wants it translated does that first. Only
    // coverage is tested, so the clip groups are not asked for.
    void resolve(const QString& line)
    {
        QString token;
        if (voice_.resolveClips(line, nullptr, &token))
            return;
        fail(line, token);
    }

    // The translated line must be exactly one clip whose key starts with one of the "|"-separated prefixes.
    void singleClip(const QString& line, const QString& prefixes)
    {
        // Unlike resolve, this translates the line itself, so callers pass the untranslated text.
        QStringList keys;
        QString token;
        if (!voice_.lookupPhrase(translate(line), &keys, &token)) {
            fail(line, token);
            return;
        }
        const QStringList wanted = prefixes.split(QLatin1Char('|'), Qt::SkipEmptyParts);
        // The size is tested before the prefixes, which keeps first() from being called on an
        // empty list. For brief_|night_ the one key may begin with either.
        const bool prefixed = keys.size() == 1 && std::any_of(wanted.begin(), wanted.end(), [&keys](const QString& p) {
                                  return keys.first().startsWith(p);
                              });
        if (!prefixed)
            fail(line,
                 QStringLiteral("(resolved to %1 clip(s): %2)").arg(QString::number(keys.size()),
                                                                    keys.join(QLatin1Char(' '))));
    }

    void fail(const QString& line, const QString& why)
    {
        // The old count is compared, so only the first failure is stored; later ones just raise
        // the number.
        if (failures_++ == 0) {
            firstLine_ = line;
            firstWhy_ = why;
        }
    }

    int failures() const { return failures_; }
    const QString& firstLine() const { return firstLine_; }
    const QString& firstWhy() const { return firstWhy_; }

private:
    const ConcatTtsVoice& voice_;
    int failures_ = 0;
    QString firstLine_;
    QString firstWhy_;
};

// "-> [keys]" for a lookup that went through, "fell back at \"token\"" for one that did not.
QString lookupDetail(bool ok, const QStringList& keys, const QString& token)
{
    // The keys are shown only after success and the token only after failure, as each says nothing
    // useful in the other case.
    return ok ? QStringLiteral("-> [%1]").arg(keys.join(QLatin1Char(' ')))
              : QStringLiteral("fell back at \"%1\"").arg(token);
}

// Order matters here: first() may only be called once the list is known to hold one key.
bool isExactly(bool ok, const QStringList& keys, const QString& key)
{
    return ok && keys.size() == 1 && keys.first() == key;
}

// A clip that cannot be decoded counts as 0 s. In the stitching check that lowers the raw total,
// which makes the limit stricter, so a missing clip cannot help it pass.
double clipSeconds(const QString& path)
{
    int rate = 0;
    const QList<float> samples = decodeAudioFileMono(path, &rate);
    return rate >= 1 ? double(samples.size()) / rate : 0.0;
}

// At 44100 samples a second this is 0.5 s of noise, 0.3 s of tone and 1.5 s of noise, 2.3 s in
// all. The noise stays within 0.003 while the tone reaches 0.1, so a trim by level has a wide gap
// to work with. The noise is computed, not random, so each run gets the same samples.
std::vector<float> trimFixture()
{
    std::vector<float> samples;
    samples.reserve(101430);
    const auto noise = [](int i) { return float(((i % 7) - 3) * 0.001); };
    for (int i = 0; i < 22050; ++i)
        samples.push_back(noise(i));
    for (int i = 0; i < 13230; ++i)
        samples.push_back(float(0.1 * std::sin(0.05 * i)));
    for (int i = 0; i < 66150; ++i)
        samples.push_back(noise(i));
    return samples;
}

int64_t utcSeconds(int year, int month, int day, int hour, int minute)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC).toSecsSinceEpoch();
}

} // namespace
} // namespace voiceconcat

// Builds a complete WAVE file in memory: a 44-byte header, then two bytes per sample. An empty
// vector gives a valid header with a data size of 0.
QByteArray monoWavBytes(const std::vector<float>& samples, int sampleRate)
{
    QByteArray bytes;
    // Writes the lowest byte first, as RIFF requires, whatever the machine's own byte order.
    const auto put32 = [&bytes](quint32 v) {
        for (int b = 0; b < 4; ++b)
            bytes.append(char((v >> (8 * b)) & 0xff));
    };
    const auto put16 = [&bytes](quint16 v) {
        bytes.append(char(v & 0xff));
        bytes.append(char(v >> 8));
    };
    const quint32 dataBytes = quint32(samples.size() * 2);
    bytes.append("RIFF", 4);
    // The RIFF size leaves out its own field and the four letters before it, hence 36 and not 44.
    put32(dataBytes + 36);
    bytes.append("WAVEfmt ", 8);
    put32(16);
    put16(1);
    put16(1);
    put32(quint32(sampleRate));
    put32(quint32(sampleRate) * 2);
    put16(2);
    put16(16);
    bytes.append("data", 4);
    put32(dataBytes);
    for (float s : samples) {
        // Rounding a NaN has no defined result and clamp would let it through, so a value that is
        // not finite becomes silence. Anything else is held to -1 to 1.
        const float clamped = std::isfinite(s) ? std::clamp(s, -1.0f, 1.0f) : 0.0f;
        // Scaling by 32767 keeps 1.0 inside 16 bits, where 32768 would not fit. For example -1.0
        // becomes -32767, stored as the bytes 01 80.
        put16(quint16(qint16(std::lround(clamped * 32767.0f))));
    }
    return bytes;
}

// Runs the numbered checks in order and returns the failure count. A failed check does not end the
// run; only the steps that depend on its result are skipped. The selector value is either 1 or the
// path of a log file, and an empty wavPath means the stitched price is not saved.
int runVoiceConcatMode(const QString& selectorValue, const QString& wavPath, std::FILE* out)
{
    using namespace voiceconcat;
    // Set before the voice and the sound engine are created, so both start in a silent run.
    qputenv("VELTRANE_SILENT", "1");
    // A locale given from outside is kept. Otherwise English is chosen before currentLanguage is
    // read below, so the result does not depend on the machine's own setting.
    if (qEnvironmentVariableIsEmpty("VELTRANE_LOCALE"))
        qputenv("VELTRANE_LOCALE", "en");
    ConcatReport report(out);
    ConcatTtsVoice voice;
    const QString fragDir = ConcatTtsVoice::appFragDir();
    const QString language = currentLanguage();
    const QChar space(QLatin1Char(' '));

    // 1-2
    report.check(isHeadlessAudioRun(), QStringLiteral("headless-guard-active"));
    const auto vocabulary = voice.phraseList().size();
    report.note(QStringLiteral("vocab loaded = %1 phrases (frag dir %2)").arg(QString::number(vocabulary), fragDir));
    report.check(vocabulary >= 1, QStringLiteral("vocab-nonempty"));

    // 3: a 0.3 s tone inside 2 s of faint noise.
    {
        // The tone alone is 0.30 s, so the trim may not cut into it and may leave at most 0.07 s
        // of the noise around it.
        const double t = double(trimSilence(trimFixture(), 44100).size()) / 44100.0;
        report.check(t >= 0.30 && t <= 0.37, QStringLiteral("trim-keeps-the-tone-drops-the-noise"),
                     QStringLiteral("%1 s of 2.3").arg(t, 0, 'f', 3));
    }

    // 4: a real clip loses its silent tail.
    {
        int rate = 0;
        const QList<float> decoded = decodeAudioFileMono(fragDir + QStringLiteral("/num_07.mp3"), &rate);
        // Covers a missing or unreadable clip, and also keeps a rate of 0 out of the divisions
        // below.
        if (decoded.isEmpty() || rate < 1) {
            report.check(false, QStringLiteral("trim-num_07-decodes"));
        } else {
            // The decoder returns a QList while the trimming and splicing code works on
            // std::vector, so the samples are copied over.
            const std::vector<float> samples(decoded.begin(), decoded.end());
            const double r = double(samples.size()) / rate;
            const double t = double(trimSilence(samples, rate).size()) / rate;
            // These bounds belong to this one recording: a new take of num_07 with another length
            // may need new limits.
            report.check(t > 0.5 && t < 0.9, QStringLiteral("trim-num_07-tail-gone"),
                         QStringLiteral("%1 s -> %2 s").arg(QString::number(r, 'f', 2), QString::number(t, 'f', 2)));
        }
    }

    // 5: a price said in one breath is clearly shorter than its clips laid end to end.
    {
        // Keys come back in groups, and the grouping is handed on unchanged, since spliceClips
        // takes the whole nested list.
        QList<QStringList> groups;
        QString token;
        if (!voice.resolveClips(QStringLiteral("7504.25"), &groups, &token)) {
            report.check(false, QStringLiteral("stitch-7504.25-resolves"), token);
        } else {
            const ConcatTtsVoice::Splice splice = voice.spliceClips(groups);
            // A splice counts only if no key failed, there are samples and the rate is usable. The
            // checks and the WAV output both rely on this flag.
            const bool spliced = splice.failedKey.isEmpty() && !splice.pcm.empty() && splice.sampleRate >= 1;
            double raw = 0.0;
            int keyCount = 0;
            for (const QStringList& group : std::as_const(groups)) {
                for (const QString& key : group) {
                    ++keyCount;
                    // Each clip is decoded again at full length, untrimmed, so the sum is what
                    // playing the files one after another would take.
                    raw += clipSeconds(voicepacks::clipPath(fragDir, key));
                }
            }
            const double stitched = splice.sampleRate >= 1 ? double(splice.pcm.size()) / splice.sampleRate : 0.0;
            // With 4.0 s of raw clips, for example, the result must be longer than 1.0 s and
            // shorter than 2.6 s. The lower limit catches a splice that lost part of the price.
            report.check(spliced && stitched > 1.0 && stitched < 0.65 * raw,
                         QStringLiteral("stitch-7504.25-one-breath"),
                         QStringLiteral("%1 s stitched from %2 s of raw clips (%3 keys)")
                             .arg(QString::number(stitched, 'f', 2), QString::number(raw, 'f', 2),
                                  QString::number(keyCount)));
            // The file is only for listening: no check depends on it, and a path that cannot be
            // opened adds no failure.
            if (!wavPath.isEmpty() && spliced) {
                QFile wav(wavPath);
                if (wav.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
                    wav.write(monoWavBytes(splice.pcm, splice.sampleRate));
                    report.note(QStringLiteral("stitched 7504.25 written to %1").arg(wavPath));
                }
            }
        }
    }

    // 6: sample lines to their clip keys.
    for (const SampleLine& sample : sampleLines()) {
        // One sample holds a long dash, so the bytes must be read as UTF-8 to match the
        // vocabulary.
        const QString line = QString::fromUtf8(sample.text);
        QStringList expected = sample.keys;
        // Clips of other languages carry the language in front of the key, so under de the key
        // num_12 is expected as de_num_12.
        if (language != QLatin1String("en")) {
            for (QString& key : expected)
                key.prepend(language + QLatin1Char('_'));
        }
        QStringList keys;
        QString token;
        const bool ok = voice.lookupPhrase(translate(line), &keys, &token);
        report.note(QStringLiteral("  \"%1\" -> [%2]%3")
                        .arg(line, keys.join(space),
                             ok ? QString() : QStringLiteral("  (FELL BACK at token \"%1\")").arg(token)));
        // The lists are compared whole, so a right set of clips in the wrong order fails too.
        report.check(ok && keys == expected, QStringLiteral("resolve: %1").arg(line),
                     ok ? QStringLiteral("expected [%1] got [%2]").arg(expected.join(space), keys.join(space))
                        : QStringLiteral("did not fully resolve"));
    }

    // 7
    {
        QString token;
        // Proves that the lookup can refuse. Without this, a voice that accepted any text would
        // pass the coverage checks.
        const bool ok = voice.lookupPhrase(QStringLiteral("Zorple the quux"), nullptr, &token);
        report.check(!ok, QStringLiteral("unknown-line-falls-back"), QStringLiteral("failTok=\"%1\"").arg(token));
    }

    // 8: a knowledge fact speaks as its own clip.
    {
        KnowledgeDatabank& databank = KnowledgeDatabank::instance();
        // Loads into the shared instance from the program's own folder, so databank.json has to
        // lie beside the executable.
        databank.loadFrom(QCoreApplication::applicationDirPath() + QStringLiteral("/databank.json"));
        const KnowledgeEntry* entry = databank.find(QStringLiteral("dom"));
        report.check(entry && !entry->spoken.isEmpty(), QStringLiteral("fact-has-spoken-line"));
        QStringList keys;
        QString token;
        // The entry is tested first, because find may have returned null; the lookup is then
        // skipped and the check fails with an empty token.
        const bool ok = entry && voice.lookupPhrase(translate(entry->spokenLine()), &keys, &token);
        report.check(isExactly(ok, keys, QStringLiteral("fact_dom")),
                     QStringLiteral("fact-spoken-resolves-to-branded-clip"), lookupDetail(ok, keys, token));
    }

    // 9: the squawk's narration.
    for (const NamedLine& narration : kNarration) {
        const QString text = translate(QString::fromUtf8(narration.text));
        QString token;
        // No key list is asked for: these sentences may be pieced together freely as long as no
        // token is left without a clip.
        const bool ok = voice.lookupPhrase(text, nullptr, &token);
        report.check(ok, QStringLiteral("tavrin-branded-%1").arg(QLatin1String(narration.name)),
                     ok ? QString() : QStringLiteral("no clip for \"%1\" in: %2").arg(token, text));
    }

    // 10-12: greetings, the overview offer and the overview's sentences.
    {
        // An empty list would let the loop below pass without testing a line, so it is a failure
        // of its own.
        const QStringList variants = bootGreetOfferVariants();
        report.check(!variants.isEmpty(), QStringLiteral("boot-greet-offer-variants-nonempty"));
        ClipLineChecker checker(voice);
        for (const QString& variant : variants)
            checker.resolve(variant);
        report.check(
            checker.failures() == 0, QStringLiteral("boot-greet-offer-all-branded (%1 variants)").arg(variants.size()),
            checker.failures() == 0 ? QString()
                                    : QStringLiteral("%1 variant(s) would demote — first: \"%2\" at token \"%3\"")
                                          .arg(QString::number(checker.failures()), checker.firstLine(),
                                               checker.firstWhy()));
    }
    {
        QStringList keys;
        QString token;
        const bool ok = voice.lookupPhrase(translate(overviewOfferLine()), &keys, &token);
        // Being covered is not enough here: the offer must be this one recording, not a sentence
        // put together from smaller clips.
        report.check(isExactly(ok, keys, QStringLiteral("boot_overview_offer")),
                     QStringLiteral("boot-offer-resolves-to-branded-clip"), lookupDetail(ok, keys, token));
    }
    {
        const QStringList units = overviewSentences();
        report.check(!units.isEmpty(), QStringLiteral("overview-sentences-nonempty"));
        ClipLineChecker checker(voice);
        for (const QString& unit : units)
            checker.resolve(unit);
        report.check(checker.failures() == 0,
                     QStringLiteral("overview-sentences-all-branded (%1 units)").arg(units.size()),
                     checker.failures() == 0 ? QString()
                                             : QStringLiteral("%1 unit(s) would demote — first: \"%2\" at token \"%3\"")
                                                   .arg(QString::number(checker.failures()), checker.firstLine(),
                                                        checker.firstWhy()));
    }

    // 13: one whole overview line.
    {
        // Joins the pieces with single spaces, as one utterance: greeting, cash open, each index
        // name with a move of 0.5, then the volatility line for 17. It catches a token that
        // resolves within its own sentence but not where two sentences meet.
        QString line = goodMorningLine() + space + cashOpenLine();
        for (const auto& [root, name] : indexSpokenNames())
            line += space + name + space + dayMoveWords(0.5);
        line += space + volatilityToneLine(17);
        QString token;
        const bool ok = voice.resolveClips(line, nullptr, &token);
        report.check(ok, QStringLiteral("overview-full-line-branded"),
                     ok ? QString() : QStringLiteral("would demote at token \"%1\" in \"%2\"").arg(token, line));
    }

    // 14
    {
        QStringList keys;
        QString token;
        const bool ok = voice.lookupPhrase(translate(drillArmedLine()), &keys, &token);
        report.check(isExactly(ok, keys, QStringLiteral("ship_drill_armed")),
                     QStringLiteral("drill-armed-resolves-to-branded-clip"), lookupDetail(ok, keys, token));
    }

    // 15: every root's trade call-outs.
    {
        ClipLineChecker checker(voice);
        int roots = 0;
        for (const char* rootName : kCalloutRoots) {
            const QString root = QLatin1String(rootName);
            ++roots;
            // The same quantity and price are used for every root, because the wording and the
            // root's spoken name are under test, not a realistic quote. The varied last arguments
            // reach the different forms of each call-out.
            checker.resolve(fillCalloutText(root, 2, 7248, 0.25, 0));
            checker.resolve(fillCalloutText(root, 2, 7248, 0.25, 1));
            checker.resolve(stopCalloutText(root, 2, 7244, 0.25, true, -4));
            checker.resolve(stopCalloutText(root, 2, 7244, 0.25, false, 0));
            checker.resolve(targetCalloutText(root, 2, 7256, 0.25, true, 8));
            checker.resolve(targetCalloutText(root, 2, 7256, 0.25, false, 0));
            // A whole and a fractional value, so both number forms must have clips.
            checker.resolve(flatCalloutText(root, 3));
            checker.resolve(flatCalloutText(root, 0.4));
        }
        report.check(checker.failures() == 0, QStringLiteral("trade-callouts-all-branded (%1 roots)").arg(roots),
                     checker.failures() == 0 ? QString()
                                             : QStringLiteral("%1 line(s) would demote — first: \"%2\" at token \"%3\"")
                                                   .arg(QString::number(checker.failures()), checker.firstLine(),
                                                        checker.firstWhy()));
    }

    // 16: acknowledgements are whole clips.
    for (const char* ack : kAcknowledgements) {
        const QString line = QString::fromUtf8(ack);
        QStringList keys;
        QString token;
        const bool ok = voice.lookupPhrase(line, &keys, &token);
        // The size test stands before first(), so a lookup that returned no keys fails instead of
        // reading an empty list.
        report.check(ok && keys.size() == 1 && keys.first().startsWith(QLatin1String("ack_")),
                     QStringLiteral("lane-a-ack-whole-clip: %1").arg(line), lookupDetail(ok, keys, token));
    }

    // 17: speech in a test run finishes without a device.
    {
        SoundEngine& engine = SoundEngine::instance();
        bool finished = false;
        // Connected before speak is called, so a finish signal sent from inside that call is not
        // missed.
        QObject::connect(&voice, &TtsVoice::speechFinished, &voice, [&finished] { finished = true; });
        const bool accepted = voice.speak(QStringLiteral("Cash open."), 2);
        // Waits at most 20 rounds of up to 5 ms of events and 5 ms of sleep, roughly 200 ms. The
        // flag is tested again after the events, so a finished round does not sleep.
        for (int round = 0; round < 20 && !finished; ++round) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (!finished)
                QThread::msleep(5);
        }
        report.check(accepted, QStringLiteral("headless-speak-accepted"));
        report.check(finished, QStringLiteral("headless-emits-finished"));
        report.check(!engine.isSpeechActive(), QStringLiteral("headless-no-device-opened"));
    }

    // 18: the day arc and the milestones are one clip per line.
    {
        // The label carries a %1 that receives the number of lines, so a family that shrinks shows
        // up in the log even when it passes.
        const auto singleFamily = [&](const QStringList& lines, const QString& prefixes, const QString& label) {
            ClipLineChecker checker(voice);
            for (const QString& line : lines)
                checker.singleClip(line, prefixes);
            report.check(checker.failures() == 0, label.arg(lines.size()),
                         checker.failures() == 0 ? QString()
                                                 : QStringLiteral("%1 bad — first: \"%2\" (%3)")
                                                       .arg(QString::number(checker.failures()), checker.firstLine(),
                                                            checker.firstWhy()));
        };
        singleFamily(allSessionPhaseLines(), QStringLiteral("brief_|night_"),
                     QStringLiteral("day-arc-lines-single-clip (%1 lines)"));
        singleFamily(allMilestoneLines(), QStringLiteral("mile_"),
                     QStringLiteral("milestone-lines-single-clip (%1 lines)"));
    }

    // 19: the pieces of the cross-market sentences.
    {
        ClipLineChecker checker(voice);
        const QStringList pieces = leadershipWords();
        // The pieces are translated here because resolve takes its text as it is.
        for (const QString& piece : pieces)
            checker.resolve(translate(piece));
        const QString onWatch = translate(onWatchLine());
        QString token;
        const bool ok = voice.resolveClips(onWatch, nullptr, &token);
        report.check(ok, QStringLiteral("on-watch-line-branded"),
                     ok ? QString() : quoted(onWatch) + QStringLiteral(" at ") + quoted(token));
        report.check(checker.failures() == 0, QStringLiteral("cross-pieces-branded (%1 pieces)").arg(pieces.size()),
                     checker.failures() == 0 ? QString()
                                             : QStringLiteral("%1 bad — first: \"%2\" at \"%3\"")
                                                   .arg(QString::number(checker.failures()), checker.firstLine(),
                                                        checker.firstWhy()));
    }

    // 20: lines the narration composes from those pieces.
    {
        ShipWatch watch;
        ClipLineChecker checker(voice);
        // Builds the least a snapshot needs for these lines; the other fields keep their defaults.
        const auto leader = [](int kind, double move) {
            CrossMarketSnapshot snapshot;
            snapshot.kind = kind;
            snapshot.partner = QStringLiteral("ES");
            snapshot.partnerMove = move;
            return snapshot;
        };
        // Covers a falling leader, a rising leader and a decoupled pair. The last argument grows
        // from call to call, as the same watch object is used for all three.
        const QString lines[]
            = {watch.leadershipLine(QStringLiteral("NQ"), leader(CrossMarketRead::Leader, -0.4), 1000),
               watch.leadershipLine(QStringLiteral("NQ"), leader(CrossMarketRead::Leader, 1.2), 2000),
               watch.leadershipLine(QStringLiteral("NQ"), leader(CrossMarketRead::Decoupled, 0.0), 3000)};
        for (const QString& line : lines) {
            // An empty result means that the watch composed nothing. It is counted as a failure
            // directly, so it cannot pass unnoticed as a line with nothing to resolve.
            if (line.isEmpty())
                checker.fail(QStringLiteral("(empty)"), QString());
            else
                checker.resolve(line);
        }
        report.check(checker.failures() == 0,
                     QStringLiteral("cross-composed-lines-branded (%1 lines)").arg(std::size(lines)),
                     checker.failures() == 0 ? QString()
                                             : QStringLiteral("%1 bad — first: \"%2\" at \"%3\"")
                                                   .arg(QString::number(checker.failures()), checker.firstLine(),
                                                        checker.firstWhy()));
    }

    // 21-22
    {
        int missing = 0;
        // Each key must have text of its own; the sum counts the keys that give an empty line.
        for (const QString& key : milestoneKeys())
            missing += milestoneLine(key).isEmpty() ? 1 : 0;
        report.check(missing == 0, QStringLiteral("milestone-ids-all-have-copy"),
                     missing == 0 ? QString() : QStringLiteral("%1 id(s) with no line").arg(missing));
        const QStringList am = spokenLinesFor(QStringLiteral("RTH_AM"));
        // value(2) gives an empty string when the list has fewer than three lines, where at(2)
        // would be out of range.
        const QString arcLines[] = {am.value(2), milestoneLine(QStringLiteral("mile_three_r")),
                                    milestoneLine(QStringLiteral("mile_stopped_small"))};
        for (const QString& line : arcLines) {
            QString token;
            const bool ok = voice.resolveClips(line, nullptr, &token);
            report.check(ok, QStringLiteral("arc-line-branded: %1").arg(line),
                         ok ? QString() : QStringLiteral("would demote at \"%1\"").arg(token));
        }
    }

    // 23-25: the boot welcomes.
    const QStringList ids = bootWelcomeClipKeys();
    // Text i belongs to clip key i. The checks below rely on that pairing by position, so an entry
    // added to one list needs its partner at the same place in the other.
    const QStringList texts = bootGreetingLines();
    report.check(!ids.isEmpty() && ids.size() == texts.size(), QStringLiteral("welcome-ids-texts-parallel"),
                 QStringLiteral("%1 id(s) vs %2 text(s)").arg(QString::number(ids.size()),
                                                              QString::number(texts.size())));
    {
        int bad = 0;
        QString firstId;
        QString firstWhy;
        // Stops at the shorter list, so a length mismatch, already reported above, does not lead
        // to an index out of range.
        for (qsizetype i = 0; i < std::min(ids.size(), texts.size()); ++i) {
            QString why;
            if (texts.at(i).trimmed().isEmpty()) {
                why = QStringLiteral("empty text");
            } else {
                QStringList keys;
                QString token;
                // The tests run in order and the first that fails gives the reason: the text must
                // resolve, then to its own key alone, and only then is the file looked for on
                // disk.
                if (!voice.lookupPhrase(translate(texts.at(i)), &keys, &token))
                    why = QStringLiteral("unresolved token ") + quoted(token);
                else if (keys.size() != 1 || keys.first() != ids.at(i))
                    why = QStringLiteral("resolved to %1 clip(s): %2").arg(QString::number(keys.size()),
                                                                           keys.join(space));
                else if (!QFileInfo::exists(fragDir + QLatin1Char('/') + ids.at(i) + QStringLiteral(".mp3")))
                    why = QStringLiteral("clip file missing on disk");
            }
            // The counter rises only when there is a reason, and its old value picks out the first
            // one for the detail.
            if (!why.isEmpty() && bad++ == 0) {
                firstId = ids.at(i);
                firstWhy = why;
            }
        }
        report.check(bad == 0, QStringLiteral("welcome-lines-single-clip-on-disk (%1 lines)").arg(texts.size()),
                     bad == 0 ? QString() : QStringLiteral("%1 bad — first: %2 (%3)").arg(QString::number(bad), firstId,
                                                                                          firstWhy));
        // value(0) gives an empty string for an empty list, so this line needs no guard of its
        // own.
        const QString first = texts.value(0);
        QString token;
        const bool ok = voice.resolveClips(first, nullptr, &token);
        report.check(ok, QStringLiteral("welcome-line-branded: %1").arg(first),
                     ok ? QString() : QStringLiteral("would demote at \"%1\"").arg(token));
    }

    // 26-27: the rotation among the four general welcomes.
    {
        constexpr int kRotation = 4;
        // The rotation picks indices 0 to 3, so there must be at least four welcomes for each pick
        // to name one.
        report.check(ids.size() >= kRotation, QStringLiteral("welcome-rotation-count-sane"),
                     QStringLiteral("count=%1").arg(kRotation));
        // Read once, so all the picks below use the same seed even if the day changes during the
        // run.
        const int seed = rotationSeedToday();
        int repeats = 0;
        int outOfRange = 0;
        // Every valid previous index is tried 200 times, 800 picks in all, and none may return the
        // index it was given or leave 0 to 3.
        for (int previous = 0; previous < kRotation; ++previous) {
            for (int pick = 0; pick < 200; ++pick) {
                const int index = nextInIndexRotation(previous, kRotation, seed);
                repeats += index == previous ? 1 : 0;
                outOfRange += index < 0 || index >= kRotation ? 1 : 0;
            }
        }
        report.check(repeats == 0, QStringLiteral("welcome-rotation-never-repeats"),
                     QStringLiteral("%1 back-to-back repeat(s)").arg(repeats));
        report.check(outOfRange == 0, QStringLiteral("welcome-rotation-in-range"),
                     QStringLiteral("%1 out-of-range pick(s)").arg(outOfRange));
        int unseeded = 0;
        // Values that are no valid previous pick: two below the range, the first one past its end,
        // and one far beyond. Only the range is checked, as there is no real previous welcome to
        // repeat.
        for (int previous : {-1, -99, 4, 11}) {
            for (int pick = 0; pick < 100; ++pick) {
                const int index = nextInIndexRotation(previous, kRotation, seed);
                unseeded += index < 0 || index >= kRotation ? 1 : 0;
            }
        }
        report.check(unseeded == 0, QStringLiteral("welcome-rotation-unseeded-safe"),
                     QStringLiteral("%1 bad pick(s)").arg(unseeded));
        report.check(ids.size() >= 6, QStringLiteral("welcome-situational-indices-outside-rotation"));
        // Index 5 exists once the count above is at least six, -1 lies just below the list and its
        // size is the first index past the end; both outer ones must give an empty path.
        report.check(!bootWelcomeClipPath(5).isEmpty() && bootWelcomeClipPath(-1).isEmpty()
                         && bootWelcomeClipPath(int(ids.size())).isEmpty(),
                     QStringLiteral("welcome-clip-relpath-bounds"));
    }

    // 28: the futures weekend and the daily halt.
    {
        // 1 August 2026 is a Saturday. Adding 86400 s gives Sunday noon, and 345600 s, four days,
        // gives Wednesday noon.
        const int64_t saturday = utcSeconds(2026, 8, 1, 12, 0);
        report.check(isFuturesWeekendClose(saturday), QStringLiteral("weekend-saturday-is-weekend"));
        report.check(isFuturesWeekendClose(saturday + 86400), QStringLiteral("weekend-sunday-noon-is-weekend"));
        report.check(!isFuturesWeekendClose(saturday + 345600), QStringLiteral("weekend-midweek-is-not-weekend"));
        // Wednesday 21:30 UTC is 17:30 in New York under summer time. The session is closed then,
        // yet it must not count as the weekend: the two questions have separate answers.
        const int64_t halt = utcSeconds(2026, 8, 5, 21, 30);
        report.check(usMarketSession(halt, true, nullptr) == SessionClosed,
                     QStringLiteral("weekend-halt-is-phase-closed"));
        report.check(!isFuturesWeekendClose(halt), QStringLiteral("weekend-halt-is-not-weekend"));
    }

    // 29: the situational welcomes of each bucket lie outside the rotation.
    {
        int violations = 0;
        for (int bucket = 0; bucket <= 4; ++bucket) {
            const QList<int> extras = welcomePhaseExtras(WelcomePhase(bucket));
            // Buckets 0 and 4 are to have no situational welcomes, so a non-empty list there is
            // one violation, besides any index out of range.
            if ((bucket == 0 || bucket == 4) && !extras.isEmpty())
                ++violations;
            // Indices below 6 are not situational, and one at or past the list's size would name
            // no welcome.
            for (int index : extras)
                violations += index < 6 || index >= ids.size() ? 1 : 0;
        }
        report.check(violations == 0, QStringLiteral("welcome-phase-extras-in-range"),
                     QStringLiteral("%1 violation(s)").arg(violations));
        // With both flags off the session alone decides, and closed and overnight sessions share
        // the generic bucket. The last case has the regular session with the first flag on, where
        // the weekend must win.
        const bool mapped = welcomePhaseBucket(SessionPre, false, false) == WelcomePhase::PRE
                            && welcomePhaseBucket(SessionRth, false, false) == WelcomePhase::RTH
                            && welcomePhaseBucket(SessionPost, false, false) == WelcomePhase::EVENING
                            && welcomePhaseBucket(SessionClosed, false, false) == WelcomePhase::GENERIC
                            && welcomePhaseBucket(SessionGlobex, false, false) == WelcomePhase::GENERIC
                            && welcomePhaseBucket(SessionRth, true, false) == WelcomePhase::WEEKEND;
        report.check(mapped, QStringLiteral("welcome-phase-bucket-mapping"));
    }

    // Taken before the summary note; a note does not count as a check, so the number printed is
    // the number returned.
    const int failures = report.failures();
    report.note(QStringLiteral("%1 (%2 failure(s))")
                    .arg(failures == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                         QString::number(failures)));
    // The value 1 merely switches the mode on; anything else is taken as a path. The kept lines
    // are written at the very end, so the file includes the summary, and an earlier log there is
    // replaced.
    if (selectorValue != QLatin1String("1")) {
        QFile file(selectorValue);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(report.lines().join(QLatin1Char('\n')).toUtf8() + '\n');
    }
    return failures;
}

} // namespace veltrane
