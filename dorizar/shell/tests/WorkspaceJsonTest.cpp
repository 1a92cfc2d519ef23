#include "shell/WorkspaceJson.h"

#include "DockStateFixture.h"
#include "WorkspaceSettingsFixture.h"

#include <QDataStream>
#include <QDate>
#include <QJsonArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QTime>
#include <QJsonDocument>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <iterator>
#include <utility>

namespace veltrane {
namespace {

using WorkspaceJsonTest = testing_support::WorkspaceSettingsTest;

// A dock state as the terminal stores it: compressed bytes, zeros and all, that the shell's
// reader passes (an import keeps this machine's value for one it refuses).
const QByteArray kDockBytes = qCompress(testing_support::dockStateXml({{{QStringLiteral("domV2")}, QStringLiteral("domV2")}}));

void seedSource(SettingsBatch& settings)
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
    testing_support::TestSettings target(elsewhere.filePath(QStringLiteral("t.ini")));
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
        {QStringLiteral("chartV3/broken"), QStringLiteral("qv:%%%not-base64")},
        {QStringLiteral("chartV3/plain"), QStringLiteral("not qv")},
    };
    const QJsonObject document{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")},
                               {QStringLiteral("keys"), keys}};
    WorkspaceImportReport report;
    EXPECT_EQ(importWorkspaceJson(store(), document, &report), 1);
    EXPECT_EQ(report.refused, (QStringList{QStringLiteral("authfallback/token"), QStringLiteral("boot/sentinel"),
                                           QStringLiteral("shell/wsCommitGen")}));
    EXPECT_EQ(report.skippedUnreadable, 2);
    EXPECT_TRUE(store().value(QStringLiteral("ui/minimal_mode")).toBool());
    // Portable keys the file does not hold are gone; machine-bound ones keep their values.
    EXPECT_FALSE(store().contains(QStringLiteral("layouts/Old/dockState")));
    EXPECT_FALSE(store().contains(QStringLiteral("workspace/open_panels")));
    EXPECT_EQ(store().value(QStringLiteral("authfallback/token")).toString(), QStringLiteral("secret"));
    EXPECT_EQ(store().value(QStringLiteral("shell/wsCommitGen")).toInt(), 3);
    EXPECT_EQ(store().value(QStringLiteral("boot/sentinel")).toInt(), 2);
}

