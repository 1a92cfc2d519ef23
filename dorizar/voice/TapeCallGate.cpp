/*
 * Decides which tape events are spoken and words them. tapeDecisionLine first settles an
 * absorption left waiting by an earlier call, then offers the new events in order to the rate
 * limiter, which enforces a minimum gap and an hourly cap. Events that pass go to tapeSpeakEvent,
 * which has tapePrintLine build the sentence and records the event as lastSpoken; refused ones
 * wait as the pending absorption or are noted in gate.log. State between calls lives in
 * TapeCallGate, and restart clears it for new thresholds.
 */
#include "voice/TapeCallGate.h"

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

constexpr const char* kTapeUnitWords[] = {"zero",    "one",     "two",       "three",    "four",
                                          "five",    "six",     "seven",     "eight",    "nine",
                                          "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                          "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexed by the tens digit. The first two slots are empty because spokenUnder100 takes 0 to 19
// from kTapeUnitWords.
constexpr const char* kTapeTensWords[] = {"", "", "twenty", "thirty", "forty", "fifty", "sixty", "seventy", "eighty",
                                          "ninety"};

int64_t tapeFloorMs(bool regularHours)
{
    return regularHours ? kTapeFloorRegularMs : kTapeFloorOtherMs;
}

int32_t tapeCap(bool regularHours)
{
    return regularHours ? kTapeCapRegular : kTapeCapOther;
}

QString tapeKindWord(int32_t kind)
{
    switch (kind) {
    case TapeEvent::Sweep:
        return QStringLiteral("sweep");
    case TapeEvent::Absorption:
        return QStringLiteral("absorption");
    default:
        return QStringLiteral("block");
    }
}

QString tapePriceText(double price)
{
    return QString::number(price, 'f', 2);
}

} // namespace

bool TapeRateLimiter::check(int64_t nowMs, bool regularHours, int64_t narrateMs, bool* capped) const
{
    // An hourStartMs of 0 means no window has opened yet. Once a window has run out, its old
    // hourCount no longer caps; take resets the count.
    const bool isCapped = hourStartMs != 0 && nowMs - hourStartMs < kTapeHourWindowMs && hourCount >= tapeCap(regularHours);
    if (capped)
        *capped = isCapped;
    if (isCapped)
        return false;
    // The gap runs from the later of the last tape line and narrateMs. With a floor of 20000 ms,
    // lastSpokenMs 50000 and narrateMs 60000, a nowMs of 79999 is refused and 80000 passes. If
    // both are 0, the floor does not apply.
    const int64_t last = std::max(lastSpokenMs, narrateMs);
    return last == 0 || nowMs - last >= tapeFloorMs(regularHours);
}

bool TapeRateLimiter::take(int64_t nowMs, bool regularHours, int64_t narrateMs)
{
    if (!check(nowMs, regularHours, narrateMs))
        return false;
    // A window opens with an accepted line, not on the clock hour. It has to roll before the
    // increment so that this line counts in the new window.
    if (hourStartMs == 0 || nowMs - hourStartMs >= kTapeHourWindowMs) {
        hourStartMs = nowMs;
        hourCount = 0;
    }
    ++hourCount;
    lastSpokenMs = nowMs;
    return true;
}

void TapeCallGate::restart(const TapeThresholds& newThresholds)
{
    thresholds = newThresholds;
    limiter = TapeRateLimiter{};
    // Lowering the flags is enough to retire lastSpoken and pendingAbsorption: their old contents
    // stay but are not acted on.
    hasLastSpoken = false;
    hasPendingAbsorption = false;
    log.clear();
}

