#include "MediaReplies.h"
#include "StandinTestSupport.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QJsonArray>
#include <QSet>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

uint32_t littleEndian(const QByteArray& bytes, int at, int size)
{
    uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | uint8_t(bytes[at + i]);
    return value;
}

// Every cue the manifest lists is served under "/sfx/" as a PCM WAV whose digest is the
// manifest's; a file it does not list is not there.
TEST(StandinMediaTest, TheSoundPackManifestDescribesTheCuesServed)
{
    const auto standin = startStandin();
    HttpClient http;
    const testing::Response manifest = http.get(endpoint(*standin, QStringLiteral("/sfx/manifest.json")));
    ASSERT_EQ(manifest.status, 200);
    const QJsonObject events = manifest.json().value(QStringLiteral("events")).toObject();
    ASSERT_FALSE(events.isEmpty());
    for (auto it = events.begin(); it != events.end(); ++it) {
        SCOPED_TRACE(it.key().toStdString());
        const QJsonObject entry = it.value().toObject();
        const testing::Response cue =
            http.get(endpoint(*standin, QStringLiteral("/sfx/") + entry.value(QStringLiteral("file")).toString()));
        ASSERT_EQ(cue.status, 200);
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(cue.body, QCryptographicHash::Sha256).toHex()),
                  entry.value(QStringLiteral("sha256")).toString());
        ASSERT_GT(cue.body.size(), 44);
        EXPECT_TRUE(cue.body.startsWith("RIFF"));
        EXPECT_EQ(cue.body.mid(8, 8), QByteArray("WAVEfmt "));
        EXPECT_EQ(littleEndian(cue.body, 20, 2), 1u);  // PCM
        EXPECT_EQ(littleEndian(cue.body, 4, 4), uint32_t(cue.body.size() - 8));
        EXPECT_EQ(littleEndian(cue.body, 40, 4), uint32_t(cue.body.size() - 44));
    }
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/sfx/hosted/nothing.wav"))).status, 404);
}

// 2024-06-30 is a Sunday: yesterday's receipt is about Friday's session.
TEST(StandinMediaTest, ThePersonaReceiptSpeaksEveryLanguageAboutTheLastSession)
{
    const auto first = testing::startStandinAt(testing::kStartMs, 41);
    const QJsonObject receipt = testing::getJson(*first, QStringLiteral("/live/tavrin/today")).value("receipt").toObject();
    EXPECT_EQ(receipt.value("date").toString(), QStringLiteral("2024-06-28"));
    EXPECT_EQ(receipt.value("symbol").toString(), QStringLiteral("ES"));
    EXPECT_TRUE(receipt.value("wall") == QStringLiteral("put") || receipt.value("wall") == QStringLiteral("call"));
    // A wall near Friday's close.
    const double close = testing::getJson(*first, QStringLiteral("/api/panels/batch-quote?symbols=ES"))
                             .value("quotes").toArray().first().toObject().value("prev_close").toDouble();
    EXPECT_NEAR(receipt.value("price").toDouble(), close, close * 0.02);
    EXPECT_EQ(receipt.value("time_et").toString().size(), 5);
    const QJsonObject lines = receipt.value("lines").toObject();
    for (const char* lang : {"en", "de", "fr", "es", "it", "pt", "ja", "zh", "ko", "ar"}) {
        SCOPED_TRACE(lang);
        const QString line = lines.value(QLatin1String(lang)).toString();
        EXPECT_TRUE(line.contains(QStringLiteral("ES")));
        EXPECT_FALSE(line.contains(QLatin1Char('%')));
    }
    EXPECT_EQ(receipt.value("line"), lines.value("en"));
    const auto other = testing::startStandinAt(testing::kStartMs, 42);
    const auto again = testing::startStandinAt(testing::kStartMs, 41);
    EXPECT_EQ(testing::getJson(*again, QStringLiteral("/live/tavrin/today")).value("receipt").toObject(), receipt);
    EXPECT_NE(testing::getJson(*other, QStringLiteral("/live/corvane")),
              testing::getJson(*first, QStringLiteral("/live/corvane")));
}