// A file from elsewhere moves panels; it never turns off a guard or redirects a feed,
// order, webhook or file, whether it names the key or leaves it out.
TEST_F(WorkspaceJsonTest, ImportTakesOnlyLayoutAndPanelKeys)
{
    struct Held {
        const char* key;
        QVariant here;  // invalid: this store does not hold the key
        QVariant inFile;
    };
    const Held held[] = {
        {"risk/lockout_enabled", true, false},
        {"risk/daily_loss_limit", 500, 1000000},
        {"risk/max_order_qty", 5, QVariant()},
        {"voice/trade_verbs_enabled", false, true},
        {"localfeed/enabled", false, true},
        {"localfeed/webhook_enabled", QVariant(), true},
        {"localfeed/webhook_url", QStringLiteral("https://hooks.example/mine"), QStringLiteral("https://evil.example/")},
        {"brokerConnections/ibkr/host", QStringLiteral("127.0.0.1"), QStringLiteral("gateway.evil.example")},
        {"marketdata/vix_chart_host", QVariant(), QStringLiteral("https://evil.example")},
        {"byod/okx_host", QVariant(), QStringLiteral("https://evil.example")},
        {"autodesk/export_path", QVariant(), QStringLiteral("/tmp/elsewhere")},
        {"squawk/model_dir", QVariant(), QStringLiteral("/tmp/models")},
        {"workspacebak/blob", QByteArray("mine"), QByteArray("a whole foreign workspace")},
        {"alerts/entries", QByteArray("[]"), QByteArray("[{\"symbol\":\"ES\"}]")},
        {"hotkeys/trade.flatten", QVariant(), QStringLiteral("Space")},
    };
    const std::pair<const char*, QVariant> layout[] = {
        {"shell/dockState", kDockBytes},
        {"shell/workspaceVersion", 3},
        {"workspace/open_panels", QStringList{QStringLiteral("domV2")}},
        {"layouts/Scalp/dockState", testing_support::dockStateXml({{{QStringLiteral("scalp")}, QStringLiteral("scalp")}})},
        {"desks/1", QByteArray("desk")},
        {"wallLayouts/two/meta", QStringLiteral("{}")},
        {"ui/theme", QStringLiteral("light")},
        {"chartV3/timeframe", QStringLiteral("5m")},
        {"dom/columns", QStringList{QStringLiteral("price")}},
        {"footprint/numbersOnly", true},
        {"watchlist/symbols", QStringList{QStringLiteral("NQ")}},
        {"prefs/language", QStringLiteral("de")},
    };
    QJsonObject keys;
    QStringList refusedKeys;
    for (const Held& h : held) {
        if (h.here.isValid())
            store().setValue(QLatin1String(h.key), h.here);
        if (h.inFile.isValid()) {
            keys.insert(QLatin1String(h.key), encodeWorkspaceValue(h.inFile));
            refusedKeys << QLatin1String(h.key);
        }
    }
    for (const auto& [key, value] : layout)
        keys.insert(QLatin1String(key), encodeWorkspaceValue(value));
    store().setValue(QStringLiteral("layouts/Old/dockState"), QByteArray("old"));

    WorkspaceImportReport report;
    const int written = importWorkspaceJson(
        store(), QJsonObject{{QStringLiteral("_format"), QStringLiteral("veltrane-workspace-v2")}, {QStringLiteral("keys"), keys}},
        &report);

    EXPECT_EQ(written, int(std::size(layout)));
    refusedKeys.sort();
    EXPECT_EQ(report.refused, refusedKeys) << "each refused key is named";
    for (const Held& h : held) {
        SCOPED_TRACE(h.key);
        EXPECT_EQ(store().contains(QLatin1String(h.key)), h.here.isValid());
        if (h.here.isValid()) {
            EXPECT_EQ(store().value(QLatin1String(h.key)), h.here);
        }
    }
    for (const auto& [key, value] : layout)
        EXPECT_EQ(store().value(QLatin1String(key)), value) << key;
    EXPECT_FALSE(store().contains(QStringLiteral("layouts/Old/dockState"))) << "layout keys are replaced";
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
        {QStringLiteral("chartV3/bytes"), QStringLiteral("base64:AAE=")},
        {QStringLiteral("chartV3/number"), 12.9},
        {QStringLiteral("chartV3/negative"), -7.8},
        {QStringLiteral("chartV3/text"), QStringLiteral("hello")},
        {QStringLiteral("chartV3/flag"), true},
        {QStringLiteral("chartV3/typed"), encodeWorkspaceValue(QStringList{QStringLiteral("x")})},
        {QStringLiteral("chartV3/null"), QJsonValue()},
        {QStringLiteral("_meta"), QStringLiteral("ignored")},
    };
    EXPECT_EQ(importWorkspaceJson(store(), flat), 6);
    EXPECT_EQ(store().value(QStringLiteral("chartV3/bytes")).toByteArray(), QByteArray("\x00\x01", 2));
    const QVariant number = store().value(QStringLiteral("chartV3/number"));
    EXPECT_EQ(number.typeId(), QMetaType::LongLong);
    EXPECT_EQ(number.toLongLong(), 12);
    EXPECT_EQ(store().value(QStringLiteral("chartV3/negative")).toLongLong(), -7);
    EXPECT_EQ(store().value(QStringLiteral("chartV3/text")).toString(), QStringLiteral("hello"));
    EXPECT_TRUE(store().value(QStringLiteral("chartV3/flag")).toBool());
    EXPECT_EQ(store().value(QStringLiteral("chartV3/typed")).toStringList(), QStringList{QStringLiteral("x")});
    EXPECT_FALSE(store().contains(QStringLiteral("_meta")));
    EXPECT_FALSE(store().contains(QStringLiteral("chartV3/null")));
}

// The serialized form of a value as a Qt 6.0 data stream writes it, built by hand so a
// case can claim what its bytes do not hold.
class StoredValueBytes {
public:
    StoredValueBytes() : stream_(&bytes_, QIODevice::WriteOnly) { stream_.setVersion(QDataStream::Qt_6_0); }
    StoredValueBytes& variantHeader(quint32 type)
    {
        stream_ << type << qint8(0);
        return *this;
    }
    StoredValueBytes& count(quint32 n)
    {
        stream_ << n;
        return *this;
    }
    StoredValueBytes& text(const QString& value)
    {
        stream_ << value;
        return *this;
    }
    StoredValueBytes& padding(int n)
    {
        bytes_.append(QByteArray(n, '\0'));
        return *this;
    }
    QByteArray bytes() const { return bytes_; }

private:
    QByteArray bytes_;
    QDataStream stream_;
};

QByteArray nestedMaps(int depth)
{
    StoredValueBytes out;
    for (int i = 0; i < depth; ++i)
        out.variantHeader(QMetaType::QVariantMap).count(1).text(QStringLiteral("k"));
    out.variantHeader(QMetaType::Int).padding(4);
    return out.bytes();
}

QString asStoredText(const QByteArray& bytes)
{
    return QStringLiteral("qv:") + QString::fromLatin1(bytes.toBase64());
}

