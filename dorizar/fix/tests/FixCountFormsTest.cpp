// The broker session's counts, as the window that shows an alarm renders it: each in the
// language's number form, Arabic's one, two, few and many included.
#include "fix/FixReconcile.h"
#include "fix/FixSession.h"
#include "fix/FixWire.h"
#include "ui/Translate.h"

#include "FixSessionInboundProbe.h"
#include "FixTestApp.h"
#include "IsolatedHomeFixture.h"

#include <QScopeGuard>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

using Probe = FixSessionInboundProbe;

// One count for each Arabic form: 1 is one, 2 is two, 5 is few, 11 is many, and 100 falls under
// the remaining form. German only separates 1 from the rest. A count's position here is also the
// index into each language's parts, so a change to this list needs the same change in those lists.
constexpr int kCounts[] = {1, 2, 5, 11, 100};

struct CountedAlarm {
    const char* name;
    // Gives the text back unrendered, so one alarm can be shown in each language.
    std::function<TraderText(FixSession&, int)> raise;
    // Per language, a part of the shown text at each of kCounts.
    std::vector<std::pair<const char*, std::vector<const char*>>> languages;
};

// The text is the signal's second argument. Without an alarm an empty text comes back, which makes
// the later comparison fail instead of reading past the end of the spy.
TraderText lastAlarm(const QSignalSpy& alarms)
{
    return alarms.isEmpty() ? TraderText{} : alarms.back().at(1).value<TraderText>();
}

TraderText gapOf(FixSession& session, int missing)
{
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    Probe::setExpected(session, 100);
    // With 100 expected, message 100 + missing leaves exactly that many unseen: for 2, number 102
    // arrives and 100 and 101 are absent.
    Probe::admit(session, FixFields({{35, "8"}, {34, QByteArray::number(100 + missing)}}));
    return lastAlarm(alarms);
}

TraderText jumpOf(FixSession& session, int skipped)
{
    QSignalSpy alarms(&session, &FixSession::sessionAlarm);
    Probe::setExpected(session, 100);
    // Tag 36 names the next number the broker will use, so going from 100 to 102 skips 2. Without
    // the gap-fill flag, tag 123, this is a plain reset, in which the message's own number, 5,
    // does not count.
    Probe::sequenceReset(session, FixFields({{35, "4"}, {34, "5"}, {36, QByteArray::number(100 + skipped)}}));
    return lastAlarm(alarms);
}

TraderText brokerOnlyOf(FixSession&, int orders)
{
    FixSession::ReconcileReport report;
    for (int i = 0; i < orders; ++i)
        report.brokerOnly << FixSession::BrokerWorkingOrder{};
    // The unused session parameter gives all three functions the one signature raise needs. Blank
    // orders are enough, since only their number is checked.
    return reconcileMismatchText(report);
}

const std::vector<CountedAlarm>& countedAlarms()
{
    // The parts cover the words that change with the count, such as "fehlt 1 Nachricht" against
    // "fehlen 2 Nachrichten". Arabic's one and two are expressed by the noun and hold no digit.
    static const std::vector<CountedAlarm> alarms = {
        {"an inbound gap's missing messages", gapOf,
         {{"de", {"Mir fehlt 1 Nachricht deines", "Mir fehlen 2 Nachrichten", "Mir fehlen 5 Nachrichten",
                  "Mir fehlen 11 Nachrichten", "Mir fehlen 100 Nachrichten"}},
          {"ar", {"تنقصني رسالة واحدة من", "تنقصني رسالتان من", "تنقصني 5 رسائل من", "تنقصني 11 رسالةً من",
                  "تنقصني 100 رسالة من"}}}},
        {"a numbering reset's skipped messages", jumpOf,
         {{"de", {"1 Nachricht übersprungen, ohne sie zu senden. Sie lässt sich", "2 Nachrichten übersprungen",
                  "5 Nachrichten übersprungen", "11 Nachrichten übersprungen", "100 Nachrichten übersprungen"}},
          {"ar", {"وتخطّى رسالة واحدة دون إرسالها", "وتخطّى رسالتين دون إرسالهما", "وتخطّى 5 رسائل دون",
                  "وتخطّى 11 رسالةً دون", "وتخطّى 100 رسالة دون"}}}},
        {"the broker-book check's orders only the broker has", brokerOnlyOf,
         {{"de", {"1 aktive Order beim Broker", "2 aktive Orders beim Broker", "5 aktive Orders beim Broker",
                  "11 aktive Orders beim Broker", "100 aktive Orders beim Broker"}},
          {"ar", {"أمر قائم واحد لدى الوسيط", "أمران قائمان لدى الوسيط", "5 أوامر قائمة لدى الوسيط",
                  "11 أمرًا قائمًا لدى الوسيط", "100 أمر قائم لدى الوسيط"}}}},
    };
    return alarms;
}

class FixCountFormsTest : public testing_support::IsolatedHomeFixture {
protected:
    FixCountFormsTest() { ensureFixTestApp(); }

    FixSessionConfig config() const
    {
        FixSessionConfig c;
        c.host = QStringLiteral("127.0.0.1");
        c.port = 9;
        c.reconnectInitialBackoffSecs = 30;
        c.sequenceFile = temp_.filePath(QStringLiteral("broker_seq.dat"));
        return c;
    }
};

TEST_F(FixCountFormsTest, EachAlarmShowsItsCountInTheLanguagesNumberForm)
{
    // The language outlives the test, so the guard puts English back however the test ends.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    for (const CountedAlarm& alarm : countedAlarms()) {
        for (const auto& [code, parts] : alarm.languages) {
            setLanguage(QString::fromLatin1(code));
            for (std::size_t i = 0; i < std::size(kCounts); ++i) {
                // A new session for each count keeps expected numbers and raised alarms from
                // carrying over into the next one.
                FixSession session(config());
                const QString shown = alarm.raise(session, kCounts[i]).filled(translate);
                EXPECT_TRUE(shown.contains(QString::fromUtf8(parts[i])))
                    << alarm.name << ", " << code << " at " << kCounts[i] << ": " << shown.toStdString();
            }
        }
    }
}

// The log keeps the English as written, "(s)" and all, whatever language the desk shows.
TEST_F(FixCountFormsTest, TheLogKeepsTheEnglishAsWritten)
{
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    setLanguage(QStringLiteral("ar"));
    FixSession session(config());
    EXPECT_TRUE(gapOf(session, 1).english().startsWith(QStringLiteral("I'm missing 1 message(s) from your broker")));
    EXPECT_TRUE(brokerOnlyOf(session, 2).english().contains(QStringLiteral("2 working order(s) at the broker")));
}

} // namespace
} // namespace veltrane
