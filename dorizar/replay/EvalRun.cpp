/*
 * Plays an evaluation account over a series of replayed sessions and decides whether it passes,
 * fails or runs out of sessions. The driver calls beginSession, feeds fills and prices, and calls
 * endSession; a usable fill or price updates the account and then goes through checkRules, while
 * allowsOrder answers beforehand whether an order may go. A rule break only raises a flatten
 * request, and closing the position is left to the driver. Once the status leaves Running it does
 * not return. buildSchedule supplies finished New York session windows for such a run.
 */
#include "replay/EvalRun.h"
#include "ui/dense/DenseFormats.h"

#include "ui/Translate.h"

#include <QTimeZone>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace veltrane {

namespace {

// Absorbs floating-point rounding, so that an amount landing exactly on a limit counts as having
// reached it.
constexpr double kEvalEpsilon = 1e-9;

QTime sessionEnd(SessionSpan span)
{
    switch (span) {
    case SessionSpan::FirstTwoHours:
        return {11, 30};
    case SessionSpan::FirstHour:
        return {10, 30};
    case SessionSpan::FullCash:
        break;
    }
    return {16, 0};
}

// Prices from fills and prints: positive and finite, anything else is no price.
bool evalPriceUsable(double price)
{
    return std::isfinite(price) && price > 0;
}

// Fields not passed here keep the struct's defaults, so each preset asks for 2 traded days within
// 5 sessions and trails intraday.
EvalAccountRules evalPreset(const char* name, double balance, double target, double dailyLoss, double trailing,
                            int maxContracts)
{
    EvalAccountRules rules;
    rules.name = QString::fromLatin1(name);
    rules.startingBalance = balance;
    rules.profitTarget = target;
    rules.dailyLossLimit = dailyLoss;
    rules.trailingDrawdown = trailing;
    rules.maxContracts = maxContracts;
    return rules;
}

} // namespace

QList<EvalAccountRules> evalAccountPresets()
{
    return {evalPreset("50K", 50000, 3000, 1000, 2000, 5), evalPreset("100K", 100000, 6000, 2000, 3000, 10),
            evalPreset("150K", 150000, 9000, 3000, 4500, 15)};
}

QString formatEvalMoney(double value)
{
    // A non-finite amount has no digits to show; it reads as nothing won or lost.
    return dense::moneyText(std::isfinite(value) ? value : 0.0, {0, false, true});
}

QString formatEvalSignedMoney(double value)
{
    return value > 0.5 ? QStringLiteral("+") + formatEvalMoney(value) : formatEvalMoney(value);
}

QString evalReportHeadText(const QString& rulesName, const QString& symbol, int sessions)
{
    // One pass: a "%" in the rules' name is never read as a place for the next value.
    return translate(QStringLiteral("EVAL REPORT · %1 · %2 · %3"))
        .arg(rulesName, symbol, translateCount(QStringLiteral("%1 session"), QStringLiteral("%1 sessions"), sessions));
}

QString evalMaxContractsText(int contracts)
{
    return translateCount(QStringLiteral("max %1 contract"), QStringLiteral("max %1 contracts"), contracts);
}

QString evalMinDaysText(int days)
{
    return translateCount(QStringLiteral("min %1 day"), QStringLiteral("min %1 days"), days);
}

// A point value that is not finite and positive becomes 1, so profit is then counted in bare
// points. The high-water mark begins at the starting balance, which puts the first floor a full
// drawdown below it.
EvalRun::EvalRun(const EvalAccountRules& rules, double pointValue)
    : rules_(rules), pointValue_(std::isfinite(pointValue) && pointValue > 0 ? pointValue : 1.0),
      highWater_(rules.startingBalance)
{
}

double EvalRun::openPnl() const
{
    if (position_ == 0 || lastPrice_ <= 0)
        return 0.0;
    // position_ is negative when short, which turns a falling price into a gain: short 2 from 100
    // with a last price of 97 and 50 a point gives -3 x -2 x 50 = 300.
    return (lastPrice_ - avgPrice_) * position_ * pointValue_;
}

double EvalRun::drawdownFloor() const
{
    // The floor follows the high-water mark up and stops at the starting balance. With 50,000 and
    // a 2,000 drawdown, a high of 51,500 puts it at 49,500, and a high of 52,000 or more leaves it
    // at 50,000.
    return std::min(rules_.startingBalance, highWater_ - rules_.trailingDrawdown);
}

bool EvalRun::targetReached() const
{
    // Works on the realised balance; an open profit does not count until it is closed.
    return rules_.startingBalance + realizedPnl_ >= rules_.startingBalance + rules_.profitTarget - kEvalEpsilon;
}