void tapeDecisionLine(TapeCallGate& gate, const QList<TapeEvent>& events, int64_t nowMs, bool regularHours,
                      double lastPrice, int64_t narrateMs, QList<SpokenTapeLine>& out)
{
    const double tick = gate.thresholds.tick > 0.0 ? gate.thresholds.tick : 0.01;
    // The small constant absorbs rounding. With tick 0.25 and absorb_through_ticks 2, a buy
    // absorption at 5000.00 counts as through above 5000.50, not at it.
    const double margin = gate.thresholds.absorb_through_ticks * tick + 0.000000001;
    gate.log.clear();
    if (gate.hasPendingAbsorption) {
        const TapeEvent& pending = gate.pendingAbsorption;
        const bool through = lastPrice > 0.0
                             && (pending.isBuy ? lastPrice > pending.price + margin : lastPrice < pending.price - margin);
        // Price and age are tested before the limiter, so an absorption that went through or
        // waited too long does not use up a slot. If the limiter refuses it, it stays pending for
        // the next call.
        if (through) {
            gate.hasPendingAbsorption = false;
            gate.log.append(QStringLiteral("absorption at %1 went through while it waited").arg(tapePriceText(pending.price)));
        } else if (nowMs - pending.timeMs > kTapeAbsorptionWaitMs) {
            gate.hasPendingAbsorption = false;
            gate.log.append(QStringLiteral("absorption at %1 waited 30 s for the floor").arg(tapePriceText(pending.price)));
        } else if (gate.limiter.take(nowMs, regularHours, narrateMs)) {
            gate.hasPendingAbsorption = false;
            tapeSpeakEvent(gate, pending, out);
        }
    }
    for (const TapeEvent& event : events) {
        bool capped = false;
        // check supplies the reason for a refusal and take books the slot. Booking sets
        // lastSpokenMs to nowMs, so the remaining events of this call measure a gap of 0 against
        // the floor.
        if (gate.limiter.check(nowMs, regularHours, narrateMs, &capped)) {
            gate.limiter.take(nowMs, regularHours, narrateMs);
            tapeSpeakEvent(gate, event, out);
            continue;
        }
        // An absorption stopped by the floor waits, while one stopped by the cap is logged like
        // the other kinds. There is one waiting slot, and a newer absorption replaces the older
        // without a log entry.
        if (!capped && event.kind == TapeEvent::Absorption) {
            gate.pendingAbsorption = event;
            gate.hasPendingAbsorption = true;
            continue;
        }
        const QString reason = capped ? QStringLiteral("hourly cap") : QStringLiteral("inside the 20 s floor");
        gate.log.append(QStringLiteral("%1 %2 lots at %3: %4")
                            .arg(tapeKindWord(event.kind), QString::number(event.lots, 'g', 15),
                                 tapePriceText(event.price), reason));
    }
}

void tapeSpeakEvent(TapeCallGate& gate, const TapeEvent& event, QList<SpokenTapeLine>& out)
{
    const double tick = gate.thresholds.tick > 0.0 ? gate.thresholds.tick : 0.01;
    const TapeEvent& last = gate.lastSpoken;
    const int64_t after = event.timeMs - last.timeMs;
    // An absorption gets the short wording when the event spoken just before it was a block on the
    // same side, at the same price and close enough in event time. With tick 0.25, prices up to
    // 0.125 apart match, so neighbouring ticks do not. Another event spoken in between breaks the
    // link.
    const bool holding = gate.hasLastSpoken && event.kind == TapeEvent::Absorption && last.kind == TapeEvent::Block
                         && last.isBuy == event.isBuy && last.timeMs >= 1
                         && std::abs(last.price - event.price) <= tick / 2.0 && after >= 0
                         && after <= kTapeHoldingWindowMs;
    out.append(SpokenTapeLine{event, tapePrintLine(event, tick, holding)});
    // last refers to gate.lastSpoken, so this assignment has to follow the holding test.
    gate.lastSpoken = event;
    gate.hasLastSpoken = true;
}

// A buy block of 250 lots at 5012.25 with tick 0.25 becomes "Two hundred fifty lot buyer lifted
// the offer at the twelve point two five."
QString tapePrintLine(const TapeEvent& event, double tick, bool holding)
{
    const QString lots = spokenHundreds(event.lots);
    const QString level = spokenPriceLevel(event.price, tick);
    QString line;
    switch (event.kind) {
    case TapeEvent::Sweep: {
        const QString extent =
            event.ticks == 1 ? QStringLiteral("one tick") : QStringLiteral("%1 ticks").arg(spokenHundreds(event.ticks));
        line = (event.isBuy ? QStringLiteral("%1 lot buyer swept %2, up to %3.")
                            : QStringLiteral("%1 lot seller swept %2, down to %3."))
                   .arg(lots, extent, level);
        break;
    }
    case TapeEvent::Absorption:
        if (holding)
            return QStringLiteral("It is holding.");
        line = (event.isBuy ? QStringLiteral("%1 lots lifted the offer at %2, and it has not gone through.")
                            : QStringLiteral("%1 lots hit the bid at %2, and it has not gone through."))
                   .arg(lots, level);
        break;
    default:
        line = (event.isBuy ? QStringLiteral("%1 lot buyer lifted the offer at %2.")
                            : QStringLiteral("%1 lot seller hit the bid at %2."))
                   .arg(lots, level);
        break;
    }
    if (!line.isEmpty())
        line[0] = line.at(0).toUpper();
    return line;
}

