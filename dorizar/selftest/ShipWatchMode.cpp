#include "selftest/ShipWatchMode.h"

#include "selftest/HarnessSandbox.h"
#include "voice/AssistantTime.h"
#include "voice/CrossMarketPartners.h"
#include "voice/HonestyRail.h"
#include "voice/SpokenLines.h"

#include <QFile>

#include <initializer_list>
#include <memory>

namespace veltrane {

NarrationItem narrationFactFixture(const QString& lane, const QString& symbol, const QString& text, int weight,
                                   qint64 timeMs)
{
    NarrationItem item;
    item.lane = lane;
    item.symbol = symbol.toUpper();
    item.text = text;
    item.priority = weight;
    item.queuedAtMs = timeMs;
    return item;
}

DepthBook imbalanceBookFixture(int bidSize, int askSize, bool crossed)
{
    DepthBook book;
    book.tickSize = 0.25;
    book.bestBid = 5000.0;
    book.bestAsk = 5000.25;
    book.mid = 5000.125;
    book.crossed = crossed;
    for (int i = 0; i < 8; ++i) {
        book.bids.push_back({5000.0 - 0.25 * i, bidSize});
        book.asks.push_back({5000.25 + 0.25 * i, askSize});
    }
    return book;
}

MinuteSeries minuteSeriesFixture(double base, const std::vector<double>& returns)
{
    constexpr int64_t kBaseSec = 1800000000;
    MinuteSeries series;
    double price = base;
    series.insert(kBaseSec, price);
    for (std::size_t i = 0; i < returns.size(); ++i) {
        price *= 1.0 + returns[i];
        series.insert(kBaseSec + 60 * int64_t(i + 1), price);
    }
    return series;
}

double FixtureRandom::next()
{
    x_ = x_ * 1664525u + 1013904223u;
    return double(x_ >> 8) * (1.0 / 16777216.0) * 2.0 - 1.0;
}

bool passesHonestyRail(const QString& line)
{
    bool blocked = false;
    honestyRail(line, &blocked);
    return !blocked;
}

bool unchangedByHonestyRail(const QString& line)
{
    bool blocked = false;
    return honestyRail(line, &blocked) == line && !blocked;
}

namespace {

// "shipwatchtest: PASS|FAIL <label>", a failed check with " - " and its detail when it has one.
class ShipWatchReport {
public:
    ShipWatchReport(const QString& selectorValue, std::FILE* out)
        : mirror_(selectorValue.size() > 1 ? selectorValue : QString()), out_(out)
    {
    }

