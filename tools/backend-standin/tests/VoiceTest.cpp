#include "StandinTestSupport.h"

#include "VoiceReplies.h"

#include <QCryptographicHash>
#include <QDate>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

// Each published pack is served at its url with the published digest, and holds back
// to back exactly the clips its header lists, all of its own language.
TEST(StandinVoiceTest, EveryPublishedPackMatchesItsDigestAndHeader)
{
    const auto standin = startStandin();
    HttpClient http;
    const testing::Response index = http.get(endpoint(*standin, QString::fromLatin1(kVoicePacksPath)));
    ASSERT_EQ(index.status, 200);
    const QJsonObject packs = index.json().value(QStringLiteral("packs")).toObject();
    ASSERT_EQ(packs.size(), 9);
    for (auto it = packs.begin(); it != packs.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject entry = it.value().toObject();
        const QString url = entry.value(QStringLiteral("url")).toString();
        ASSERT_TRUE(url.startsWith(QLatin1Char('/')));
        const testing::Response pack = http.get(endpoint(*standin, url));
        ASSERT_EQ(pack.status, 200);
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(pack.body, QCryptographicHash::Sha256).toHex()),
                  entry.value(QStringLiteral("sha256")).toString());
        ASSERT_TRUE(pack.body.startsWith("SVPK1\n"));
        const qsizetype headerEnd = pack.body.indexOf('\n', 6);
        const QJsonObject header = QJsonDocument::fromJson(pack.body.mid(6, headerEnd - 6)).object();
        EXPECT_EQ(header.value(QStringLiteral("lang")).toString(), it.key());
        qint64 sizes = 0;
        for (const QJsonValue& file : header.value(QStringLiteral("files")).toArray()) {
            EXPECT_TRUE(file[QStringLiteral("name")].toString().startsWith(it.key() + QLatin1Char('_')));
            sizes += qint64(file[QStringLiteral("size")].toDouble());
        }
        EXPECT_EQ(headerEnd + 1 + sizes, pack.body.size()) << "no trailing bytes";
    }
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/dorizar/voice/packs/en.svpk"))).status, 404);
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/dorizar/voice/packs/../x.svpk"))).status, 404);
}

// The audio and chart paths of yesterday's receipt answer with a sound and a PNG.
TEST(StandinVoiceTest, TheReceiptOfYesterdayPointsAtItsAudioAndChart)
{
    const auto standin = startStandin();
    HttpClient http;
    const testing::Response today = http.get(endpoint(*standin, QStringLiteral("/live/tavrin/today")));
    ASSERT_EQ(today.status, 200);
    const QJsonObject receipt = today.json().value(QStringLiteral("receipt")).toObject();
    const testing::Response audio = http.get(endpoint(*standin, receipt.value(QStringLiteral("audio")).toString()));
    ASSERT_EQ(audio.status, 200);
    EXPECT_TRUE(audio.body.startsWith("RIFF"));
    const testing::Response chart = http.get(endpoint(*standin, receipt.value(QStringLiteral("chart")).toString()));
    ASSERT_EQ(chart.status, 200);
    EXPECT_TRUE(chart.body.startsWith("\x89PNG\r\n\x1a\n"));
    EXPECT_TRUE(chart.body.endsWith(QByteArray("IEND\xae\x42\x60\x82", 8))) << "a whole PNG with its end chunk's CRC";
}

} // namespace
} // namespace veltrane::standin
