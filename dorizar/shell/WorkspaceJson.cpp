/*
 * Turns the settings store into a JSON document and takes such a document back in. Export wraps
 * every portable value as typed, Base64-coded stream bytes. Import runs in two steps: decoding
 * filters the keys, checks the values and collects what to write without touching the store, then
 * applying clears the importable keys and writes the collected ones. Serialized values are walked
 * byte by byte for size and nesting before a data stream is allowed to read them.
 */
#include "shell/WorkspaceJson.h"

#include "shell/DockStateRepair.h"
#include "shell/MainWindowState.h"
#include "shell/WorkspaceCommit.h"

#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QIODevice>
#include <QJsonValue>
#include <QMetaType>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <string_view>

namespace veltrane {

namespace {

constexpr char kWorkspaceValuePrefix[] = "qv:";
constexpr char kWorkspaceBytesPrefix[] = "base64:";
constexpr char kWorkspaceKeysMember[] = "keys";
constexpr char kWorkspaceFormatMember[] = "_format";
// Fixes the byte layout that StoredValueWalker parses by hand; a change here needs the walker's
// sizes checked again.
constexpr QDataStream::Version kWorkspaceStreamVersion = QDataStream::Qt_6_0;

// Walks a value as a Qt 6.0 data stream lays it out, before the stream reads it: the
// stream trusts a list's count and reserves that many elements first, so a few bytes
// claiming billions would take all memory. Only the types settings hold pass.
class StoredValueWalker {
public:
    explicit StoredValueWalker(QByteArrayView bytes) : bytes_(bytes) {}

    // Call it once on a fresh walker, since the position and the element total carry on from the
    // last read. Bytes left over after the value make it fail, so a valid value with one extra
    // byte is refused.
    bool wholeValue() { return variant(0) && position_ == bytes_.size(); }

private:
    // Four bytes of type id and one null flag; an invalid variant has no more than that.
    static constexpr qsizetype kMinVariantBytes = 5;
    // A text takes at least its four-byte length, even when it is null or empty.
    static constexpr qsizetype kMinTextBytes = 4;
    // The length a stream writes for a null string or byte array, with no content bytes after it.
    static constexpr quint32 kNullLength = 0xFFFFFFFF;

    qsizetype remaining() const { return bytes_.size() - position_; }

    // Compares with what is left before moving, so the position cannot pass the end and
    // `remaining` stays at zero or above.
    bool skip(qsizetype count)
    {
        if (count > remaining())
            return false;
        position_ += count;
        return true;
    }

    // Reads four big-endian bytes, used for type ids as well as lengths and counts: 00 00 01 00
    // gives 256. The position moves only on success.
    bool readCount(quint32* out)
    {
        if (remaining() < 4)
            return false;
        const auto* p = reinterpret_cast<const uchar*>(bytes_.data() + position_);
        *out = quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]);
        position_ += 4;
        return true;
    }

    // A count of elements each taking at least `minBytes`; it must fit what is left and
    // keep the whole value under the element bound.
    bool elementCount(quint32* out, qsizetype minBytes)
    {
        // The product is taken in 64 bits so it cannot wrap. A list claiming 4294967295 variants
        // needs at least 21474836475 bytes and is refused at once, before the loop starts.
        if (!readCount(out) || qint64(*out) * minBytes > remaining())
            return false;
        // The total runs over the whole value and is not reset per list, so two nested lists of
        // 60000 elements fail together although either one would pass alone.
        elements_ += *out;
        return elements_ <= kWorkspaceValueMaxElements;
    }

    bool text(bool utf16)
    {
        quint32 length = 0;
        if (!readCount(&length))
            return false;
        // Must come before the parity check and the skip: the null mark is an odd number and would
        // otherwise be taken for a huge length.
        if (length == kNullLength)
            return true;
        // The length counts bytes and a UTF-16 unit takes two, so 6 is three units and 7 cannot be
        // a string.
        if (utf16 && length % 2 != 0)
            return false;
        return skip(qsizetype(length));
    }

    // A counted run of elements, each read by `readOne`.
    template <typename ReadOne>
    bool elements(qsizetype minBytes, ReadOne readOne)
    {
        quint32 count = 0;
        if (!elementCount(&count, minBytes))
            return false;
        for (quint32 i = 0; i < count; ++i) {
            if (!readOne())
                return false;
        }
        return true;
    }

    bool texts(bool utf16)
    {
        return elements(kMinTextBytes, [this, utf16] { return text(utf16); });
    }

    bool variants(int depth)
    {
        return elements(kMinVariantBytes, [this, depth] { return variant(depth); });
    }

