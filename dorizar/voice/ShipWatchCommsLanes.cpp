// The narration lanes of the feed poll: economic release countdowns, macro headlines and
// one public figure's statements, all spoken through the comms path.
#include "voice/ShipWatch.h"
#include "services/SettingsBehind.h"

#include "audio/SoundEngine.h"
#include "ui/Translate.h"
#include "voice/HelperPaths.h"
#include "voice/HonestyRail.h"
#include "voice/LlmEngine.h"

#include <QFileInfo>
#include <QSettings>
#include <QTimer>

#include <algorithm>

namespace veltrane {

namespace {

// Matched as plain substrings of a lower-cased title, so entries have to be lower-case, and "ism"
// also hits "tourism".
constexpr const char* kCommsMacroWords[] = {
    "fed",       "fomc", "powell",  "rate cut", "rate hike", "interest rate",  "cpi",
    "inflation", "pce",  "payroll", "jobless",  "unemployment", "gdp",         "ism",
    "tariff",    "ecb",  "treasury yield", "recession", "jobs report", "retail sales",
};
constexpr const char* kCommsOpinionWords[] = {
    "upside",     "downside",    "price target", "upgrade",      "downgrade",
    "overweight", "underweight", "outperform",   "underperform", "recommend",
};
// A score list, not a filter: a sentence with none of these words can still be chosen. "econom" is
// a stem that covers both economy and economic.
constexpr const char* kCommsTopicWords[] = {
    "tariff", "trade", "china",     "fed",           "powell", "rate",      "interest",
    "oil",    "opec",  "crude",     "tax",           "dollar", "sanction",  "semiconductor",
    "chip",   "inflation", "deficit", "econom",      "market", "stock",     "price",
};
constexpr char kStatementSpeakMarker[] = "SPEAK";
constexpr qint64 kStatementMaxAgeMs = 900000;
constexpr qint64 kStatementMaxAheadMs = 300000;
constexpr int kStatementAnswerMinChars = 8;
// The demand for a verbatim copy matters because verbatimSentence drops a reworded answer and the
// fallback line is spoken instead.
constexpr char kStatementSystemPrompt[] =
    "You are a market news duza assistant. From a public statement you SELECT the single most market-relevant "
    "sentence and copy it VERBATIM. You never paraphrase, summarize, translate, add, or remove words. Output ONLY "
    "that one sentence, exactly as written.";
constexpr char kStatementUserPrompt[] =
    "Statement:\n%1\n\nCopy the ONE sentence most relevant to financial markets (tariffs, the Fed, interest rates, "
    "trade, oil, taxes, sanctions, or a named company), exactly as written. Output only that sentence.";

// Counts how many listed words occur at least once, not how often: "tariff, tariff" scores 1,
// while "interest rate" scores 2 on the topic list.
template <std::size_t N>
int commsWordsIn(const QString& lowerText, const char* const (&words)[N])
{
    return int(std::count_if(std::begin(words), std::end(words),
                             [&](const char* word) { return lowerText.contains(QLatin1String(word)); }));
}

bool isSentenceEnd(QChar c)
{
    return c == QLatin1Char('!') || c == QLatin1Char('.') || c == QLatin1Char('?');
}

// Both switches count as on when nothing is stored. The callers ask before an id is marked seen,
// so an item that arrives while its lane is off can still be spoken if it is offered again later.
bool commsLaneOn(const char* laneKey)
{
    const SettingsBatch settings;
    return settings.value(QLatin1String(kNarrationEnabledKey), true).toBool()
           && settings.value(QLatin1String(laneKey), true).toBool();
}

} // namespace

// For a limit of 240, a sentence end is looked for from index 240 back to 120, then the last blank
// in the same range. If neither exists, the text is cut at 240 even inside a word, since an
// earlier cut would lose more than half of the allowance.
QString trimForSpeech(const QString& text, int maxLength)
{
    const QString s = text.simplified();
    if (s.size() <= maxLength)
        return s;
    const int limit = std::max(maxLength, 0);
    qsizetype cut = -1;
    for (qsizetype i = std::min<qsizetype>(limit, s.size() - 1); i >= limit / 2; --i) {
        if (isSentenceEnd(s.at(i))) {
            cut = i + 1;
            break;
        }
    }
    if (cut < 0) {
        const qsizetype blank = s.lastIndexOf(QLatin1Char(' '), limit);
        cut = blank < 0 || blank < limit / 2 ? limit : blank;
    }
    return s.left(cut).trimmed();
}

// A blank is written only once the next letter or digit arrives, so the result has none at either
// end: "U.S. tariffs!" becomes "u s tariffs".
QString normalizeForMatch(const QString& text)
{
    QString out;
    out.reserve(text.size());
    bool gap = false;
    for (const QChar c : text) {
        if (c.isLetterOrNumber()) {
            if (gap && !out.isEmpty())
                out += QLatin1Char(' ');
            gap = false;
            out += c.toLower();
        } else {
            gap = true;
        }
    }
    return out;
}

QString ShipWatch::econCountdownLine(const QString& id, const QString& name, int secondsUntil)
{
    if (id.isEmpty())
        return QString();
    // The two windows touch but do not overlap: 75 seconds is the one-minute stage, 76 the
    // five-minute stage. Below 21 or above 330 seconds nothing is said.
    const char* stage = secondsUntil >= 21 && secondsUntil <= 75     ? "#60"
                        : secondsUntil >= 76 && secondsUntil <= 330 ? "#300"
                                                                     : nullptr;
    if (!stage)
        return QString();
    const QString key = id + QLatin1String(stage);
    if (announcedEconStages_.value(key, false))
        return QString();
    // Marked before the caller asks the governor, so a line held back there is not tried again for
    // this stage.
    announcedEconStages_.insert(key, true);
    if (qstrcmp(stage, "#60") == 0)
        return translate(QStringLiteral("%1 in sixty seconds.")).arg(name);
    // Adding 30 rounds to the nearest minute: 89 seconds gives 119 and reads "one minute", 90
    // gives 120 and reads 2 minutes, 330 gives 360 and reads 6.
    const int m = secondsUntil + 30;
    const QString when = m < 120 ? translate(QStringLiteral("one minute"))
                                 : translateCount(QStringLiteral("%1 minute"), QStringLiteral("%1 minutes"), m / 60,
                                                  QStringLiteral("%1 minutes (time to go)"));
    // Both values go in with one arg call, so a percent marker inside the event name is not
    // replaced by the time.
    return translate(QStringLiteral("Heads up. %1 in %2.")).arg(name, when);
}

void ShipWatch::onEconEvent(const QString& id, const QString& name, int secondsUntil)
{
    if (!commsLaneOn(kNarrationEconCalloutsKey))
        return;
    const QString line = econCountdownLine(id, name, secondsUntil);
    // laneReady counts the line when it agrees, so it is asked last, after an empty line has been
    // ruled out.
    if (line.isEmpty() || !laneReady(QStringLiteral("econ"), QString(), nowMs()))
        return;
    bool refused = false;
    // The rail returns the text to speak, so its result is passed on rather than the line built
    // above.
    const QString said = honestyRail(line, &refused);
    if (!refused)
        speakComms(QStringLiteral("econ"), QString(), said);
}

QString ShipWatch::headlineLine(const QString& id, const QString& title)
{
    if (id.isEmpty() || seenHeadlines_.contains(id))
        return QString();
    seenHeadlines_.insert(id);
    const QString lower = title.toLower();
    // One opinion word outweighs any number of macro words: "CPI lifts price target" stays silent.
    if (commsWordsIn(lower, kCommsMacroWords) == 0 || commsWordsIn(lower, kCommsOpinionWords) > 0)
        return QString();
    return translate(QStringLiteral("Headline. %1.")).arg(title.trimmed());
}

void ShipWatch::onHeadline(const QString& id, const QString& title)
{
    if (!commsLaneOn(kNarrationNewsCalloutsKey))
        return;
    const QString line = headlineLine(id, title);
    if (line.isEmpty() || !laneReady(QStringLiteral("news"), QString(), nowMs()))
        return;
    bool refused = false;
    const QString said = honestyRail(line, &refused);
    if (!refused)
        speakComms(QStringLiteral("news"), QString(), said);
}

// Text that fits is returned whole, even when it holds several sentences. Longer text is split at
// sentence ends, each piece is scored by topic words, and the best one is trimmed to the limit.
QString ShipWatch::statementTopicLine(const QString& text, int maxLength)
{
    const QString s = text.simplified();
    if (s.isEmpty() || s.size() <= maxLength)
        return s;
    QStringList sentences;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (!isSentenceEnd(s.at(i)))
            continue;
        const QString sentence = s.mid(start, i + 1 - start).trimmed();
        if (!sentence.isEmpty())
            sentences.append(sentence);
        start = i + 1;
    }
    // Text after the last sentence end counts as a sentence too, so a statement without closing
    // punctuation still yields a line.
    if (const QString rest = s.mid(start).trimmed(); !rest.isEmpty())
        sentences.append(rest);
    const QString* best = nullptr;
    int bestScore = -1;
    for (const QString& sentence : std::as_const(sentences)) {
        const int score = commsWordsIn(sentence.toLower(), kCommsTopicWords);
        // The strict comparison lets the earlier sentence win a tie, and the start value of -1
        // lets the first sentence through even when it scores 0.
        if (score > bestScore) {
            best = &sentence;
            bestScore = score;
        }
    }
    return best ? trimForSpeech(*best, maxLength) : QString();
}