TEST(StandinMediaTest, ThePersonaStatementsAreNewestFirstAndNoneFromTheFuture)
{
    const auto standin = testing::startStandinAt(testing::kStartMs);
    const QJsonArray statements = testing::getJson(*standin, QStringLiteral("/live/corvane")).value("statements").toArray();
    ASSERT_EQ(statements.size(), kPersonaStatements);
    qint64 previous = testing::kStartMs;
    QSet<QString> ids;
    for (const QJsonValue& value : statements) {
        const QJsonObject statement = value.toObject();
        const qint64 created = QDateTime::fromString(statement.value("createdAt").toString(), Qt::ISODateWithMs)
                                   .toMSecsSinceEpoch();
        EXPECT_LE(created, previous);
        EXPECT_GT(created, testing::kStartMs - 5 * 3'600'000);
        previous = created;
        EXPECT_FALSE(statement.value("text").toString().contains(QLatin1Char('%')));
        ids.insert(statement.value("id").toString());
    }
    EXPECT_EQ(ids.size(), statements.size());
}

// The hosted models as their installers fetch them: the manifest names a file served
// under the model folder with the digest and size it gives, past each installer's floor.
TEST(StandinMediaTest, EachHostedModelManifestDescribesTheFileServed)
{
    const auto standin = startStandin();
    // Each model is made at its folder's first request: seconds of compressing and hashing
    // on this thread, which also runs the stand-in, while the request's transfer timer runs
    // on Qt's network thread. On a loaded machine that outlasted the timer; made here
    // first, the requests only carry the bytes.
    squawkArchive();
    llmModelFile();
    HttpClient http;
    struct Case {
        const char* folder;
        const char* nameKey;
        qint64 floorBytes;  // what the installer needs at least, unpacked
    };
    for (const Case& c : {Case{"/models/squawk/", "archive", 100 * 1024 * 1024},
                          Case{"/models/llm/", "file", 200 * 1024 * 1024}}) {
        SCOPED_TRACE(c.folder);
        const QJsonObject manifest = testing::getJson(*standin, QLatin1String(c.folder) + QStringLiteral("manifest.json"));
        const QString name = manifest.value(QLatin1String(c.nameKey)).toString();
        ASSERT_FALSE(name.isEmpty());
        const testing::Response file = http.get(endpoint(*standin, QLatin1String(c.folder) + name));
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(qint64(manifest.value("bytes").toDouble()), file.body.size());
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex()),
                  manifest.value("sha256").toString());
        if (QByteArrayView(c.nameKey) == "file") {
            EXPECT_TRUE(file.body.startsWith("GGUF"));
            EXPECT_GT(file.body.size(), c.floorBytes);
            continue;
        }
        // A zip whose central directory lists the model folder's files, unpacking past the floor.
        ASSERT_TRUE(file.body.startsWith("PK\x03\x04"));
        const qsizetype end = file.body.lastIndexOf(QByteArray("PK\x05\x06"));
        ASSERT_GT(end, 0);
        const int entries = int(littleEndian(file.body, int(end) + 10, 2));
        int at = int(littleEndian(file.body, int(end) + 16, 4));
        qint64 unpacked = 0;
        QStringList names;
        for (int i = 0; i < entries; ++i) {
            ASSERT_EQ(littleEndian(file.body, at, 4), 0x02014b50u);
            unpacked += littleEndian(file.body, at + 24, 4);
            const int nameLength = int(littleEndian(file.body, at + 28, 2));
            names.append(QString::fromUtf8(file.body.mid(at + 46, nameLength)));
            at += 46 + nameLength;
        }
        EXPECT_TRUE(names.contains(QString::fromLatin1(kSquawkModelFolder) + QStringLiteral("/tokens.txt")));
        EXPECT_GE(unpacked, c.floorBytes);
    }
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/models/llm/other.gguf"))).status, 404);
}

TEST(StandinMediaTest, TheZipChecksumIsTheStandardOne)
{
    EXPECT_EQ(zipCrc32("123456789"), 0xcbf43926u);
    EXPECT_EQ(zipCrc32(QByteArray()), 0u);
}

}  // namespace
}  // namespace veltrane::standin