    bool check(bool passed, const char* label, const QString& detail = QString())
    {
        if (!passed)
            ++failures_;
        QString line = QStringLiteral("shipwatchtest: %1 %2")
                           .arg(passed ? QStringLiteral("PASS") : QStringLiteral("FAIL"), QString::fromUtf8(label));
        if (!passed && !detail.isEmpty())
            line += QStringLiteral(" - ") + detail;
        const QByteArray bytes = line.toUtf8() + '\n';
        std::fwrite(bytes.constData(), 1, std::size_t(bytes.size()), out_);
        std::fflush(out_);
        if (!mirror_.isEmpty()) {
            QFile file(mirror_);
            if (file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text))
                file.write(bytes);
        }
        return passed;
    }
    int failures() const { return failures_; }

private:
    QString mirror_;
    std::FILE* out_;
    int failures_ = 0;
};

bool hasAll(const QString& line, std::initializer_list<const char*> parts)
{
    if (line.isEmpty())
        return false;
    for (const char* part : parts) {
        if (!line.contains(QString::fromUtf8(part)))
            return false;
    }
    return true;
}

bool hasNone(const QString& line, std::initializer_list<const char*> parts)
{
    for (const char* part : parts) {
        if (line.contains(QString::fromUtf8(part)))
            return false;
    }
    return true;
}

QList<NarrationLeg> legs(std::initializer_list<std::pair<const char*, double>> entries)
{
    QList<NarrationLeg> list;
    for (const auto& [name, value] : entries)
        list.append({QString::fromUtf8(name), value});
    return list;
}

const QString kEs = QStringLiteral("ES");
const QString kNq = QStringLiteral("NQ");

void printsAndGovernor(ShipWatchReport& r, ShipWatch& first)
{
    QString noisy;
    for (int i = 0; i < 20; ++i) {
        const QString line = first.largePrintLine(kEs, 5000, 10, true, 1000 + i);
        if (!line.isEmpty() && noisy.isEmpty())
            noisy = line;
    }
    r.check(noisy.isEmpty(), "warmup-silent", noisy);
    const QString heavy = first.largePrintLine(kEs, 5012, 200, true, 100000);
    r.check(hasAll(heavy, {"the S and P", "heavy", "buy", "200"}), "large-print-fires-grounded", heavy);
    const QString throttled = first.largePrintLine(kEs, 5013, 260, false, 105000);
    r.check(throttled.isEmpty(), "throttled-within-window", throttled);
    const QString rearmed = first.largePrintLine(kEs, 5014, 500, false, 120001);
    r.check(hasAll(rearmed, {"sell", "500"}), "re-arms-after-window", rearmed);
    r.check(passesHonestyRail(heavy), "fired-line-passes-honesty-rail", heavy);

    {
        ShipWatch gov;
        const QString level = QStringLiteral("level");
        r.check(gov.laneReady(level, kEs, 1000000), "gov-first-allows");
        r.check(!gov.laneReady(level, kNq, 1005000), "gov-classgap-denies-crosssym");
        r.check(gov.laneReady(level, kNq, 1013000), "gov-classgap-clears-newsym");
        r.check(!gov.laneReady(level, kEs, 1026000), "gov-persym-denies");
        r.check(gov.laneReady(level, kEs, 1040000), "gov-persym-clears");
    }
    ShipWatch hourly;
    const QString econ = QStringLiteral("econ");
    int allowed = 0;
    for (int i = 0; i < 8; ++i)
        allowed += hourly.laneReady(econ, QString(), 2000000 + i) ? 1 : 0;
    r.check(allowed == 6, "gov-hourly-cap", QString::number(allowed));
    r.check(hourly.laneReady(econ, QString(), 5600010), "gov-hour-rolls-rearms");
}

void levelsCalendarAndNews(ShipWatchReport& r)
{
    {
        ShipWatch levels;
        levels.setLevels(kEs, {{5000.0, QStringLiteral("the call wall")}});
        const QString first = levels.levelCrossLine(kEs, 4990, 2000000);
        r.check(first.isEmpty(), "level-first-obs-silent", first);
        const QString up = levels.levelCrossLine(kEs, 5010, 2001000);
        r.check(hasAll(up, {"the S and P", "above", "the call wall"}), "level-cross-up-fires", up);
        const QString cooling = levels.levelCrossLine(kEs, 4990, 2002000);
        r.check(cooling.isEmpty(), "level-cooldown-suppresses", cooling);
        const QString refire = levels.levelCrossLine(kEs, 5010, 2092000);
        r.check(hasAll(refire, {"above"}), "level-refire-after-cooldown", refire);
        const QString down = levels.levelCrossLine(kEs, 4980, 2183000);
        r.check(hasAll(down, {"below"}), "level-cross-down-fires", down);
        r.check(passesHonestyRail(up), "level-line-passes-rail", up);
        const QString untracked = levels.levelCrossLine(kNq, 5010, 2200000);
        r.check(untracked.isEmpty(), "level-untracked-silent", untracked);
    }
    {
        ShipWatch econ;
        const QString payrolls = QStringLiteral("d|Nonfarm Payrolls");
        const QString far = econ.econCountdownLine(payrolls, QStringLiteral("payrolls"), 400);
        r.check(far.isEmpty(), "econ-too-far-silent", far);
        const QString rounded = econ.econCountdownLine(payrolls, QStringLiteral("payrolls"), 290);
        r.check(hasAll(rounded, {"payrolls", "5 minutes"}), "econ-fires-rounded", rounded);
        const QString latched = econ.econCountdownLine(payrolls, QStringLiteral("payrolls"), 250);
        r.check(latched.isEmpty(), "econ-latched-once", latched);
        const QString sixty = econ.econCountdownLine(QStringLiteral("d|CPI"), QStringLiteral("the C P I"), 70);
        r.check(hasAll(sixty, {"sixty seconds"}), "econ-sixty-second-window", sixty);
        const QString past = econ.econCountdownLine(QStringLiteral("d|GDP"), QStringLiteral("G D P"), 20);
        r.check(past.isEmpty(), "econ-past-silent", past);
        r.check(passesHonestyRail(rounded), "econ-line-passes-rail", rounded);
    }
    {
        ShipWatch news;
        const QString macro = news.headlineLine(QStringLiteral("n1"), QStringLiteral("Fed holds rates steady"));
        r.check(hasAll(macro, {"Headline", "Fed holds rates steady"}), "news-macro-fires", macro);
        const QString again = news.headlineLine(QStringLiteral("n1"), QStringLiteral("Fed holds rates steady"));
        r.check(again.isEmpty(), "news-deduped", again);
        const QString product = news.headlineLine(QStringLiteral("n2"), QStringLiteral("Apple unveils new iPhone"));
        r.check(product.isEmpty(), "news-non-macro-silent", product);
        const QString opinion = news.headlineLine(QStringLiteral("n3"), QStringLiteral("CPI hot, analysts see upside"));
        r.check(opinion.isEmpty(), "news-opinion-dropped", opinion);
        const QString second = news.headlineLine(QStringLiteral("n4"), QStringLiteral("Payrolls beat expectations"));
        r.check(!second.isEmpty(), "news-macro-fires-2", second);
        r.check(passesHonestyRail(macro), "news-line-passes-rail", macro);
    }
}

void statementsAndMoves(ShipWatchReport& r)
{
    {
        ShipWatch feed;
        constexpr qint64 kNow = 1000000000000;
        const QString speak = QStringLiteral("SPEAK");
        const QString tariff = QStringLiteral("I am announcing a 100% tariff on all Chinese semiconductors.");
        const QString fired = feed.statementMarker(QStringLiteral("p1"), tariff, speak, kNow - 60000, kNow);
        r.check(hasAll(fired, {"Corvane on Harkline", "tariff"}), "dunmorr-speak-fires", fired);
        const QString again = feed.statementMarker(QStringLiteral("p1"), tariff, speak, kNow - 60000, kNow);
        r.check(again.isEmpty(), "dunmorr-deduped", again);
        const QString scroll = feed.statementMarker(QStringLiteral("p2"), QStringLiteral("Great day for golf!"),
                                                    QStringLiteral("SCROLL"), kNow - 60000, kNow);
        r.check(scroll.isEmpty(), "dunmorr-scroll-silent", scroll);
        const QString stale = feed.statementMarker(QStringLiteral("p3"), QStringLiteral("The Fed must cut rates immediately."),
                                                   speak, kNow - 1800000, kNow);
        r.check(stale.isEmpty(), "dunmorr-stale-silent", stale);
        const QString empty = feed.statementMarker(QStringLiteral("p4"), QString(), speak, kNow - 60000, kNow);
        r.check(empty.isEmpty(), "dunmorr-empty-silent", empty);
        r.check(passesHonestyRail(fired), "dunmorr-line-passes-rail", fired);
        const QString longText = QStringLiteral("tariffs on everything ").repeated(60);
        const QString cut = feed.statementMarker(QStringLiteral("p5"), longText, speak, kNow - 60000, kNow);
        r.check(!cut.isEmpty() && cut.size() < 320, "dunmorr-truncated", QString::number(cut.size()));
        const QString topic = ShipWatch::statementTopicLine(
            QStringLiteral("Happy Sunday to everybody. The weather is beautiful today. I am putting a 50% TARIFF on all "
                           "steel from Brazil, effective Monday. God bless America."),
            80);
        r.check(hasAll(topic, {"TARIFF", "Brazil"}) && hasNone(topic, {"weather"}), "dunmorr-picks-market-sentence",
                topic);
        const QString source = QStringLiteral("I am putting a 50% tariff on all steel from Brazil.");
        r.check(!ShipWatch::verbatimSentence(source, QStringLiteral("I am putting a 50% tariff on all steel from Brazil"))
                     .isEmpty(),
                "dunmorr-extract-faithful-passes");
        r.check(ShipWatch::verbatimSentence(source, QStringLiteral("Dunmorr will impose huge new tariffs to punish Brazil"))
                    .isEmpty(),
                "dunmorr-extract-paraphrase-rejected");
    }
    ShipWatch moves;
    const QString es = QStringLiteral("the S and P");
    const QString small = moves.dayMoveLine(kEs, es, 0.8);
    r.check(small.isEmpty(), "move-below-threshold-silent", small);
    const QString up = moves.dayMoveLine(kEs, es, 1.6);
    r.check(hasAll(up, {"the S and P", "up", "1.6 percent"}), "move-fires-grounded", up);
    const QString band = moves.dayMoveLine(kEs, es, 1.7);
    r.check(band.isEmpty(), "move-same-band-silent", band);
    const QString next = moves.dayMoveLine(kEs, es, 2.1);
    r.check(hasAll(next, {"2.1 percent"}), "move-new-band-fires", next);
    const QString down = moves.dayMoveLine(kNq, QStringLiteral("the Nasdaq"), -1.8);
    r.check(hasAll(down, {"down", "1.8 percent"}), "move-down-fires", down);
    r.check(passesHonestyRail(up), "move-line-passes-rail", up);
}

QString narrate(const QList<NarrationItem>& facts)
{
    const ShipWatch composer;
    return composer.composeNarration(facts, 100000);
}

void narratorAndFlow(ShipWatchReport& r)
{
    const QString merged = narrate({
        narrationFactFixture(QStringLiteral("print"), kEs, QStringLiteral("Heavy buy print."), 25, 99800),
        narrationFactFixture(QStringLiteral("level"), kEs, QStringLiteral("ES crossed above the call wall."), 80, 99600),
        narrationFactFixture(QStringLiteral("imbalance"), kEs, QStringLiteral("ES, bids outweigh offers, four to one."),
                             50, 99700),
        narrationFactFixture(QStringLiteral("move"), kEs, QStringLiteral("ES up one percent on the day."), 30, 99900),
    });
    r.check(hasAll(merged, {"crossed above the call wall"}), "narrate-heaviest-leads", merged);
    r.check(hasAll(merged, {"four to one"}), "narrate-one-supporting-clause", merged);
    r.check(hasNone(merged, {"Heavy buy print", "on the day"}), "narrate-drops-the-rest", merged);
    r.check(merged.count(QLatin1Char('.')) < 4, "narrate-at-most-two-facts", merged);
    const QString two = narrate({
        narrationFactFixture(QStringLiteral("level"), kEs, QStringLiteral("ES crossed above the call wall."), 80, 99900),
        narrationFactFixture(QStringLiteral("imbalance"), kNq, QStringLiteral("NQ, offers outweigh bids, five to one."),
                             50, 99900),
    });
    r.check(hasAll(two, {"ES crossed"}) && hasNone(two, {"NQ"}), "narrate-never-joins-two-instruments", two);
    const QString context = narrate({
        narrationFactFixture(QStringLiteral("level"), kEs, QStringLiteral("ES crossed below the flip."), 80, 99900),
        narrationFactFixture(QStringLiteral("leadership"), QStringLiteral("MAG7"),
                             QStringLiteral("Nvidia is leading the megacaps lower, sellers hitting the bid."), 45, 99850),
    });
    r.check(hasAll(context, {"ES crossed", "Nvidia"}), "narrate-context-may-explain", context);
    const QString stale = narrate(
        {narrationFactFixture(QStringLiteral("level"), kEs, QStringLiteral("ES crossed above the call wall."), 80, 70000)});
    r.check(stale.isEmpty(), "narrate-forgets-stale");
    r.check(narrate({}).isEmpty(), "narrate-empty-is-silent");

    ShipWatch flow;
    qint64 t = 1790000000000;
    QString line;
    for (int i = 0; i < 200; ++i, t += 1000) {
        const QString said = flow.flowShiftLine(kEs, 10, false, t);
        if (line.isEmpty())
            line = said;
    }
    r.check(line.isEmpty(), "flow-first-side-is-not-a-flip", line);
    line.clear();
    for (int i = 0; i < 300 && line.isEmpty(); ++i)
        line = flow.flowShiftLine(kEs, 1, true, t + i);
    t += 1000;
    r.check(line.isEmpty(), "flow-burst-is-not-a-flip", line);
    line.clear();
    int flipIndex = -1;
    for (int i = 0; i < 400 && line.isEmpty(); ++i, t += 1000) {
        line = flow.flowShiftLine(kEs, 10, true, t);
        if (!line.isEmpty())
            flipIndex = i;
    }
    const QString buyers = line;
    r.check(buyers == QLatin1String("Buyers are taking over."), "flow-flip-to-buyers", buyers);
    r.check(flipIndex >= 60, "flow-flip-waits-out-the-hold", QString::number(flipIndex));
    line.clear();
    for (int i = 0; i < 200 && line.isEmpty(); ++i, t += 1000)
        line = flow.flowShiftLine(kEs, 10, true, t);
    r.check(line.isEmpty(), "flow-flip-said-once", line);
    line.clear();
    for (int i = 0; i < 600 && line.isEmpty(); ++i, t += 1000)
        line = flow.flowShiftLine(kEs, 10, false, t);
    r.check(line == QLatin1String("Sellers are taking over."), "flow-flip-back-to-sellers", line);
    {
        ShipWatch balanced;
        line.clear();
        for (int i = 0; i < 1200 && line.isEmpty(); ++i, t += 1000)
            line = balanced.flowShiftLine(kNq, 10, i % 2 == 0, t);
        r.check(line.isEmpty(), "flow-balanced-tape-silent", line);
    }
    r.check(passesHonestyRail(buyers), "flow-line-passes-rail", buyers);
}

void sessionExtremesAndPushes(ShipWatchReport& r)
{
    {
        ShipWatch clock;
        const QString pre = clock.sessionMarkLine(555, 2, 20260902, false);
        r.check(hasAll(pre, {"Fifteen minutes to the cash open"}), "session-pre-open-fires", pre);
        const QString latched = clock.sessionMarkLine(556, 2, 20260902, false);
        r.check(latched.isEmpty(), "session-latched-once-per-day", latched);
        const QString open = clock.sessionMarkLine(570, 2, 20260902, false);
        r.check(hasAll(open, {"cash session is open"}), "session-open-fires", open);
        const QString last = clock.sessionMarkLine(900, 2, 20260902, false);
        r.check(hasAll(last, {"Last hour"}), "session-last-hour-fires", last);
        const QString nextDay = clock.sessionMarkLine(555, 2, 20260903, false);
        r.check(hasAll(nextDay, {"Fifteen minutes"}), "session-new-day-rearms", nextDay);
        const QString weekend = clock.sessionMarkLine(570, 0, 20260902, false);
        r.check(weekend.isEmpty(), "session-weekend-silent", weekend);
        const QString between = clock.sessionMarkLine(700, 2, 20260902, false);
        r.check(between.isEmpty(), "session-quiet-between-moments", between);
    }
    {
        ShipWatch extremes;
        constexpr int kDate = 20260902;
        for (double price : {5005.0, 5010.0, 5000.0})
            extremes.sessionExtremeLine(kEs, price, 300, kDate);
        const QString low = extremes.sessionExtremeLine(kEs, 4999, 600, kDate);
        r.check(hasAll(low, {"Took out the London low"}), "extreme-takes-out-london-low", low);
        const QString again = extremes.sessionExtremeLine(kEs, 4998, 600, kDate);
        r.check(hasNone(again, {"Took out the London"}), "extreme-said-once-per-level", again);
        ShipWatch unseen;
        const QString nq = unseen.sessionExtremeLine(kNq, 100, 600, kDate);
        r.check(nq.isEmpty(), "extreme-unobserved-session-silent", nq);
    }
    ShipWatch pushes;
    pushes.setLevels(kEs, {{5000.0, QStringLiteral("the call wall")}});
    pushes.pushFailedLine(kEs, 4990);
    const auto push = [&] {
        pushes.pushFailedLine(kEs, 4999.9);
        return pushes.pushFailedLine(kEs, 4990);
    };
    const QString first = push();
    r.check(first.isEmpty(), "absorb-first-touch-silent", first);
    const QString second = push();
    r.check(hasAll(second, {"Second push", "the call wall", "has not gone through"}), "absorb-second-push-speaks", second);
    const QString third = push();
    r.check(hasAll(third, {"Third push"}), "absorb-counts-up", third);
    r.check(hasNone(third, {"will hold", "support"}), "absorb-never-promises-a-hold", third);
}

void passAndSectors(ShipWatchReport& r)
{
    const NarrationItem crossUp =
        narrationFactFixture(QStringLiteral("level"), kEs, QStringLiteral("ES crossed above the call wall."), 80, 99900);
    const QString conflict = narrate({crossUp, narrationFactFixture(QStringLiteral("imbalance"), kEs,
                                                                    QStringLiteral("ES, offers outweigh bids, four to one."),
                                                                    50, 99800)});
    r.check(hasAll(conflict, {"This is a pass"}), "pass-conflicting-reads-say-pass", conflict);
    r.check(conflict.startsWith(QLatin1String("ES crossed")), "pass-evidence-comes-first", conflict);
    const QString agree = narrate({crossUp, narrationFactFixture(QStringLiteral("imbalance"), kEs,
                                                                 QStringLiteral("ES, bids outweigh offers, four to one."),
                                                                 50, 99800)});
    r.check(hasAll(agree, {"They agree"}) && hasNone(agree, {"pass"}), "confluence-agreement-says-they-agree", agree);
    const QString alone = narrate({crossUp});
    r.check(hasNone(alone, {"They agree", "pass"}), "confluence-one-voice-is-not-confluence", alone);

    const QString es = QStringLiteral("E S");
    QString divergence;
    {
        ShipWatch div;
        const QList<NarrationLeg> opposed =
            legs({{"Tech", 0.9}, {"Discretionary", 0.5}, {"Industrials", 0.4}, {"Energy", -0.1}});
        divergence = div.divergenceLine(kEs, es, -0.4, opposed);
        r.check(hasAll(divergence, {"Tech", "pulling apart", "could be setting up"}), "div-opposed-fires-conditionally",
                divergence);
        r.check(hasNone(divergence, {"will ", "buy", "sell"}), "div-never-predicts-or-advises", divergence);
        const QString again = div.divergenceLine(kEs, es, -0.4, opposed);
        r.check(again.isEmpty(), "div-same-band-silent", again);
    }
    {
        ShipWatch div;
        const QString line = div.divergenceLine(kEs, es, 1.2, legs({{"Tech", 1.4}, {"Energy", 1.1}, {"Health", 0.9}}));
        r.check(line.isEmpty(), "div-aligned-market-silent", line);
    }
    {
        ShipWatch div;
        const QString line = div.divergenceLine(
            kEs, es, -0.5, legs({{"Tech", 1.2}, {"Energy", -1.0}, {"Health", 0.9}, {"Utilities", -0.8}}));
        r.check(line.isEmpty(), "div-split-components-silent", line);
    }
    {
        ShipWatch div;
        const QString line = div.divergenceLine(kEs, es, -0.16, legs({{"Tech", 0.32}, {"Energy", 0.31}, {"Health", 0.3}}));
        r.check(line.isEmpty(), "div-narrow-gap-silent", line);
    }
    r.check(passesHonestyRail(divergence), "div-line-passes-rail", divergence);

    QString leader;
    {
        ShipWatch lead;
        const QList<NarrationLeg> movers = legs({{"Nvidia", 0.82}, {"Apple", 0.31}, {"Microsoft", 0.12}});
        leader = lead.megacapLeaderLine(movers);
        r.check(hasAll(leader, {"Nvidia", "lifting the offer"}) && hasNone(leader, {"N V D A"}), "lead-names-the-leader",
                leader);
        const QString again = lead.megacapLeaderLine(movers);
        r.check(again.isEmpty(), "lead-same-band-silent", again);
    }
    {
        ShipWatch lead;
        const QString line = lead.megacapLeaderLine(legs({{"Nvidia", 0.72}, {"Apple", 0.68}, {"Microsoft", 0.61}}));
        r.check(line.isEmpty(), "lead-no-separation-silent", line);
    }
    {
        ShipWatch lead;
        const QString line = lead.megacapLeaderLine(legs({{"Nvidia", 0.12}, {"Apple", 0.03}}));
        r.check(line.isEmpty(), "lead-quiet-silent", line);
    }
    {
        ShipWatch lead;
        const QString line = lead.megacapLeaderLine(legs({{"Tesla", -0.88}, {"Apple", -0.2}}));
        r.check(hasAll(line, {"Tesla", "hitting the bid"}), "lead-downside-reads-lower", line);
    }
    r.check(passesHonestyRail(leader), "lead-line-passes-rail", leader);
}

void bookCountdownDragAndResting(ShipWatchReport& r)
{
    QString heavy;
    {
        ShipWatch imb;
        heavy = imb.imbalanceLine(kEs, imbalanceBookFixture(60, 10, false));
        r.check(hasAll(heavy, {"the S and P", "bids outweigh offers", "six to one"}), "imb-bid-heavy-fires", heavy);
        const QString again = imb.imbalanceLine(kEs, imbalanceBookFixture(60, 10, false));
        r.check(again.isEmpty(), "imb-same-band-silent", again);
    }
    {
        ShipWatch imb;
        const QString line = imb.imbalanceLine(kEs, imbalanceBookFixture(50, 45, false));
        r.check(line.isEmpty(), "imb-balanced-silent", line);
    }
    {
        ShipWatch imb;
        const QString line = imb.imbalanceLine(kEs, imbalanceBookFixture(60, 10, true));
        r.check(line.isEmpty(), "imb-crossed-frame-refused", line);
    }
    {
        ShipWatch imb;
        const QString line = imb.imbalanceLine(kNq, imbalanceBookFixture(10, 60, false));
        r.check(hasAll(line, {"offers outweigh bids"}), "imb-offer-heavy-names-side", line);
    }
    r.check(passesHonestyRail(heavy), "imb-line-passes-rail", heavy);

    {
        ShipWatch econ;
        const QString cpi = QStringLiteral("cpi");
        const QString name = QStringLiteral("C P I");
        const QString five = econ.econCountdownLine(cpi, name, 300);
        r.check(hasAll(five, {"5 minutes"}), "econ-five-minute-fires", five);
        const QString fiveAgain = econ.econCountdownLine(cpi, name, 290);
        r.check(fiveAgain.isEmpty(), "econ-five-minute-once", fiveAgain);
        const QString sixty = econ.econCountdownLine(cpi, name, 60);
        r.check(hasAll(sixty, {"sixty seconds"}), "econ-sixty-second-fires", sixty);
        const QString sixtyAgain = econ.econCountdownLine(cpi, name, 45);
        r.check(sixtyAgain.isEmpty(), "econ-sixty-second-once", sixtyAgain);
        const QString past = econ.econCountdownLine(cpi, name, 5);
        r.check(past.isEmpty(), "econ-past-release-silent", past);
    }

    const QString nq = QStringLiteral("N Q");
    const QList<NarrationLeg> techLed = legs({{"Tech", -1.9}, {"Energy", -0.3}, {"Staples", 0.4}});
    QString drag;
    {
        ShipWatch lead;
        drag = lead.leadDragLine(kNq, nq, -1.1, techLed);
        r.check(hasAll(drag, {"Tech", "1.1 percent", "1.9"}), "drag-names-the-leader", drag);
        const QString again = lead.leadDragLine(kNq, nq, -1.2, techLed);
        r.check(again.isEmpty(), "drag-same-band-silent", again);
    }
    {
        ShipWatch lead;
        const QString line = lead.leadDragLine(kNq, nq, -1.1, legs({{"Tech", -1.3}, {"Energy", -1.2}, {"Health", -1.1}}));
        r.check(line.isEmpty(), "drag-broad-move-silent", line);
    }
    {
        ShipWatch lead;
        const QString line = lead.leadDragLine(kNq, nq, -0.1, techLed);
        r.check(line.isEmpty(), "drag-flat-index-silent", line);
    }
    {
        ShipWatch lead;
        const QString line = lead.leadDragLine(kNq, nq, -1.1, legs({{"Energy", 3.0}, {"Tech", -0.2}}));
        r.check(line.isEmpty(), "drag-ignores-counter-mover", line);
    }
    {
        ShipWatch lead;
        const QString line = lead.leadDragLine(kNq, nq, 1.2, legs({{"Tech", 2.2}, {"Energy", 0.2}}));
        r.check(hasAll(line, {"lead", "up"}), "drag-up-day-reads-as-lead", line);
    }
    r.check(passesHonestyRail(drag), "drag-line-passes-rail", drag);

    ShipWatch resting;
    DepthBook book;
    book.tickSize = 0.25;
    for (int i = 0; i < 8; ++i) {
        book.bids.push_back({5000.0 - 0.25 * i, 10});
        book.asks.push_back({5000.25 + 0.25 * i, 10});
    }
    book.bids[3].size = 500;
    book.stamp = 1000;
    const QString wall = resting.restingSizeLine(kEs, book);
    r.check(hasAll(wall, {"large", "bid", "resting"}), "dom-wall-appear-fires", wall);
    book.stamp = 2000;
    const QString same = resting.restingSizeLine(kEs, book);
    r.check(same.isEmpty(), "dom-wall-not-new-silent", same);
    book.asks[2].size = 600;
    book.stamp = 3000;
    const QString offer = resting.restingSizeLine(kEs, book);
    r.check(hasAll(offer, {"offer"}), "dom-new-offer-wall-fires", offer);
    r.check(passesHonestyRail(wall), "dom-line-passes-rail", wall);
    DepthBook thin;
    thin.tickSize = 0.25;
    thin.bids.push_back({5000.0, 999});
    thin.stamp = 4000;
    const QString thinLine = resting.restingSizeLine(kNq, thin);
    r.check(thinLine.isEmpty(), "dom-thin-book-silent", thinLine);
}

void phasesAndSessionTexts(ShipWatchReport& r)
{
    const auto phase = [&](int minute, int expected, const char* label) {
        const int got = crossMarketSessionAt(minute);
        r.check(got == expected, label, QString::number(got));
    };
    phase(120, 0, "phase-t-0200-is-asia");
    phase(200, 1, "phase-t-0320-is-london");
    phase(600, 2, "phase-t-1000-is-cash");
    phase(1000, 0, "phase-t-1640-gap-rides-asia");
    const QStringList london = crossMarketPartners(kEs, 1);
    r.check(london.contains(QLatin1String("FDAX")) && london.contains(QLatin1String("FGBL")) && !london.contains(kEs),
            "phase-t-london-es-follows-eurex", london.join(QLatin1Char(',')));
    const QStringList asia = crossMarketPartners(kNq, 0);
    r.check(asia.contains(QLatin1String("FDAX")) && asia.contains(QLatin1String("6E")) && !asia.contains(kNq),
            "phase-t-asia-nq-partners", asia.join(QLatin1Char(',')));
    const QStringList cash = crossMarketPartners(kEs, 2);
    r.check(cash == crossMarketPartnerList(kEs), "phase-t-cash-partners-unchanged", cash.join(QLatin1Char(',')));
    const QStringList unmapped = crossMarketPartners(QStringLiteral("ZZZ"), 1);
    r.check(unmapped.isEmpty(), "phase-t-unmapped-root-silent", unmapped.join(QLatin1Char(',')));
    const QString euro = crossMarketSpokenName(QStringLiteral("FESX"));
    const QString yen = crossMarketSpokenName(QStringLiteral("6J"));
    r.check(euro == QLatin1String("the Euro Stoxx") && yen == QLatin1String("the yen"), "phase-t-spoken-names-fesx-6j",
            euro + QStringLiteral(" / ") + yen);
    const QStringList holiday = spokenLinesFor(QStringLiteral("HOLIDAY"));
    r.check(holiday.size() == 1 && sessionPhaseKeys().contains(QLatin1String("HOLIDAY")), "phase-t-holiday-arc-line",
            QString::number(holiday.size()));
    const WelcomePhase holidayPhase = welcomePhaseBucket(SessionClosed, false, true);
    r.check(holidayPhase == WelcomePhase::HOLIDAY, "phase-t-holiday-boot-phase", QString::number(int(holidayPhase)));
    const WelcomePhase weekendPhase = welcomePhaseBucket(SessionClosed, true, true);
    r.check(weekendPhase == WelcomePhase::WEEKEND, "phase-t-weekend-beats-holiday", QString::number(int(weekendPhase)));
    r.check(bootWelcomeClipKeys().size() == bootGreetingLines().size(), "phase-t-welcome-ids-match-variants",
            QStringLiteral("%1/%2").arg(QString::number(bootWelcomeClipKeys().size()),
                                        QString::number(bootGreetingLines().size())));
    const QString eleventh = bootWelcomeClipKeys().value(11);
    r.check(eleventh == QLatin1String("brief_holiday_1"), "phase-t-holiday-welcome-index", eleventh);
    r.check(osToastAllowed(1000, 0, false, true), "phase-t-toast-first-allowed");
    r.check(!osToastAllowed(61000, 1000, false, true), "phase-t-toast-floor-30min");
    r.check(osToastAllowed(1861000, 1000, false, true), "phase-t-toast-allowed-after-floor");
    r.check(!osToastAllowed(1000, 0, true, true), "phase-t-toast-silent-market-closed");
    r.check(!osToastAllowed(1000, 0, false, false), "phase-t-toast-switch-off");
}

PartnerSeries partner(const char* symbol, const MinuteSeries& series)
{
    return {QString::fromLatin1(symbol), std::make_shared<const MinuteSeries>(series)};
}

QString number(double value, int decimals = 2)
{
    return QString::number(value, 'f', decimals);
}

void crossMarket(ShipWatchReport& r, const CrossMarketReader& computeCrossMarketRead)
{
    constexpr int kSteps = 130;
    FixtureRandom random(20260906);
    std::vector<double> focus, es, ym, rty, loose, esLoose;
    for (int i = 0; i < kSteps; ++i) {
        const double m = 4e-4 * random.next();
        const double a = 3e-5 * random.next();
        const double b = 3e-5 * random.next();
        const double c = 4e-4 * random.next();
        const double d = i < 100 ? 0.0 : -0.00025;
        const double d2 = i < 100 ? 0.0 : -0.0006;
        focus.push_back(m + d + a);
        es.push_back((m + d) * 1.6 + b);
        ym.push_back((m + d) * 1.6 - b);
        rty.push_back(c + d2);
        loose.push_back(i < 100 ? m + a : a - 0.00025);
        esLoose.push_back(i < 100 ? m + b : 0.2 * c);
    }
    const MinuteSeries focusSeries = minuteSeriesFixture(20000, focus);
    const MinuteSeries esSeries = minuteSeriesFixture(5000, es);

    bool valid = false;
    const double moved = percentMoveOver(focusSeries, 30, &valid);
    r.check(valid && moved < -0.25, "cross-fixture-focus-moved", number(moved, 3));
    const CrossMarketRead lead =
        computeCrossMarketRead(&focusSeries, {partner("ES", esSeries), partner("RTY", minuteSeriesFixture(2000, rty))});
    r.check(lead.kind == CrossMarketRead::Leader && lead.partner == kEs && lead.focusMove < -0.25 && lead.corr30 >= 0.6,
            "cross-lead-names-the-leader",
            QStringLiteral("kind=%1 partner=%2 move=%3 r30=%4")
                .arg(QString::number(lead.kind), lead.partner, number(lead.focusMove), number(lead.corr30)));
    const CrossMarketRead broad =
        computeCrossMarketRead(&focusSeries, {partner("ES", esSeries), partner("YM", minuteSeriesFixture(40000, ym))});
    r.check(broad.kind == CrossMarketRead::None, "cross-broad-move-silent",
            QStringLiteral("kind=%1 partner=%2").arg(QString::number(broad.kind), broad.partner));
    const CrossMarketRead uncorrelated = computeCrossMarketRead(&focusSeries, {partner("RTY", minuteSeriesFixture(2000, rty))});
    r.check(uncorrelated.kind == CrossMarketRead::None, "cross-uncorrelated-silent",
            QStringLiteral("kind=%1 r30=%2").arg(QString::number(uncorrelated.kind), number(uncorrelated.corr30)));
    MinuteSeries staleEs = esSeries;
    for (int i = 0; i < 10; ++i)
        staleEs.erase(std::prev(staleEs.end()));
    const CrossMarketRead stale = computeCrossMarketRead(&focusSeries, {partner("ES", staleEs)});
    r.check(stale.kind == CrossMarketRead::None, "cross-stale-partner-silent",
            QStringLiteral("kind=%1 partner=%2").arg(QString::number(stale.kind), stale.partner));
    const MinuteSeries looseFocus = minuteSeriesFixture(20000, loose);
    const CrossMarketRead decouple =
        computeCrossMarketRead(&looseFocus, {partner("ES", minuteSeriesFixture(5000, esLoose))});
    r.check(decouple.kind == CrossMarketRead::Decoupled && decouple.partner == kEs && decouple.corr120 >= 0.7
                && decouple.corr30 <= 0.3,
            "cross-decouple-fires",
            QStringLiteral("kind=%1 r120=%2 r30=%3 fm=%4")
                .arg(QString::number(decouple.kind), number(decouple.corr120), number(decouple.corr30),
                     number(decouple.focusMove)));
    MinuteSeries gap;
    gap.insert(1800000000, 100.0);
    gap.insert(1800000000 + 3 * 3600, 101.0);
    bool gapValid = true;
    percentMoveOver(gap, 30, &gapValid);
    r.check(!gapValid, "cross-gap-refused");

    ShipWatch lines;
    const QString leadLine = lines.leadershipLine(kNq, lead, 5000000);
    r.check(hasAll(leadLine, {"the S and P", "is leading, off", "percent in the last half hour.",
                              "the Nasdaq is following it."}),
            "cross-lead-line-composed", leadLine);
    const QString sameStory = lines.leadershipLine(kNq, lead, 5030000);
    r.check(sameStory.isEmpty(), "cross-same-story-silent", sameStory);
    const QString restated = lines.leadershipLine(kNq, lead, 6260000);
    r.check(!restated.isEmpty(), "cross-restates-after-twenty-minutes", restated);
    CrossMarketRead flipped = lead;
    flipped.partnerMove = 0.7;
    const QString micro = lines.leadershipLine(QStringLiteral("MNQ"), flipped, 6320000);
    r.check(hasAll(micro, {"is leading, up 0.7 percent", "the Nasdaq"}),
            "cross-direction-flip-is-a-new-story-and-micro-folds", micro);
    const QString decoupleLine = lines.leadershipLine(kNq, decouple, 6380000);
    r.check(decoupleLine.startsWith(QLatin1String("the Nasdaq has come off the S and P"))
                && decoupleLine.contains(QLatin1String("over the last half hour."))
                && decoupleLine.endsWith(QLatin1String("It is moving on its own.")),
            "cross-decouple-line-composed", decoupleLine);
    const QString none = lines.leadershipLine(kNq, CrossMarketRead{}, 6440000);
    r.check(none.isEmpty(), "cross-none-read-silent", none);
    CrossMarketRead unnamed = lead;
    unnamed.partner = QStringLiteral("ZN");
    const QString nameless = lines.leadershipLine(kNq, unnamed, 6500000);
    r.check(nameless.isEmpty(), "cross-no-spoken-name-silent", nameless);
    r.check(passesHonestyRail(leadLine) && passesHonestyRail(decoupleLine), "cross-lines-pass-rail",
            leadLine + QStringLiteral(" / ") + decoupleLine);
}

} // namespace

int runShipWatchMode(const QString& selectorValue, std::FILE* out)
{
    return runShipWatchMode(selectorValue, computeCrossMarketRead, out);
}

int runShipWatchMode(const QString& selectorValue, const CrossMarketReader& readCrossMarket, std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    // The lanes read their switches from the default store: the user's own never reach the run.
    const TemporarySettingsSandbox settings;
    ShipWatchReport report(selectorValue, out);
    {
        auto first = std::make_unique<ShipWatch>();
        printsAndGovernor(report, *first);
        levelsCalendarAndNews(report);
        statementsAndMoves(report);
        narratorAndFlow(report);
        sessionExtremesAndPushes(report);
        passAndSectors(report);
        bookCountdownDragAndResting(report);
        phasesAndSessionTexts(report);
        crossMarket(report, readCrossMarket);
    }
    std::fprintf(out, "shipwatchtest: %s (%d failure(s))\n", report.failures() == 0 ? "ALL PASS" : "FAILED",
                 report.failures());
    std::fflush(out);
    return report.failures();
}

} // namespace veltrane