QString ShipWatch::statementLine(const QString& sentence)
{
    QString line = QStringLiteral("Corvane on Harkline. %1").arg(sentence);
    if (!line.isEmpty() && !isSentenceEnd(line.back()))
        line += QLatin1Char('.');
    return line;
}

QString ShipWatch::statementMarker(const QString& id, const QString& text, const QString& marker, qint64 postedMs,
                                   qint64 nowMs)
{
    if (id.isEmpty() || seenStatements_.contains(id))
        return QString();
    // Marked before the marker and age are checked, so a statement first seen with another marker
    // stays silent even if it returns with the right one.
    seenStatements_.insert(id);
    // Negative when the post time is ahead of the local clock. Up to 5 minutes ahead is accepted,
    // and a post time of zero or less is rejected.
    const qint64 age = nowMs - postedMs;
    if (marker != QLatin1String(kStatementSpeakMarker) || postedMs <= 0 || age < -kStatementMaxAheadMs
        || age > kStatementMaxAgeMs)
        return QString();
    const QString sentence = statementTopicLine(text, kStatementSpokenMaxChars);
    return sentence.isEmpty() ? QString() : statementLine(sentence);
}

void ShipWatch::onStatement(const QString& id, const QString& text, const QString& marker, qint64 postedMs)
{
    if (!commsLaneOn(kNarrationCorvaneCalloutsKey))
        return;
    const qint64 now = nowMs();
    // The fallback serves as both gate and reserve: an empty one ends the call, otherwise it is
    // kept for when the model cannot run, answers late or fails the word-for-word check.
    const QString fallback = statementMarker(id, text, marker, postedMs, now);
    if (fallback.isEmpty() || !laneReady(QStringLiteral("corvane"), QString(), now))
        return;
    LlmEngine* engine = assistant_ ? assistant_->engine() : nullptr;
    const bool modelCanRun = engine && !isHeadlessAudioRun() && QFileInfo(helperExePath(QLatin1String(kLlmHelperName))).isFile()
                             && !LlmEngine::knownModelPath().isEmpty() && text.simplified().size() >= kStatementModelMinChars;
    if (!modelCanRun) {
        speakStatement(fallback);
        return;
    }
    // The statement comes from outside: the prompt carries a bounded part of it.
    const QString prompt = QString::fromLatin1(kStatementUserPrompt).arg(text.left(kStatementPromptMaxChars));
    const uint requestId = engine->generate(QString::fromLatin1(kStatementSystemPrompt), prompt, QString());
    if (requestId == 0) {
        speakStatement(fallback);
        return;
    }
    assistant_->addBackgroundId(requestId);
    const int key = int(requestId);
    pendingStatements_.insert(key, PendingStatement{fallback, text});
    // The timer and onEnrichmentReady compete for the pending entry. Whichever comes first removes
    // it and speaks, so a statement is spoken once, and an answer after 8 seconds finds no entry.
    // With this object as context, the timer does not fire after its destruction.
    QTimer::singleShot(kStatementAnswerWaitMs, this, [this, key] {
        const auto pending = pendingStatements_.constFind(key);
        if (pending == pendingStatements_.cend())
            return;
        // Copied before the erase, which invalidates the iterator.
        const QString line = pending->fallbackLine;
        pendingStatements_.erase(pending);
        speakStatement(line);
    });
}

