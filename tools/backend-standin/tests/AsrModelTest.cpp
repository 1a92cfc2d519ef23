#include "StandinTestSupport.h"

#include "AsrModelReplies.h"

#include <QCryptographicHash>
#include <QJsonArray>

#include <gtest/gtest.h>

namespace veltrane::standin {
namespace {

using testing::HttpClient;
using testing::endpoint;
using testing::startStandin;

// The hosted recognition model as the terminal fetches it: every listed file is served
// under the model folder with the digest and size the manifest gives, over 40 MiB in all.
TEST(StandinAsrModelTest, TheManifestDescribesExactlyTheFilesServed)
{
    const auto standin = startStandin();
    HttpClient http;
    const testing::Response manifest = http.get(endpoint(*standin, QStringLiteral("/models/asr/manifest.json")));
    ASSERT_EQ(manifest.status, 200);
    const QJsonObject body = manifest.json();
    const QString folder = body.value(QStringLiteral("unpackDir")).toString();
    EXPECT_EQ(folder, QString::fromLatin1(kAsrModelFolder));
    EXPECT_EQ(body.value(QStringLiteral("sha256")).toString().size(), 64);
    const QJsonArray files = body.value(QStringLiteral("files")).toArray();
    ASSERT_EQ(files.size(), 4);
    qint64 total = 0;
    for (const QJsonValue& value : files) {
        const QJsonObject entry = value.toObject();
        const QString name = entry.value(QStringLiteral("name")).toString();
        SCOPED_TRACE(name.toStdString());
        const testing::Response file = http.get(endpoint(*standin, QStringLiteral("/models/asr/%1/%2").arg(folder, name)));
        ASSERT_EQ(file.status, 200);
        EXPECT_EQ(qint64(entry.value(QStringLiteral("bytes")).toDouble()), file.body.size());
        EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(file.body, QCryptographicHash::Sha256).toHex()),
                  entry.value(QStringLiteral("sha256")).toString());
        total += file.body.size();
    }
    EXPECT_GE(total, 41943040);
    EXPECT_EQ(qint64(body.value(QStringLiteral("bytes")).toDouble()), total);
    EXPECT_EQ(asrModelManifest(), body) << "the same model at every start";

    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/models/asr/%1/missing.onnx").arg(folder))).status, 404);
    EXPECT_EQ(http.get(endpoint(*standin, QStringLiteral("/models/asr/other/tokens.txt"))).status, 404);
}

// Started in the archive form, the manifest names the one archive the terminal then asks
// for, with the digest and size of the bytes served; the zip holds the same model files.
TEST(StandinAsrModelTest, TheArchiveFormManifestNamesTheArchiveServed)
{
    StandinOptions options;
    options.asrModelForm = AsrModelForm::Archive;
    const auto standin = startStandin(options);
    HttpClient http;
    const testing::Response manifest = http.get(endpoint(*standin, QStringLiteral("/models/asr/manifest.json")));
    ASSERT_EQ(manifest.status, 200);
    const QJsonObject body = manifest.json();
    EXPECT_FALSE(body.contains(QStringLiteral("files"))) << "the archive form lists no files";
    const QString archive = body.value(QStringLiteral("archive")).toString();
    ASSERT_EQ(archive, QString::fromLatin1(kAsrModelArchive));

    const testing::Response zip = http.get(endpoint(*standin, QStringLiteral("/models/asr/%1").arg(archive)));
    ASSERT_EQ(zip.status, 200);
    EXPECT_EQ(QString::fromLatin1(QCryptographicHash::hash(zip.body, QCryptographicHash::Sha256).toHex()),
              body.value(QStringLiteral("sha256")).toString());
    EXPECT_EQ(qint64(body.value(QStringLiteral("bytes")).toDouble()), zip.body.size());
    EXPECT_TRUE(zip.body.startsWith("PK\x03\x04"));
    for (const AsrModelFile& file : asrModelFiles())
        EXPECT_TRUE(zip.body.contains(QStringLiteral("%1/%2").arg(QLatin1String(kAsrModelFolder), file.name).toUtf8()))
            << file.name.toStdString();

    const auto filesForm = startStandin();
    const QJsonObject files = http.get(endpoint(*filesForm, QStringLiteral("/models/asr/manifest.json"))).json();
    EXPECT_TRUE(files.contains(QStringLiteral("files"))) << "the files form stays the default";
}

} // namespace
} // namespace veltrane::standin