void EvalRun::onFill(bool isBuy, int qty, double price, int64_t tMs)
{
    if (qty <= 0 || !evalPriceUsable(price))
        return;
    const int signedQty = isBuy ? qty : -qty;
    const int oldPosition = position_;
    // Saturated: an outsized fill cannot wrap the position around.
    const int newPosition = int(std::clamp<int64_t>(int64_t(oldPosition) + signedQty, -INT32_MAX, INT32_MAX));
    const bool opposite = oldPosition != 0 && ((oldPosition > 0) != isBuy);
    if (opposite) {
        // An opposite fill first closes what is held. Long 2 from 100, a sale of 3 at 110 with 50
        // a point books 10 x 2 x 50 = 1,000 and leaves short 1 from 110. A partial close keeps the
        // old average, as the remaining contracts were entered at it.
        const int closed = std::min(std::abs(oldPosition), qty);
        const double pnl = (price - avgPrice_) * closed * (oldPosition > 0 ? 1 : -1) * pointValue_;
        realizedPnl_ += pnl;
        dayRealizedPnl_ += pnl;
        position_ = newPosition;
        if (newPosition == 0)
            avgPrice_ = 0.0;
        else if ((newPosition > 0) != (oldPosition > 0))
            avgPrice_ = price;
    } else {
        position_ = newPosition;
        const int held = std::abs(oldPosition);
        // Average weighted by size: 2 held from 100 plus 1 at 103 gives 101. From flat, held is 0
        // and the result is the fill price.
        avgPrice_ = (held * avgPrice_ + qty * price) / (qty + held);
    }
    // The fill also marks the position, so checkRules sees equity at this price and not at an
    // older print.
    lastPrice_ = price;
    if (inSession_)
        ++currentDay_.fills;
    checkRules(tMs);
}

void EvalRun::onPrice(double price, int64_t tMs)
{
    if (!evalPriceUsable(price))
        return;
    lastPrice_ = price;
    checkRules(tMs);
}

void EvalRun::fail(const QString& text, int64_t tMs)
{
    status_ = EvalStatus::Failed;
    resultText_ = text;
    logEvent(tMs, text, 1);
    flattenRequested_ = true;
}

// The order matters: the high-water mark rises before the floor is tested, a run-ending drawdown
// is judged before the daily limit, and the profit target is noted only if neither broke on this
// call.
void EvalRun::checkRules(int64_t tMs)
{
    if (status_ != EvalStatus::Running)
        return;
    const double e = equity();
    if (inSession_)
        currentDay_.lowEquity = std::min(currentDay_.lowEquity, e);
    if (rules_.trailingIntraday)
        highWater_ = std::max(highWater_, e);
    // While the day is stopped, a position that is still open asks to be flattened again on each
    // call, even if the driver cleared the earlier request.
    if (dayStopped_ && position_ != 0)
        flattenRequested_ = true;
    if (hasTrailingDrawdown() && e <= drawdownFloor() + kEvalEpsilon) {
        fail(translate(QStringLiteral("Trailing drawdown: equity %1 reached the %2 floor"))
                 .arg(formatEvalMoney(e), formatEvalMoney(drawdownFloor())),
             tMs);
        return;
    }
    // dayPnl includes the open position, so an unrealised loss is enough. At a limit of 1,000, a
    // day at -1,000 breaks it and one at -999 does not.
    if (inSession_ && !dayStopped_ && rules_.dailyLossLimit > 0 && dayPnl() <= kEvalEpsilon - rules_.dailyLossLimit) {
        const QString day = formatEvalSignedMoney(dayPnl());
        if (rules_.dailyLossFailsRun) {
            fail(translate(QStringLiteral("Daily loss limit: %1 on the day")).arg(day), tMs);
            return;
        }
        dayStopped_ = true;
        currentDay_.hitDailyLimit = true;
        logEvent(tMs, translate(QStringLiteral("Daily loss limit: %1 on the day, no more trades this session")).arg(day),
                 1);
        flattenRequested_ = true;
        return;
    }
    // Noted once per run and only as a log line; passing is decided in endSession.
    if (!targetNoted_ && targetReached()) {
        targetNoted_ = true;
        logEvent(tMs, translate(QStringLiteral("Profit target reached: balance %1")).arg(formatEvalMoney(balance())), 0);
    }
}

void EvalRun::beginSession(const QString& label, int64_t tMs)
{
    if (status_ != EvalStatus::Running)
        return;
    // Raised before logging, so the header entry carries the new session's number. The high-water
    // mark and the total realised profit are left alone, as they span the whole run.
    ++sessionNumber_;
    inSession_ = true;
    dayStopped_ = false;
    dayRealizedPnl_ = 0.0;
    currentDay_ = EvalDaySummary{};
    currentDay_.label = label;
    currentDay_.lowEquity = equity();
    logEvent(tMs,
             translate(QStringLiteral("Session %1 of %2 · %3")).arg(QString::number(sessionNumber_),
                                                                    QString::number(rules_.sessions), label), 0);
    // Relies on logEvent having just appended the header entry.
    log_.last().sessionHeader = true;
}

