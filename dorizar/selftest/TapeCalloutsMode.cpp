/*
 * Checks the sentences spoken about large trades, in a fixed self-test and in a replay of a
 * recorded tape. The self-test goes from thresholds in the settings to event sentences, then
 * passes those sentences through the honesty rail and the clip voice, so a wording change can fail
 * at any of the later steps. The replay takes the lines that readTapeFixture marks as spoken,
 * measures how often they come per hour and asks whether clips exist for them. Both set
 * VELTRANE_SILENT before they create a voice, and what the voice must manage depends on the
 * current language.
 */
#include "selftest/TapeCalloutsMode.h"

#include "selftest/HarnessSandbox.h"
#include "selftest/TapeCaseSet.h"
#include "ui/Translate.h"
#include "voice/ConcatTtsVoice.h"
#include "voice/HonestyRail.h"
#include "voice/ShipWatch.h"
#include "voice/TapeCallGate.h"

#include <QFile>
#include <QSet>
#include <QSettings>

#include <memory>

namespace veltrane {
namespace {

// Keeps the failure count of one run and writes each line to the stream and, if one is named, to a
// mirror file. The stream is borrowed and isn't closed here.
class TapeReport {
public:
    // A selector of one character or none, such as "1", gives no mirror file; anything longer is
    // taken as its path.
    TapeReport(const QString& selectorValue, std::FILE* out)
        : mirror_(selectorValue.size() > 1 ? selectorValue : QString()), out_(out)
    {
    }
    bool check(bool passed, const QString& label, const QString& detail = QString())
    {
        if (!passed)
            ++failures_;
        QString line = QStringLiteral("tapecalloutstest: %1 %2").arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), label);
        // The detail is added on failure alone, so passing lines stay short even when the caller
        // has built one.
        if (!passed && !detail.isEmpty())
            line += QStringLiteral(" - ") + detail;
        write(line);
        return passed;
    }
    void write(const QString& line)
    {
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out_);
        std::fflush(out_);
        // The file is opened and closed for each line, so lines already written survive if the
        // process dies halfway. Append also keeps what an earlier run left there. If it can't be
        // opened, the line still reaches the stream.
        if (!mirror_.isEmpty()) {
            QFile file(mirror_);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                file.write(bytes);
        }
    }
    int failures() const { return failures_; }

private:
    QString mirror_;
    std::FILE* out_;
    int failures_ = 0;
};

QString flag(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Fifteen significant digits hide binary rounding, so a tick of 0.01 prints as 0.01.
QString shortest(double value)
{
    return QString::number(value, 'g', 15);
}

} // namespace