QString spokenUnder100(int n)
{
    n = std::clamp(n, 0, 99);
    if (n < 20)
        return QString::fromLatin1(kTapeUnitWords[n]);
    if (n % 10 == 0)
        return QString::fromLatin1(kTapeTensWords[n / 10]);
    return QStringLiteral("%1-%2").arg(QLatin1String(kTapeTensWords[n / 10]), QLatin1String(kTapeUnitWords[n % 10]));
}

QString spokenHundreds(double x)
{
    // Non-finite values leave first because they cannot be converted to int. Rounding precedes the
    // range test: 99.5 reads "one hundred", and 999.5 becomes the digits 1000.
    if (!std::isfinite(x))
        return QString::number(x);
    const double rounded = std::round(x);
    if (rounded < 0.0 || rounded > 999.0)
        return QString::number(rounded, 'f', 0);
    const int n = int(rounded);
    if (n < 100)
        return spokenUnder100(n);
    const QString hundreds = QStringLiteral("%1 hundred").arg(QLatin1String(kTapeUnitWords[n / 100]));
    return n % 100 == 0 ? hundreds : QStringLiteral("%1 %2").arg(hundreds, spokenUnder100(n % 100));
}

QString spokenPriceLevel(double price, double tick)
{
    if (!(tick > 0.0))
        tick = 0.01;
    const double c = std::round(price / tick);
    // c is the price in whole ticks. c * tick can land a hair below a whole number, and the added
    // constant keeps floor from dropping to the one beneath.
    const double whole = std::floor(c * tick + 0.000000001);
    const int64_t wholeInt = int64_t(whole);
    // The last two digits of the whole part name the level; the double modulo keeps e within 0 to
    // 99 for negative prices too. When they are 00, higher digits are used: 5012 gives "the
    // twelve", 5005 "the oh five", 5100 "the fifty-one hundred" and 21000 "the twenty-one
    // thousand".
    const int e = int(((wholeInt % 100) + 100) % 100);
    QString text;
    if (e >= 10)
        text = QStringLiteral("the %1").arg(spokenUnder100(e));
    else if (e >= 1)
        text = QStringLiteral("the oh %1").arg(QLatin1String(kTapeUnitWords[e]));
    else if (wholeInt % 1000 != 0)
        text = QStringLiteral("the %1 hundred").arg(spokenUnder100(int((wholeInt % 10000) / 100)));
    else
        text = QStringLiteral("the %1 thousand").arg(spokenUnder100(int((wholeInt / 1000) % 100)));
    // Finds the fewest decimals that express the tick: 0.25 fails as 0.25 and 2.5 and passes as
    // 25, so places is 2. A tick of 1 gives 0, and no fraction is spoken.
    int places = 6;
    for (int p = 0; p <= 6; ++p) {
        const double scaled = std::pow(10.0, p) * tick;
        if (std::abs(scaled - std::round(scaled)) <= 0.000001) {
            places = p;
            break;
        }
    }
    if (places == 0)
        return text;
    QString fraction = QString::number(c * tick - whole, 'f', places).mid(2);
    // Trailing zeros are not spoken: with tick 0.25, 5012.50 leaves "5" and reads "point five".
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    if (fraction.isEmpty())
        return text;
    text += QStringLiteral(" point");
    for (const QChar digit : std::as_const(fraction))
        text += QLatin1Char(' ') + QLatin1String(kTapeUnitWords[digit.digitValue() >= 0 ? digit.digitValue() : 0]);
    return text;
}

QString tapeEventsSummary(const QList<TapeEvent>& events)
{
    QStringList items;
    for (const TapeEvent& event : events) {
        const QString kind = event.kind == TapeEvent::Block   ? QStringLiteral("block")
                             : event.kind == TapeEvent::Sweep ? QStringLiteral("sweep")
                                                              : QStringLiteral("absorb");
        items.append(QStringLiteral("%1:%2@%3").arg(kind, QString::number(event.lots, 'g', 15), tapePriceText(event.price)));
    }
    return items.join(QLatin1Char(' '));
}

} // namespace veltrane