struct CraftedValue {
    const char* name;
    QByteArray bytes;
};

// A stream reserves a list's claimed count before it reads an element; a claim the bytes
// cannot hold, a nesting too deep or a type settings never hold is refused before that.
TEST(StoredWorkspaceValueTest, CraftedValuesAreRefusedBeforeTheStreamReadsThem)
{
    const CraftedValue cases[] = {
        {"string list claiming 2^32 elements in 20 bytes",
         StoredValueBytes().variantHeader(QMetaType::QStringList).count(0xFFFFFFFF).padding(11).bytes()},
        {"variant list claiming 2^32 elements",
         StoredValueBytes().variantHeader(QMetaType::QVariantList).count(0xFFFFFFFF).padding(11).bytes()},
        {"map claiming more entries than bytes",
         StoredValueBytes().variantHeader(QMetaType::QVariantMap).count(3).text(QStringLiteral("a")).bytes()},
        {"string whose length passes the end",
         StoredValueBytes().variantHeader(QMetaType::QString).count(400).padding(8).bytes()},
        {"byte array whose length passes the end",
         StoredValueBytes().variantHeader(QMetaType::QByteArray).count(9).padding(8).bytes()},
        {"string of an odd byte length", StoredValueBytes().variantHeader(QMetaType::QString).count(3).padding(3).bytes()},
        {"map nested 1000 deep", nestedMaps(1000)},
        {"map nested one past the bound", nestedMaps(kWorkspaceValueMaxDepth + 1)},
        {"elements past the bound in all",
         StoredValueBytes().variantHeader(QMetaType::QStringList).count(kWorkspaceValueMaxElements + 1)
             .padding(4 * (kWorkspaceValueMaxElements + 1)).bytes()},
        {"unknown type id", StoredValueBytes().variantHeader(0x7777).padding(8).bytes()},
        {"type settings never hold", StoredValueBytes().variantHeader(QMetaType::QUrl).text(QStringLiteral("x")).bytes()},
        {"user type by name", StoredValueBytes().variantHeader(QMetaType::User).count(3).padding(3).bytes()},
        {"bytes after the value", StoredValueBytes().variantHeader(QMetaType::Int).padding(5).bytes()},
        {"truncated header", QByteArray("\x00\x00\x00", 3)},
    };
    for (const CraftedValue& crafted : cases) {
        SCOPED_TRACE(crafted.name);
        EXPECT_FALSE(isStoredWorkspaceValueBounded(crafted.bytes));
        EXPECT_FALSE(decodeWorkspaceValue(asStoredText(crafted.bytes)).isValid());
    }
    // Right at the bounds a value still passes.
    EXPECT_TRUE(decodeWorkspaceValue(asStoredText(nestedMaps(kWorkspaceValueMaxDepth))).isValid());
}

TEST(StoredWorkspaceValueTest, EveryTypeSettingsHoldRoundTripsUnchanged)
{
    const QVariantMap nested{{QStringLiteral("size"), QSize(640, 480)},
                             {QStringLiteral("list"), QVariantList{1, QStringLiteral("two"), 3.5}}};
    const QVariant values[] = {
        QVariant(),
        true,
        int(-42),
        uint(42),
        qlonglong(-1099511627776),
        qulonglong(9223372036854775808ULL),
        0.75,
        QVariant(float(1.5f)),
        QStringLiteral("text with ünïcode"),
        QString(),
        QStringList{QStringLiteral("watchlist"), QStringLiteral("domV2")},
        QByteArray("\x00\x01\xff", 3),
        QVariant::fromValue(QByteArrayList{QByteArray("a"), QByteArray()}),
        QVariantList{QStringLiteral("x"), 7, QVariantList{true}},
        nested,
        QVariantHash{{QStringLiteral("k"), QPoint(3, -4)}},
        QSize(1920, 1080),
        QPoint(-10, 20),
        QRect(1, 2, 300, 400),
        QSizeF(1.5, 2.5),
        QPointF(0.25, -0.5),
        QRectF(0.5, 1.5, 2.5, 3.5),
        QDate(2026, 12, 18),
        QTime(9, 30, 15, 250),
        kDockBytes,
    };
    for (const QVariant& value : values) {
        SCOPED_TRACE(value.metaType().name() ? value.metaType().name() : "invalid");
        const QString text = encodeWorkspaceValue(value);
        const QVariant back = decodeWorkspaceValue(text);
        EXPECT_EQ(back.typeId(), value.typeId());
        EXPECT_EQ(back, value);
        EXPECT_TRUE(isStoredWorkspaceValueBounded(QByteArray::fromBase64(text.mid(3).toLatin1())));
    }
}

} // namespace
} // namespace veltrane