    bool keyedVariants(int depth)
    {
        // An entry is a UTF-16 key followed by a variant, so it takes at least 4 + 5 = 9 bytes.
        return elements(kMinTextBytes + kMinVariantBytes, [this, depth] { return text(true) && variant(depth); });
    }

    bool variant(int depth)
    {
        // The outermost value has depth 0 and the elements of a container are one deeper. Depth 16
        // still passes and 17 is refused, which also bounds the recursion of this walker.
        if (depth > kWorkspaceValueMaxDepth)
            return false;
        quint32 type = 0;
        // The skipped byte is the null flag; the value's bytes follow it whether or not it is set.
        if (!readCount(&type) || !skip(1))
            return false;
        return value(type, depth + 1);
    }

    // `depth` is already that of the elements a container holds. The sizes are those of the stream
    // format, not of the C++ types in memory.
    bool value(quint32 type, int depth)
    {
        switch (type) {
        case QMetaType::UnknownType:
            return true;
        case QMetaType::Bool:
            return skip(1);
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::QTime:
            return skip(4);
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Double:
        case QMetaType::Float: // written as a double at the stream's default precision
        case QMetaType::QDate:
        case QMetaType::QSize:
        case QMetaType::QPoint:
            return skip(8);
        case QMetaType::QRect:
        case QMetaType::QSizeF:
        case QMetaType::QPointF:
            return skip(16);
        case QMetaType::QRectF:
            return skip(32);
        case QMetaType::QString:
            return text(true);
        case QMetaType::QByteArray:
            return text(false);
        case QMetaType::QStringList:
            return texts(true);
        case QMetaType::QByteArrayList:
            return texts(false);
        case QMetaType::QVariantList:
            return variants(depth);
        case QMetaType::QVariantMap:
        case QMetaType::QVariantHash:
            return keyedVariants(depth);
        // A type outside the list has no known length here, so the walk cannot go on, and the
        // stream never gets to load it.
        default:
            return false;
        }
    }

    QByteArrayView bytes_;
    qsizetype position_ = 0;
    qint64 elements_ = 0;
};

// Tested before the import lists, so a key that matches here stays out even if one of those lists
// would admit it.
constexpr std::array<std::string_view, 4> kMachineBoundPrefixes{"authfallback/", "eula/", "render/", "boot/"};
// The commit marks describe this store's own saves. A foreign write generation of 9 beside a local
// commit generation of 4 would make the next start treat the workspace as torn and roll it back.
constexpr std::array<const char*, 5> kMachineBoundKeys{
    "risk/lockout_trade_day", "risk/lockout_breached_at_ms", kWsWriteGenKey, kWsCommitGenKey, kWsCommittedSnapshotKey,
};

// What a file may change: where panels sit and how they look. Everything else (risk
// limits, feeds, webhooks, addresses, voice and audio, file paths, credentials) keeps
// this machine's values, so a foreign file cannot redirect data, orders or secrets.
constexpr std::array<std::string_view, 20> kImportablePrefixes{
    "workspace/", "layouts/", "desks/",  "wallLayouts/", "wallMode/", "presetWireframes/", "ui/",
    "chart/",     "chartV3/", "overlays/", "studies/",   "drawings/", "dom/",              "footprint/",
    "tpo/",       "watchlist/", "symbols/", "scanner/",  "gamefilm/", "poscalc/",
};
constexpr char kWorkspaceDockStateKey[] = "shell/dockState";
constexpr char kWorkspaceDockStateLeaf[] = "/dockState";
// Under these groups only names ending in "/dockState" hold a panel layout: "layouts/a/dockState"
// does, "layouts/a/title" does not.
constexpr std::array<std::string_view, 3> kDockStateGroups{"layouts/", "desks/", "wallLayouts/"};
// Matched in full, because the "shell/", "prefs/" and "gamma/" groups are not open as a whole; a
// new key there must be added here to be imported.
constexpr std::array<std::string_view, 15> kImportableKeys{
    kDockStateKey,            "shell/mainGeometry",   kMainStateKey,          "shell/floatScreens",
    "shell/opening_preset",   "shell/workspaceVersion", "gamma/zeroDteLens",  "prefs/language",
    "prefs/display_tz_iana",  "prefs/display_tz_mode", "prefs/stock_style",   "prefs/marquee_symbols",
    "prefs/board_region",     "prefs/board_watchlist", "prefs/auto_open_chart",
};

// A view on the characters without a copy, so the text passed in must outlive the result; the
// constant tables here do.
QLatin1String workspaceKeyText(std::string_view text)
{
    return QLatin1String(text.data(), qsizetype(text.size()));
}

