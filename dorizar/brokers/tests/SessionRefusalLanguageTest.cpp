// A broker session's own refusals reach the trader in the language shown; what the broker or
// the venue wrote stays as it came.

#include "brokers/AlpacaSession.h"
#include "brokers/CryptoDepthSession.h"
#include "brokers/OandaSession.h"
#include "ui/Translate.h"

#include "BrokersTestApp.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using broker_test::texts;

// Runs three kinds of session through each language and compares their own refusal texts. The
// sessions are created after setLanguage in every pass, so each message is produced under the
// language being tested.
TEST(SessionRefusalLanguageTest, ASessionsRefusalReadsInTheLanguageShown)
{
    ensureApp();
    // The language is shared by the whole process. The guard sets it back to English even when a
    // failed ASSERT leaves the test early, so later tests do not read translated texts.
    const auto restoreEnglish = qScopeGuard([] { setLanguage(QStringLiteral("en")); });
    struct Case {
        const char* language;
        const char* keysWithControlBytes;
        const char* unsafeAccountId;
        const char* unknownVenue;
    };
    const Case cases[] = {
        {"de", "Alpaca-Anfrage abgelehnt: Die gespeicherten Schlüssel enthalten Steuerzeichen",
         "OANDA-Konto-ID abgelehnt: Nur Buchstaben, Ziffern, '-' und '_' sind erlaubt", "unbekannter Handelsplatz 99"},
        {"ja", "Alpaca への要求を拒否しました: 保存されたキーに制御文字が含まれています",
         "OANDA の口座 ID を拒否しました: 使えるのは英字、数字、'-'、'_' のみです", "不明な取引所 99"},
        {"ar", "رُفض طلب Alpaca: المفاتيح المحفوظة تحوي محارف تحكّم",
         "رُفض معرّف حساب OANDA: لا يُسمح إلا بالحروف والأرقام و'-' و'_'", "منصة غير معروفة 99"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(QString::fromLatin1(c.language));

        AlpacaSession alpaca;
        QSignalSpy alpacaErrors(&alpaca, &AlpacaSession::errorOccurred);
        alpaca.setEndpointForTesting({QUrl(QStringLiteral("https://127.0.0.1:9")), 2000, 60'000});
        // The carriage return and line feed in the secret are control characters, which the
        // session refuses with its own message.
        alpaca.connectToBroker("PKID1", QByteArray("s3cr3t\r\nX-Evil: 1"), true, {});
        ASSERT_FALSE(alpacaErrors.isEmpty());
        EXPECT_EQ(texts(alpacaErrors).front(), QString::fromUtf8(c.keysWithControlBytes));

        OandaSession oanda;
        QSignalSpy oandaErrors(&oanda, &OandaSession::errorOccurred);
        oanda.setEndpointForTesting({QUrl(QStringLiteral("https://127.0.0.1:9")), 2000, 60'000});
        // The dots and slashes are outside the allowed letters, digits, '-' and '_'.
        oanda.connectAccount("tok", QStringLiteral("001/../x"), true, {});
        ASSERT_FALSE(oandaErrors.isEmpty());
        EXPECT_EQ(texts(oandaErrors).front(), QString::fromUtf8(c.unsafeAccountId));

        CryptoDepthSession depth;
        QSignalSpy depthErrors(&depth, &CryptoDepthSession::errorOccurred);
        // No venue has the number 99, and the refusal repeats it, so the translation must keep a
        // place for the number.
        depth.connectToVenue(99, {QStringLiteral("BTCUSDT")});
        ASSERT_EQ(depthErrors.size(), 1);
        EXPECT_EQ(texts(depthErrors).front(), QString::fromUtf8(c.unknownVenue));
    }
}

} // namespace
} // namespace veltrane
