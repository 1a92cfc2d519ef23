#include "shell/WorkspaceJson.h"

#include "WorkspaceSettingsFixture.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

using WorkspaceJsonTest = testing_support::WorkspaceSettingsTest;

const QByteArray kDockBytes = QByteArray("\x00\x01\xff\xfe<dock>\x00", 11);

void seedSource(QSettings& settings)
{
    settings.setValue(QStringLiteral("workspace/open_panels"),
                      QStringList{QStringLiteral("watchlist"), QStringLiteral("domV2")});
    settings.setValue(QStringLiteral("shell/dockState"), kDockBytes);
    settings.setValue(QStringLiteral("ui/minimal_mode"), false);
    settings.setValue(QStringLiteral("chartV3/zoom"), 0.75);
    settings.setValue(QStringLiteral("shell/opening_preset"), QStringLiteral("one-screen"));
    // Machine-bound and bookkeeping keys.
    settings.setValue(QStringLiteral("authfallback/token"), QStringLiteral("secret"));
    settings.setValue(QStringLiteral("eula/accepted"), true);
    settings.setValue(QStringLiteral("render/gpu"), QStringLiteral("ok"));
    settings.setValue(QStringLiteral("boot/sentinel"), 2);
    settings.setValue(QStringLiteral("risk/lockout_trade_day"), QStringLiteral("2026-12-18"));
    settings.setValue(QStringLiteral("risk/lockout_breached_at_ms"), 5);
    settings.setValue(QStringLiteral("shell/wsWriteGen"), 3);
    settings.setValue(QStringLiteral("shell/wsCommitGen"), 3);
    settings.setValue(QStringLiteral("shell/wsCommittedSnapshot"), QByteArray("snap"));
}

TEST_F(WorkspaceJsonTest, PortableKeysTravelWithTheirTypesAndBytes)
{
    seedSource(store());
    const QJsonObject document = exportWorkspaceJson(store(), QStringLiteral("1.10.241"));
    EXPECT_EQ(document.value(QStringLiteral("_format")).toString(), QStringLiteral("veltrane-workspace-v2"));
    EXPECT_EQ(document.value(QStringLiteral("_appVersion")).toString(), QStringLiteral("1.10.241"));
    const QJsonObject keys = document.value(QStringLiteral("keys")).toObject();
    EXPECT_EQ(document.value(QStringLiteral("_keyCount")).toInt(), keys.size());
    for (const QString& key : keys.keys())
        EXPECT_TRUE(isPortableWorkspaceKey(key)) << key.toStdString();
    EXPECT_EQ(keys.size(), 5);

    // Through text, as a file would carry it, into an empty store elsewhere.
    const QJsonObject carried = QJsonDocument::fromJson(QJsonDocument(document).toJson()).object();
    QTemporaryDir elsewhere;
    QSettings target(elsewhere.filePath(QStringLiteral("t.ini")), QSettings::IniFormat);
    EXPECT_EQ(importWorkspaceJson(target, carried), 5);
    const QVariant panels = target.value(QStringLiteral("workspace/open_panels"));
    EXPECT_EQ(panels.typeId(), QMetaType::QStringList);
    EXPECT_EQ(panels.toStringList(), (QStringList{QStringLiteral("watchlist"), QStringLiteral("domV2")}));
    EXPECT_EQ(target.value(QStringLiteral("shell/dockState")).toByteArray(), kDockBytes);
    const QVariant minimal = target.value(QStringLiteral("ui/minimal_mode"));
    EXPECT_EQ(minimal.typeId(), QMetaType::Bool);
    EXPECT_FALSE(minimal.toBool());
    const QVariant zoom = target.value(QStringLiteral("chartV3/zoom"));
    EXPECT_EQ(zoom.typeId(), QMetaType::Double);
    EXPECT_DOUBLE_EQ(zoom.toDouble(), 0.75);
    EXPECT_FALSE(target.contains(QStringLiteral("authfallback/token")));
}