// JSON numbers become whole numbers, cut toward zero and held inside the 64-bit range.
qint64 workspaceTruncatedInteger(double number)
{
    // NaN and the infinities have no integer value and become 0.
    if (!std::isfinite(number))
        return 0;
    const double cut = std::trunc(number);
    // Converting a double beyond the 64-bit range is undefined, so the limit sits a little below
    // 2^63. 2.9 becomes 2, -2.9 becomes -2 and 1e19 becomes the largest qint64.
    if (cut >= 9.2e18)
        return std::numeric_limits<qint64>::max();
    if (cut <= -9.2e18)
        return std::numeric_limits<qint64>::min();
    return qint64(cut);
}

// Reads a member of a document that has no "keys" object, where values may be plain JSON. Null,
// arrays and objects give an invalid value, which the import counts as unreadable.
QVariant workspaceFlatValue(const QJsonValue& value)
{
    if (value.isBool())
        return value.toBool();
    if (value.isDouble())
        return workspaceTruncatedInteger(value.toDouble());
    if (!value.isString())
        return {};
    const QString text = value.toString();
    if (text.startsWith(QLatin1String(kWorkspaceValuePrefix)))
        return decodeWorkspaceValue(text);
    if (text.startsWith(QLatin1String(kWorkspaceBytesPrefix))) {
        // Strict decoding: one illegal character fails the whole text instead of being skipped.
        // "base64:AQI=" gives the two bytes 01 02.
        const auto decoded = QByteArray::fromBase64Encoding(text.mid(int(qstrlen(kWorkspaceBytesPrefix))).toLatin1(),
                                                            QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? QVariant(*decoded) : QVariant();
    }
    return text;
}

} // namespace

bool isPortableWorkspaceKey(const QString& key)
{
    for (const std::string_view prefix : kMachineBoundPrefixes) {
        if (key.startsWith(workspaceKeyText(prefix)))
            return false;
    }
    for (const char* machineKey : kMachineBoundKeys) {
        if (key == QLatin1String(machineKey))
            return false;
    }
    return true;
}

bool isImportableWorkspaceKey(const QString& key)
{
    if (!isPortableWorkspaceKey(key))
        return false;
    for (const std::string_view exact : kImportableKeys) {
        if (key == workspaceKeyText(exact))
            return true;
    }
    for (const std::string_view prefix : kImportablePrefixes) {
        if (key.startsWith(workspaceKeyText(prefix)))
            return true;
    }
    return false;
}

bool isWorkspaceDockStateKey(const QString& key)
{
    if (key == QLatin1String(kWorkspaceDockStateKey))
        return true;
    if (!key.endsWith(QLatin1String(kWorkspaceDockStateLeaf)))
        return false;
    return std::any_of(kDockStateGroups.cbegin(), kDockStateGroups.cend(),
                       [&key](std::string_view group) { return key.startsWith(workspaceKeyText(group)); });
}

// An int is written as a type id of 4 bytes, a null flag of 1 and a value of 4; those 9 bytes
// become 12 Base64 characters after the "qv:".
QString encodeWorkspaceValue(const QVariant& value)
{
    QByteArray bytes;
    QDataStream stream(&bytes, QIODevice::WriteOnly);
    stream.setVersion(kWorkspaceStreamVersion);
    stream << value;
    return QLatin1String(kWorkspaceValuePrefix) + QString::fromLatin1(bytes.toBase64());
}

bool isStoredWorkspaceValueBounded(QByteArrayView bytes)
{
    return StoredValueWalker(bytes).wholeValue();
}

QVariant decodeWorkspaceValue(const QString& text)
{
    if (!text.startsWith(QLatin1String(kWorkspaceValuePrefix)))
        return {};
    // A character outside Latin-1 turns into a question mark here, which is not Base64, so such a
    // text is refused too.
    const auto bytes = QByteArray::fromBase64Encoding(text.mid(int(qstrlen(kWorkspaceValuePrefix))).toLatin1(),
                                                      QByteArray::AbortOnBase64DecodingErrors);
    if (!bytes)
        return {};
    // Has to stay ahead of the stream, which would reserve memory for a declared count before
    // finding the data too short.
    if (!isStoredWorkspaceValueBounded(*bytes))
        return {};
    QDataStream stream(*bytes);
    stream.setVersion(kWorkspaceStreamVersion);
    QVariant value;
    stream >> value;
    return stream.status() == QDataStream::Ok ? value : QVariant();
}