int runTapeCalloutsTestMode(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    // A named object, so that it lasts until the function returns; an unnamed one would end with
    // this statement, before any setting is stored.
    const TemporarySettingsSandbox settings;
    enterHarnessSandbox(app, QStringLiteral("tapecallouts"));
    TapeReport r(selectorValue, out);

    // The watch's own checks report through this callback, so their failures add to the count
    // returned here.
    shipWatchTapeSelfTest([&r](bool passed, const QString& label, const QString& detail) { r.check(passed, label, detail); });

    const QString tapeGroup = QStringLiteral("squawk/tape");
    // The default checks need the group free of stored values, and the same call after the
    // override checks keeps those values from reaching later steps.
    storeHarnessSetting(tapeGroup, QVariant());
    bool nqOn = false, esOn = false, mnqOn = false, clOn = false;
    // Asked with a contract, NQZ6, while the others use bare roots; it must still give the NQ
    // default of 40. CLX6 further down does the same for a value stored under CL.
    const TapeThresholds nq = tapeLaneThresholds(QStringLiteral("NQZ6"), &nqOn);
    tapeLaneThresholds(QStringLiteral("ES"), &esOn);
    tapeLaneThresholds(QStringLiteral("MNQ"), &mnqOn);
    tapeLaneThresholds(QStringLiteral("CL"), &clOn);
    r.check(nqOn && esOn && !mnqOn && !clOn && nq.block_min == 40, QStringLiteral("settings-default-on-for-nq-es-only"));

    storeHarnessSettings({{QStringLiteral("squawk/tape/CL/block_min"), 20},
                          {QStringLiteral("squawk/tape/NQ/block_min"), 60},
                          {QStringLiteral("squawk/tape/ES/enabled"), false}});
    // esOverride starts as true, so the check on it passes only if the call really writes false;
    // the other two start false for the same reason.
    bool clOverride = false, nqOverride = false, esOverride = true;
    const TapeThresholds cl = tapeLaneThresholds(QStringLiteral("CLX6"), &clOverride);
    const TapeThresholds nq2 = tapeLaneThresholds(QStringLiteral("NQ"), &nqOverride);
    tapeLaneThresholds(QStringLiteral("ES"), &esOverride);
    // One stored value must change that value alone: NQ takes a block_min of 60 but keeps its
    // sweep_min of 50. For CL, which is off by default, storing a block_min is enough to turn the
    // lane on, and its tick still comes from the defaults.
    r.check(clOverride && cl.block_min == 20 && std::abs(cl.tick - 0.01) < 1e-12 && nqOverride && nq2.block_min == 60
                && nq2.sweep_min == 50 && !esOverride,
            QStringLiteral("settings-override-defaults-per-root"),
            QStringLiteral("CL on=%1 block=%2 tick=%3 | NQ on=%4 block=%5 sweep=%6 | ES on=%7")
                .arg(flag(clOverride), shortest(cl.block_min), shortest(cl.tick), flag(nqOverride),
                     shortest(nq2.block_min), shortest(nq2.sweep_min), flag(esOverride)));
    storeHarnessSetting(tapeGroup, QVariant());

    // A sweep over 10 prices spans 9 ticks. Other kinds are forced to 1 price and 0 ticks whatever
    // is passed, and fromPrice equals price even for a sweep.
    const auto event = [](int kind, bool isBuy, double lots, double price, int prices) {
        TapeEvent e;
        e.kind = kind;
        e.isBuy = isBuy;
        e.lots = lots;
        e.price = price;
        e.fromPrice = price;
        e.prices = kind == TapeEvent::Sweep ? prices : 1;
        e.ticks = kind == TapeEvent::Sweep ? prices - 1 : 0;
        return e;
    };
    // Each kind appears once per side, so both wordings of it are built. Index 4, an absorption,
    // is used again below for the holding form.
    const TapeEvent events[] = {
        event(TapeEvent::Sweep, true, 51, 30819.0, 10),     event(TapeEvent::Sweep, false, 163, 30803.75, 33),
        event(TapeEvent::Block, false, 80, 30824.25, 1),    event(TapeEvent::Block, true, 41, 30800.0, 1),
        event(TapeEvent::Absorption, false, 98, 30824.25, 1), event(TapeEvent::Absorption, true, 1200, 30866.5, 1),
    };
    QStringList lines;
    for (const TapeEvent& e : events)
        lines.append(tapePrintLine(e, 0.25, false));
    const QString holding = tapePrintLine(events[4], 0.25, true);
    r.check(holding == QLatin1String("It is holding."), QStringLiteral("holding-short-form"), holding);
    bool railClean = true;
    // The holding sentence isn't in lines, so it is joined on here. The loop goes on after a
    // refusal, so that every refused line is written out before the single check fails.
    for (const QString& line : lines + QStringList{holding}) {
        bool blocked = false;
        honestyRail(line, &blocked);
        if (blocked) {
            railClean = false;
            r.write(QStringLiteral("  rail refused: ") + line);
        }
    }
    r.check(railClean, QStringLiteral("every-line-kind-passes-the-honesty-rail"));

    {
        auto voice = std::make_unique<ConcatTtsVoice>();
        const char* const phrases[] = {"lot buyer lifted the offer at", "lot seller hit the bid at", "lot buyer swept",
                                       "lot seller swept", "up to the", "down to the", "lots hit the bid at",
                                       "lots lifted the offer at"};
        QStringList missing;
        for (const char* phrase : phrases) {
            QStringList clips;
            QString why;
            // A phrase counts as found when it resolves to exactly one clip whose file name starts
            // with tape_. One pieced together from several clips is therefore listed as missing.
            const bool found = voice->lookupPhrase(QString::fromLatin1(phrase), &clips, &why) && clips.size() == 1
                               && clips.first().section(QLatin1Char('/'), -1).startsWith(QLatin1String("tape_"));
            if (!found)
                missing.append(QString::fromLatin1(phrase));
        }
        const ShipWatch narration;
        int sayable = 0;
        QString firstReason;
        for (const QString& line : std::as_const(lines)) {
            QString reason;
            // Despite its name, the call returns true when the voice can say the line, and false
            // with a reason when it can't.
            if (narration.brandedVoiceRefusal(line, &reason, voice.get()))
                ++sayable;
            else if (firstReason.isEmpty())
                firstReason = reason;
        }
        // What is expected depends on language and clips. Outside English no line may be sayable.
        // In English with phrases missing, no line may be sayable and a reason must be given. With
        // all phrases present, every line must be sayable and must also stitch into sound.
        const QString language = currentLanguage();
        if (language != QLatin1String("en")) {
            r.check(sayable == 0, QStringLiteral("non-english-duza-skips-tape-lines"),
                    QStringLiteral("%1 of %2 would speak on a %3 duza").arg(QString::number(sayable),
                                                                            QString::number(lines.size()), language));
        } else if (!missing.isEmpty()) {
            // Written as a plain line, so missing clips don't count as a failure by themselves.
            // With 3 phrases missing it reports 5 of 8.
            r.write(QStringLiteral("tapecalloutstest: PENDING %1 of 8 tape clips in the manifest (missing: %2) - the lane "
                                   "logs and skips every line until they land")
                        .arg(QString::number(8 - missing.size()), missing.join(QStringLiteral(", "))));
            r.check(sayable == 0 && !firstReason.isEmpty(), QStringLiteral("tape-lines-skip-while-clips-missing"),
                    firstReason);
        } else {
            r.check(sayable == lines.size(), QStringLiteral("english-tape-lines-branded"), firstReason);
            int stitched = 0;
            QString badClip;
            for (const QString& line : lines + QStringList{holding}) {
                QList<QStringList> sentences;
                QString why;
                // A sentence can fail at two points: no clips are found for it, or the clips are
                // found but can't be joined. In the second case the failed key replaces the
                // reason, and the first reason met is kept for the report.
                if (voice->resolveClips(line, &sentences, &why)) {
                    const ConcatTtsVoice::Splice splice = voice->spliceClips(sentences);
                    if (!splice.pcm.empty() && splice.failedKey.isEmpty()) {
                        ++stitched;
                        continue;
                    }
                    why = splice.failedKey;
                }
                if (badClip.isEmpty())
                    badClip = why;
            }
            // The six event lines and the holding sentence make 7, hence the added 1.
            r.check(stitched == int(lines.size()) + 1, QStringLiteral("english-tape-lines-stitch-from-clips"),
                    QStringLiteral("%1 of %2, bad clip %3").arg(QString::number(stitched),
                                                                QString::number(lines.size() + 1), badClip));
        }
    }
    r.write(QStringLiteral("tapecalloutstest: %1 (%2 failures)")
                .arg(r.failures() == 0 ? QStringLiteral("ALL PASS") : QStringLiteral("FAILED"),
                     QString::number(r.failures())));
    return r.failures();
}