void ShipWatch::onEnrichmentReady(int reqId, const QString& text)
{
    const auto pending = pendingStatements_.constFind(reqId);
    if (pending == pendingStatements_.cend())
        return;
    const PendingStatement statement = *pending;
    pendingStatements_.erase(pending);
    const QString sentence = verbatimSentence(statement.statementText, text);
    speakStatement(sentence.isEmpty() ? statement.fallbackLine : statementLine(sentence));
}

// Case and punctuation are ignored in the comparison, so "Tariffs on steel start now" matches
// "Tariffs on steel, start NOW!". What is returned is the answer's own spelling, with only its
// white space simplified.
QString ShipWatch::verbatimSentence(const QString& statement, const QString& answer)
{
    const QString a = answer.simplified();
    if (a.size() < kStatementAnswerMinChars)
        return QString();
    const QString normalAnswer = normalizeForMatch(a);
    const QString normalStatement = normalizeForMatch(statement);
    // The empty check is needed because every string contains the empty one: an answer made of
    // punctuation alone would otherwise pass.
    if (normalAnswer.isEmpty() || normalAnswer.size() > normalStatement.size() || !normalStatement.contains(normalAnswer))
        return QString();
    return a;
}

// Shared end of the model and fallback paths. The governor is not asked here because onStatement
// already did so before choosing a path.
void ShipWatch::speakStatement(const QString& line)
{
    bool refused = false;
    const QString said = honestyRail(line, &refused);
    if (!refused)
        speakComms(QStringLiteral("corvane"), QString(), said);
}

} // namespace veltrane
