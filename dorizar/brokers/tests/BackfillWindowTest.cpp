/*
 * Checks the backfill window through its widgets: what a request, a bar, a completion or an error
 * leaves in the status label and the log. The sessions have no engine handle, so the tests emit
 * the session's signals themselves. The slots run within the emit, so the results are compared
 * without waiting.
 */
#include "brokers/BackfillWindow.h"

#include "brokers/RithmicSession.h"

#include "BrokersTestApp.h"

#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class BackfillWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ensureApp(); }

    QStringList logLines(const BackfillWindow& window) const
    {
        const QString text = window.eventLog->toPlainText();
        // Splitting an empty text would give one empty line, not an empty list.
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
};

TEST_F(BackfillWindowTest, RequestsThatCannotBeSentSayWhyAndKeepTheForm)
{
    RithmicSession offline(RithmicSessionConfig{});
    // The checks run in this order: session, symbol, then the request itself. Only a request that
    // reached the session is logged; the first two refusals change just the label.
    const struct {
        const char* name;
        RithmicSession* session;
        const char* symbol;
        const char* status;
        QStringList log;
    } cases[] = {
        {"no session", nullptr, "ESM6", "No broker session configured", {}},
        {"blank symbol", &offline, "   ", "Symbol is required", {}},
        {"session without a handle", &offline, "esm6", "Request failed: Broker session offline",
         {QStringLiteral("REQUEST FAILED — Broker session offline")}},
    };
    for (const auto& c : cases) {
        // A new window for each case, so no log line carries over.
        BackfillWindow window(c.session);
        window.symbolEdit->setText(QString::fromLatin1(c.symbol));
        window.onRequestBars();
        EXPECT_EQ(window.statusLabel->text(), QString::fromUtf8(c.status)) << c.name;
        EXPECT_EQ(logLines(window), c.log) << c.name;
        // The field keeps the text as typed, blanks and lower case included.
        EXPECT_EQ(window.symbolEdit->text(), QString::fromLatin1(c.symbol)) << c.name;
    }
}

TEST_F(BackfillWindowTest, BarsAreCountedAndOnlyTheFirstFiveAndEveryFiftiethLogged)
{
    RithmicSession session(RithmicSessionConfig{});
    BackfillWindow window(&session);
    for (int bar = 1; bar <= 150; ++bar)
        emit session.historyBarReceived(QJsonObject{});
    // 150 bars leave eight lines: 1 to 5, then 50, 100 and 150. The label counts every bar.
    EXPECT_EQ(logLines(window), (QStringList{"bar #1", "bar #2", "bar #3", "bar #4", "bar #5", "bar #50", "bar #100",
                                             "bar #150"}));
    EXPECT_EQ(window.statusLabel->text(), QString::fromUtf8("Receiving — 150 bars"));

    emit session.historyCompleteReceived(QJsonObject{{QStringLiteral("symbol"), QStringLiteral("ESM6")}});
    EXPECT_EQ(logLines(window).last(), QString::fromUtf8("COMPLETE — {\"symbol\":\"ESM6\"} (150 bars total)"));
    EXPECT_EQ(window.statusLabel->text(), QString::fromUtf8("Complete — 150 bars"));

    emit session.historyErrorReceived(QJsonObject{{QStringLiteral("code"), 7}});
    EXPECT_EQ(logLines(window).last(), QString::fromUtf8("ERROR — {\"code\":7}"));
    EXPECT_EQ(window.statusLabel->text(), QStringLiteral("Request error"));
}

TEST_F(BackfillWindowTest, ACompletionGivesTheTotalOfBarsSinceTheLastRequest)
{
    RithmicSession session(RithmicSessionConfig{});
    BackfillWindow window(&session);
    for (int bar = 1; bar <= 7; ++bar)
        emit session.historyBarReceived(QJsonObject{});
    window.symbolEdit->setText(QStringLiteral("ESM6"));
    window.onRequestBars();  // refused without a handle, and still the count restarts
    for (int bar = 1; bar <= 120; ++bar)
        emit session.historyBarReceived(QJsonObject{});
    emit session.historyCompleteReceived(QJsonObject{});
    // 120 and not 127: the seven earlier bars are gone. As 120 is no multiple of 50, the total
    // must come from the counter and not from the last logged bar, #100.
    EXPECT_EQ(logLines(window).last(), QString::fromUtf8("COMPLETE — {} (120 bars total)"));
    EXPECT_EQ(window.statusLabel->text(), QString::fromUtf8("Complete — 120 bars"));
}

} // namespace
} // namespace veltrane