// Not limited to a running evaluation: the day on which a run failed is still filed in days_.
void EvalRun::endSession(int64_t tMs)
{
    if (!inSession_)
        return;
    inSession_ = false;
    currentDay_.dayPnl = dayPnl();
    currentDay_.endEquity = equity();
    if (currentDay_.fills > 0)
        ++daysTraded_;
    // End-of-day trailing moves the mark here, before the floor is stored, so the summary holds
    // the floor the next session starts with.
    if (!rules_.trailingIntraday && status_ == EvalStatus::Running)
        highWater_ = std::max(highWater_, currentDay_.endEquity);
    currentDay_.floor = drawdownFloor();
    days_.append(currentDay_);
    if (status_ != EvalStatus::Running)
        return;
    // Tested before the session count, so reaching the target in the last session can still pass
    // the run. A target met with too few traded days leaves the run open while sessions remain.
    if (targetReached() && daysTraded_ >= rules_.minZorevavDays) {
        status_ = EvalStatus::Passed;
        resultText_ = translate(QStringLiteral("Target reached: balance %1 on day %2, %3"))
                          .arg(formatEvalMoney(balance()), QString::number(sessionNumber_),
                               translateCount(QStringLiteral("%1 day traded"), QStringLiteral("%1 days traded"),
                                              daysTraded_));
    } else if (sessionNumber_ >= rules_.sessions) {
        status_ = EvalStatus::Ended;
        // The count goes in first, a number; the two sums then in one pass.
        resultText_ = translateCount(QStringLiteral("Target not reached in %1 session: %2 of %3"),
                                     QStringLiteral("Target not reached in %1 sessions: %2 of %3"), rules_.sessions)
                          .arg(formatEvalSignedMoney(realizedPnl_), formatEvalSignedMoney(rules_.profitTarget));
    } else {
        return;
    }
    logEvent(tMs, resultText_, 0);
}

// The reason is written only on a refusal and may be null.
bool EvalRun::allowsOrder(bool isBuy, int qty, int workingBuys, int workingSells, QString* reason) const
{
    const auto refuse = [reason](const QString& text) {
        if (reason)
            *reason = text;
        return false;
    };
    if (status_ != EvalStatus::Running)
        return refuse(translate(QStringLiteral("The evaluation is over")));
    if (!inSession_)
        return refuse(translate(QStringLiteral("Between sessions")));
    if (dayStopped_)
        return refuse(translate(QStringLiteral("Daily loss limit reached: no more trades this session")));
    // 64-bit sums: outside counts cannot overflow the cap check.
    const int64_t longExposure = int64_t(position_) + workingBuys + (isBuy ? qty : 0);
    const int64_t shortExposure = int64_t(workingSells) + (isBuy ? 0 : qty) - position_;
    // Each side is taken as if its own working orders all filled and none on the other side did.
    // With a cap of 5, long 2 and one working buy, a buy of 3 could reach 6 and is refused; a sale
    // of 3 gives 1 short against 3 long and passes.
    const int64_t worst = std::max(longExposure, shortExposure);
    if (worst <= rules_.maxContracts)
        return true;
    return refuse(translateCount(QStringLiteral("Max %1 contract: this order could take you to %2"),
                                 QStringLiteral("Max %1 contracts: this order could take you to %2"), rules_.maxContracts)
                      .arg(QString::number(worst)));
}

void EvalRun::endRun(const QString& text, int64_t tMs)
{
    if (status_ != EvalStatus::Running)
        return;
    status_ = EvalStatus::Ended;
    resultText_ = text;
    logEvent(tMs, text, 0);
}

void EvalRun::logEvent(int64_t tMs, const QString& text, int kind)
{
    log_.append(EvalLogEntry{tMs, sessionNumber_, text, uint8_t(kind), false});
}

QList<SessionWindow> buildSchedule(const QDate& firstDay, SessionSpan span, int maxSessions, qint64 nowMs,
                                   QStringList* labels)
{
    QList<SessionWindow> sessions;
    if (!firstDay.isValid() || maxSessions <= 0)
        return sessions;
    const QTimeZone newYork(QByteArrayLiteral("America/New_York"));
    const QDate today = QDateTime::fromMSecsSinceEpoch(nowMs, newYork).date();
    for (QDate day = firstDay; day <= today && sessions.size() < maxSessions; day = day.addDays(1)) {
        if (day.dayOfWeek() > 5)
            continue;
        const qint64 start = QDateTime(day, QTime(9, 30), newYork).toMSecsSinceEpoch();
        const qint64 end = QDateTime(day, sessionEnd(span), newYork).toMSecsSinceEpoch();
        // Later days end later still, so the walk can stop. At noon in New York today's full
        // session is left out, while its first hour, over at 10:30, is kept.
        if (end > nowMs)
            break;
        sessions.append({start, end});
        // Appended together with the window, so labels match sessions by index if the list came in
        // empty.
        if (labels)
            labels->append(day.toString(Qt::ISODate));
    }
    return sessions;
}

} // namespace veltrane