QJsonObject exportWorkspaceJson(SettingsBatch& settings, const QString& appVersion)
{
    QJsonObject keys;
    for (const QString& key : settings.allKeys()) {
        if (!isPortableWorkspaceKey(key))
            continue;
        const QVariant value = settings.value(key);
        // Values that read back invalid are left out, so "_keyCount" gives the members really
        // present in "keys".
        if (value.isValid())
            keys.insert(key, encodeWorkspaceValue(value));
    }
    return QJsonObject{
        {QLatin1String(kWorkspaceFormatMember), QLatin1String(kWorkspaceFormatTag)},
        {QStringLiteral("_appVersion"), appVersion},
        {QStringLiteral("_savedAtMs"), double(QDateTime::currentMSecsSinceEpoch())},
        {QStringLiteral("_keyCount"), int(keys.size())},
        {QLatin1String(kWorkspaceKeysMember), keys},
    };
}

WorkspaceImport decodeWorkspaceImport(const QJsonObject& document, WorkspaceImportReport* report)
{
    WorkspaceImportReport local;
    WorkspaceImportReport& counts = report ? *report : local;
    // Clears a report the caller used before; without a report the counts go to the local one, so
    // the code below needs no null checks.
    counts = {};

    WorkspaceImport decoded;
    QList<QPair<QString, QVariant>>& incoming = decoded.incoming;
    QSet<QString>& kept = decoded.kept;
    // The order of the checks decides where a member is reported: the key's permission first, then
    // the value's readability, then the layout readers. A forbidden key with a broken value is
    // thus listed as refused, not as unreadable.
    const auto take = [&](const QString& key, const QVariant& value) {
        if (key.isEmpty())
            return;
        if (!isImportableWorkspaceKey(key)) {
            counts.refused.append(key);
            return;
        }
        if (!value.isValid()) {
            ++counts.skippedUnreadable;
            return;
        }
        // An empty result alone is no refusal; the reader must also have given a reason. A value
        // it finds empty without complaint goes on to be imported.
        if (QString refusal; isWorkspaceDockStateKey(key) && dockXmlForLibrary(value.toByteArray(), &refusal).isEmpty()
                             && !refusal.isEmpty()) {
            counts.refusedLayouts.append(key);
            if (counts.layoutRefusal.isEmpty())
                counts.layoutRefusal = refusal;
            // Marks the key so that applying does not remove this machine's value along with the
            // other importable keys.
            kept.insert(key);
            return;
        }
        // Read as the start reads it; refused, it never reaches the window's restore.
        const QString windowRefusal =
            key == QLatin1String(kMainStateKey) ? mainWindowStateRefusal(value.toByteArray()) : QString();
        if (!windowRefusal.isEmpty()) {
            counts.windowStateRefusal = windowRefusal;
            kept.insert(key);
            return;
        }
        incoming.append({key, value});
    };
    // Either sign is enough, the format tag or a "keys" member. A tagged document without "keys"
    // gives an empty object and so imports nothing.
    const bool keyed = document.value(QLatin1String(kWorkspaceFormatMember)).toString()
                           == QLatin1String(kWorkspaceFormatTag)
                       || document.contains(QLatin1String(kWorkspaceKeysMember));
    if (keyed) {
        const QJsonObject keys = document.value(QLatin1String(kWorkspaceKeysMember)).toObject();
        for (auto it = keys.constBegin(); it != keys.constEnd(); ++it)
            take(it.key(), decodeWorkspaceValue(it.value().toString()));
    } else {
        // Flat documents mix metadata with settings at the top level; members starting with an
        // underscore are passed over and not reported.
        for (auto it = document.constBegin(); it != document.constEnd(); ++it) {
            if (!it.key().startsWith(QLatin1Char('_')))
                take(it.key(), workspaceFlatValue(it.value()));
        }
    }
    // Counted before anything is stored, and equal to what applyWorkspaceImport returns for this
    // result.
    counts.written = int(incoming.size());
    return decoded;
}

int applyWorkspaceImport(SettingsBatch& settings, const WorkspaceImport& import)
{
    if (import.incoming.isEmpty())
        return 0;
    // Importable keys the file does not mention are removed as well, so the result is the file's
    // workspace and not a mix with the old one. The removal must come before the writes, or it
    // would delete the new values.
    for (const QString& key : settings.allKeys()) {
        if (isImportableWorkspaceKey(key) && !import.kept.contains(key))
            settings.remove(key);
    }
    for (const auto& [key, value] : import.incoming)
        settings.setValue(key, value);
    settings.sync();
    return int(import.incoming.size());
}

int importWorkspaceJson(SettingsBatch& settings, const QJsonObject& document, WorkspaceImportReport* report)
{
    return applyWorkspaceImport(settings, decodeWorkspaceImport(document, report));
}

} // namespace veltrane
