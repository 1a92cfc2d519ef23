#include "MediaReplies.h"
#include "StandinTestSupport.h"

#include <QCryptographicHash>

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

}  // namespace
}  // namespace veltrane::standin
