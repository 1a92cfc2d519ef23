#pragma once

// The small probes a mode connects to the objects it drives: each writes what a signal
// carried into the mode's own locals, over a direct connection (the mode reads them right
// after the action that emits). The returned connection may be dropped or disconnected.

#include <QElapsedTimer>
#include <QEventLoop>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstdint>
#include <tuple>

namespace veltrane {

// counter: adds 1 per emission.
template <typename Sender, typename Signal>
QMetaObject::Connection probeCount(Sender* sender, Signal signal, int& count)
{
    return QObject::connect(sender, signal, sender, [&count] { ++count; }, Qt::DirectConnection);
}

// counter with text: adds 1 and keeps the signal's text argument.
template <typename Sender, typename Signal>
QMetaObject::Connection probeCountWithText(Sender* sender, Signal signal, int& count, QString& text)
{
    return QObject::connect(
        sender, signal, sender, [&count, &text](const QString& value) { ++count; text = value; }, Qt::DirectConnection);
}

// flag: set on the first emission.
template <typename Sender, typename Signal>
QMetaObject::Connection probeFlag(Sender* sender, Signal signal, bool& flag)
{
    return QObject::connect(sender, signal, sender, [&flag] { flag = true; }, Qt::DirectConnection);
}

// text capture: the last emission's text.
template <typename Sender, typename Signal>
QMetaObject::Connection probeText(Sender* sender, Signal signal, QString& text)
{
    return QObject::connect(sender, signal, sender, [&text](const QString& value) { text = value; }, Qt::DirectConnection);
}

// text and values: the last emission's text and one to three further arguments.
template <typename... Values, typename Sender, typename Signal>
QMetaObject::Connection probeTextAndValues(Sender* sender, Signal signal, QString& text, Values&... values)
{
    static_assert(sizeof...(Values) >= 1 && sizeof...(Values) <= 3, "one to three further arguments");
    std::tuple<Values&...> kept(values...);
    return QObject::connect(
        sender, signal, sender,
        [&text, kept](const QString& value, const Values&... rest) mutable {
            text = value;
            kept = std::tuple<const Values&...>(rest...);
        },
        Qt::DirectConnection);
}

// value capture: the last emission's 64-bit value.
template <typename Sender, typename Signal>
QMetaObject::Connection probeValue(Sender* sender, Signal signal, qint64& value)
{
    return QObject::connect(sender, signal, sender, [&value](qint64 v) { value = v; }, Qt::DirectConnection);
}

// value and count: the last value, and how many came.
template <typename Value, typename Sender, typename Signal>
QMetaObject::Connection probeValueAndCount(Sender* sender, Signal signal, Value& value, int& count)
{
    return QObject::connect(
        sender, signal, sender, [&value, &count](const Value& v) { value = v; ++count; }, Qt::DirectConnection);
}

// list capture: the last list, and how many came.
template <typename Item, typename Sender, typename Signal>
QMetaObject::Connection probeList(Sender* sender, Signal signal, QList<Item>& list, int& count)
{
    return QObject::connect(
        sender, signal, sender, [&list, &count](const QList<Item>& l) { list = l; ++count; }, Qt::DirectConnection);
}

// record capture: a copy of the record, and that one came.
template <typename Record, typename Sender, typename Signal>
QMetaObject::Connection probeRecord(Sender* sender, Signal signal, Record& record, bool& received)
{
    return QObject::connect(
        sender, signal, sender, [&record, &received](const Record& r) { record = r; received = true; },
        Qt::DirectConnection);
}

// list append: every emission's text, in order.
template <typename Sender, typename Signal>
QMetaObject::Connection probeAppend(Sender* sender, Signal signal, QStringList& texts)
{
    return QObject::connect(
        sender, signal, sender, [&texts](const QString& value) { texts.append(value); }, Qt::DirectConnection);
}

// counted fill: adds 1 and keeps the fill's further arguments (side flag, quantities, prices).
template <typename... Values, typename Sender, typename Signal>
QMetaObject::Connection probeFill(Sender* sender, Signal signal, int& count, Values&... values)
{
    static_assert(sizeof...(Values) <= 5, "up to five further arguments");
    std::tuple<Values&...> kept(values...);
    return QObject::connect(
        sender, signal, sender,
        [&count, kept](const Values&... args) mutable {
            ++count;
            kept = std::tuple<const Values&...>(args...);
        },
        Qt::DirectConnection);
}

// monotonic check: clears inOrder when a stamp is older than the one before it or lies
// outside the [from, to] window the signal carries.
struct MonotonicProbe {
    qint64 last = 0;
    bool seen = false;
    bool inOrder = true;
    void onStamp(qint64 stamp, qint64 from, qint64 to)
    {
        if ((seen && stamp < last) || stamp < from || stamp > to)
            inOrder = false;
        last = stamp;
        seen = true;
    }
};

// non-zero count: adds 1 only when one of the two values is above 0.
template <typename Sender, typename Signal>
QMetaObject::Connection probeNonZero(Sender* sender, Signal signal, int& count)
{
    return QObject::connect(
        sender, signal, sender, [&count](double a, double b) { count += (a > 0.0 || b > 0.0) ? 1 : 0; },
        Qt::DirectConnection);
}

// gap tracker: from the second tick on, the gaps between ticks and the largest of them.
struct GapTracker {
    QElapsedTimer clock;
    QList<qint64> gapsMs;
    qint64 largestMs = 0;
    void onTick()
    {
        if (!clock.isValid()) {
            clock.start();
            return;
        }
        const qint64 gap = clock.restart();
        gapsMs.append(gap);
        largestMs = std::max(largestMs, gap);
    }
};

// loop quit: sets the flag and ends the mode's local loop.
template <typename Sender, typename Signal>
QMetaObject::Connection probeQuit(Sender* sender, Signal signal, bool& flag, QEventLoop& loop)
{
    return QObject::connect(
        sender, signal, sender, [&flag, &loop] { flag = true; loop.quit(); }, Qt::DirectConnection);
}

} // namespace veltrane