// The selector holds fields split by semicolons: fixture, root, lowest and highest spoken cash
// rate, highest spoken night rate. With "tape.csv;;2;6;3" the empty root becomes NQ, cash may run
// from 2 to 6 lines an hour and night up to 3. Unknown roots and unreadable fixtures end the run
// early with 2.
int runTapeReplayMode(const QString& selectorValue, std::FILE* out)
{
    const QStringList fields = selectorValue.split(QLatin1Char(';'));
    const QString root = fields.size() > 1 && !fields.at(1).isEmpty() ? fields.at(1) : QStringLiteral("NQ");
    TapeThresholds thresholds;
    if (!tapeLaneDefaults(root, &thresholds)) {
        std::fprintf(out, "tapereplay: no measured thresholds for %s\n", qPrintable(root));
        std::fflush(out);
        return 2;
    }
    TapeFixtureStats stats;
    QString error;
    if (!readTapeFixture(fields.value(0), thresholds, &stats, &error)) {
        std::fprintf(out, "tapereplay: %s\n", error.toUtf8().constData());
        std::fflush(out);
        return 2;
    }
    // A session with no hours gives a rate of 0 instead of a division by zero; 12 events in 6
    // hours give 2.0.
    const auto rate = [](double count, double hours) { return hours > 0 ? count / hours : 0.0; };
    const double cashRaw = rate(stats.cashBlocks + stats.cashSweeps + stats.cashAbsorptions, stats.cashHours);
    const double cashSpoken = rate(stats.cashSpoken, stats.cashHours);
    const double nightRaw = rate(stats.nightBlocks + stats.nightSweeps + stats.nightAbsorptions, stats.nightHours);
    const double nightSpoken = rate(stats.nightSpoken, stats.nightHours);
    std::fprintf(out,
                 "tapereplay: %s prints=%lld untimed=%lld cash %.1f h raw %.2f/h (block %d sweep %d absorb %d) spoken "
                 "%.2f/h | night %.1f h raw %.2f/h spoken %.2f/h\n",
                 qPrintable(root), static_cast<long long>(stats.prints), static_cast<long long>(stats.untimedPrints),
                 stats.cashHours, cashRaw, stats.cashBlocks, stats.cashSweeps, stats.cashAbsorptions, cashSpoken,
                 stats.nightHours, nightRaw, nightSpoken);

    qputenv("VELTRANE_SILENT", "1");
    QSet<QString> distinct;
    for (const QString& line : std::as_const(stats.spokenLines))
        distinct.insert(line.section(QStringLiteral(" ET  "), 1));
    int notSayable = 0;
    QString first;
    {
        ConcatTtsVoice voice;
        const ShipWatch narration;
        // A QSet has no fixed order, so the lines are sorted to make the first failure reported
        // the same on each run.
        QStringList sorted(distinct.cbegin(), distinct.cend());
        sorted.sort();
        for (const QString& line : std::as_const(sorted)) {
            QString reason;
            if (narration.brandedVoiceRefusal(line, &reason, &voice))
                continue;
            if (++notSayable == 1)
                first = line + QStringLiteral(" - ") + reason;
        }
    }
    const QString language = currentLanguage();
    std::fprintf(out, "tapereplay: %lld distinct lines, %d not sayable from clips (locale %s)%s\n",
                 static_cast<long long>(distinct.size()), notSayable, qPrintable(language),
                 first.isEmpty() ? "" : (QStringLiteral(" - first: ") + first).toUtf8().constData());
    // However many lines can't be said, they add one failure, and none outside English, where the
    // clips aren't expected to cover them.
    int failures = notSayable > 0 && language == QLatin1String("en") ? 1 : 0;
    // The rate limits apply only when both cash fields are given, and the limits themselves are
    // allowed values. With 2 and 6, a rate of 2.0 passes and 1.5 adds a failure. The raw rates are
    // printed above but not judged.
    if (fields.size() >= 4) {
        const double cashMin = fields.at(2).toDouble();
        const double cashMax = fields.at(3).toDouble();
        if (cashSpoken < cashMin || cashSpoken > cashMax)
            ++failures;
        if (fields.size() >= 5 && nightSpoken > fields.at(4).toDouble())
            ++failures;
        std::fprintf(out, "tapereplay: %s\n", failures == 0 ? "PASS" : "FAIL");
    }
    std::fflush(out);
    return failures;
}

} // namespace veltrane