TEST_F(WorkspaceJsonTest, ImportReplacesPortableKeysAndSparesMachineBoundOnes)
{
    seedSource(store());
    store().setValue(QStringLiteral("layouts/Old/dockState"), QByteArray("old"));
    const QJsonObject keys{
        {QStringLiteral("ui/minimal_mode"), encodeWorkspaceValue(true)},
        {QStringLiteral("authfallback/token"), encodeWorkspaceValue(QStringLiteral("stolen"))},
        {QStringLiteral("shell/wsCommitGen"), encodeWorkspaceValue(99)},
        {QStringLiteral("boot/sentinel"), encodeWorkspaceValue(0)},
        {QStringLiteral("broken/value"), QStringLiteral("qv:%%%not-base64")},
        {QStringLiteral("plain/text"), QStringLiteral("not qv")},
    };
    const QJsonObject document{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")},
                               {QStringLiteral("keys"), keys}};
    WorkspaceImportReport report;
    EXPECT_EQ(importWorkspaceJson(store(), document, &report), 1);
    EXPECT_EQ(report.skippedNotPortable, 3);
    EXPECT_EQ(report.skippedUnreadable, 2);
    EXPECT_TRUE(store().value(QStringLiteral("ui/minimal_mode")).toBool());
    // Portable keys the file does not hold are gone; machine-bound ones keep their values.
    EXPECT_FALSE(store().contains(QStringLiteral("layouts/Old/dockState")));
    EXPECT_FALSE(store().contains(QStringLiteral("workspace/open_panels")));
    EXPECT_EQ(store().value(QStringLiteral("authfallback/token")).toString(), QStringLiteral("secret"));
    EXPECT_EQ(store().value(QStringLiteral("shell/wsCommitGen")).toInt(), 3);
    EXPECT_EQ(store().value(QStringLiteral("boot/sentinel")).toInt(), 2);
}

TEST_F(WorkspaceJsonTest, DocumentWithNothingUsableChangesNothing)
{
    const QJsonObject documents[] = {
        QJsonObject{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")}},
        QJsonObject{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")},
                    {QStringLiteral("keys"), QJsonObject{{QStringLiteral("a/b"), QStringLiteral("qv:AAAA")}}}},
        QJsonObject{{QStringLiteral("keys"), QJsonArray{1, 2}}},
        QJsonObject{{QStringLiteral("eula/accepted"), true}},
    };
    for (const QJsonObject& document : documents) {
        SCOPED_TRACE(QJsonDocument(document).toJson(QJsonDocument::Compact).toStdString());
        seedSource(store());
        EXPECT_EQ(importWorkspaceJson(store(), document), 0);
        EXPECT_EQ(store().value(QStringLiteral("shell/dockState")).toByteArray(), kDockBytes);
        EXPECT_EQ(store().value(QStringLiteral("shell/opening_preset")).toString(), QStringLiteral("one-screen"));
    }
}

TEST_F(WorkspaceJsonTest, FlatFormReadsBytesNumbersAndTextAndSkipsUnderscores)
{
    const QJsonObject flat{
        {QStringLiteral("raw/bytes"), QStringLiteral("base64:AAE=")},
        {QStringLiteral("raw/number"), 12.9},
        {QStringLiteral("raw/negative"), -7.8},
        {QStringLiteral("raw/text"), QStringLiteral("hello")},
        {QStringLiteral("raw/flag"), true},
        {QStringLiteral("raw/typed"), encodeWorkspaceValue(QStringList{QStringLiteral("x")})},
        {QStringLiteral("raw/null"), QJsonValue()},
        {QStringLiteral("_meta"), QStringLiteral("ignored")},
    };
    EXPECT_EQ(importWorkspaceJson(store(), flat), 6);
    EXPECT_EQ(store().value(QStringLiteral("raw/bytes")).toByteArray(), QByteArray("\x00\x01", 2));
    const QVariant number = store().value(QStringLiteral("raw/number"));
    EXPECT_EQ(number.typeId(), QMetaType::LongLong);
    EXPECT_EQ(number.toLongLong(), 12);
    EXPECT_EQ(store().value(QStringLiteral("raw/negative")).toLongLong(), -7);
    EXPECT_EQ(store().value(QStringLiteral("raw/text")).toString(), QStringLiteral("hello"));
    EXPECT_TRUE(store().value(QStringLiteral("raw/flag")).toBool());
    EXPECT_EQ(store().value(QStringLiteral("raw/typed")).toStringList(), QStringList{QStringLiteral("x")});
    EXPECT_FALSE(store().contains(QStringLiteral("_meta")));
    EXPECT_FALSE(store().contains(QStringLiteral("raw/null")));
}

} // namespace
} // namespace veltrane
