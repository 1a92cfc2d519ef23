#include "fix/FixWire.h"

#include "services/Logger.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <numeric>
#include <optional>
#include <string_view>

namespace veltrane {

namespace {

constexpr QByteArrayView kBeginString = "8=FIX.4.4\x01";
constexpr std::string_view kSohMsgSeqNum = "\x01" "34=";
constexpr std::string_view kSohBodyLength = "\x01" "9=";
constexpr std::string_view kSohCheckSum = "\x01" "10=";
constexpr int kMsgTypeTag = 35;

// The tag only: a value may be a password or another secret.
constexpr auto kControlByteRefused =
    "fix_session: refusing to frame a message: tag {} holds a control byte";

// The tag of the first field that may not go on the wire.
std::optional<int> firstRefusedTag(QByteArrayView msgType, const FixFieldList& fields)
{
    if (holdsFixControlByte(msgType))
        return kMsgTypeTag;
    const auto refused = std::find_if(fields.begin(), fields.end(),
                                      [](const auto& field) { return holdsFixControlByte(field.second); });
    if (refused == fields.end())
        return std::nullopt;
    return refused->first;
}

void appendField(QByteArray& out, int32_t tag, QByteArrayView value)
{
    out.append(QByteArray::number(tag)).append('=').append(value).append(kFixSoh);
}

// "10=" with the byte sum of everything before it, modulo 256, in three digits.
void appendCheckSum(QByteArray& frame)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(frame.constData());
    const unsigned sum = std::accumulate(bytes, bytes + frame.size(), 0u) % 256;
    const char field[] = {'1', '0', '=', static_cast<char>('0' + sum / 100),
                          static_cast<char>('0' + sum / 10 % 10), static_cast<char>('0' + sum % 10), kFixSoh};
    frame.append(field, sizeof field);
}

QByteArrayView decimal(uint64_t value, std::array<char, 24>& buffer)
{
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return {buffer.data(), result.ptr - buffer.data()};
}

// Whole text as plain digits that fit a tag.
// Decimal digits only, at most INT_MAX; leading zeros are allowed.
bool parseTag(QByteArrayView text, int* tag)
{
    if (text.isEmpty())
        return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
        if (value > static_cast<uint64_t>(std::numeric_limits<int>::max()))
            return false;
    }
    *tag = static_cast<int>(value);
    return true;
}

// The first `wanted` at or after `from`, else -1. Tags and most values are a few bytes:
// a plain loop beats a library call per field.
qsizetype indexOfByte(const char* data, qsizetype size, qsizetype from, char wanted)
{
    for (qsizetype i = from; i < size; ++i) {
        if (data[i] == wanted)
            return i;
    }
    return -1;
}

QByteArrayView trimmedBlanks(QByteArrayView text)
{
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.isEmpty() && isBlank(text.front()))
        text = text.sliced(1);
    while (!text.isEmpty() && isBlank(text.back()))
        text.chop(1);
    return text;
}

} // namespace

bool holdsFixControlByte(QByteArrayView value)
{
    return std::any_of(value.begin(), value.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

FixFields::FixFields(std::initializer_list<std::pair<int, QByteArrayView>> fields)
{
    for (const auto& [tag, value] : fields)
        set(tag, value);
}

const FixFields::Entry* FixFields::find(int tag) const
{
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                                     [](const Entry& entry, int wanted) { return entry.tag < wanted; });
    return it != entries_.end() && it->tag == tag ? &*it : nullptr;
}

QByteArrayView FixFields::view(int tag) const
{
    const Entry* entry = find(tag);
    return entry ? QByteArrayView(bytes_.constData() + entry->offset, entry->length) : QByteArrayView();
}

void FixFields::set(int tag, QByteArrayView value)
{
    const Entry entry{tag, bytes_.size(), value.size()};
    bytes_.append(value);
    const auto it = std::lower_bound(entries_.begin(), entries_.end(), tag,
                                     [](const Entry& existing, int wanted) { return existing.tag < wanted; });
    if (it != entries_.end() && it->tag == tag)
        *it = entry;
    else
        entries_.insert(it, entry);
}

QByteArray buildFixFrame(QByteArrayView msgType, const FixFieldList& fields)
{
    if (const std::optional<int> refusedTag = firstRefusedTag(msgType, fields)) {
        logFormat(LogLevel::Warn, kControlByteRefused, *refusedTag);
        return {};
    }
    QByteArray body;
    body.reserve(64 + fields.size() * 24);
    appendField(body, kMsgTypeTag, msgType);
    for (const auto& [tag, value] : fields)
        appendField(body, tag, value);

    QByteArray frame;
    frame.reserve(kBeginString.size() + 16 + body.size() + 7);
    frame.append(kBeginString);
    appendField(frame, 9, QByteArray::number(body.size()));
    frame.append(body);
    appendCheckSum(frame);
    return frame;
}

QByteArray restampMsgSeqNum(const QByteArray& frame, uint64_t seqNum)
{
    const std::string_view original(frame.constData(), static_cast<std::size_t>(frame.size()));
    const std::size_t seqField = original.find(kSohMsgSeqNum);
    if (seqField == std::string_view::npos)
        return frame;
    const std::size_t seqStart = seqField + kSohMsgSeqNum.size();
    const std::size_t seqEnd = original.find(kFixSoh, seqStart);
    if (seqEnd == std::string_view::npos)
        return frame;

    std::array<char, 24> digits;
    // Room for longer numbers and a new CheckSum, so the edits below never reallocate.
    QByteArray stamped;
    stamped.reserve(frame.size() + 2 * static_cast<qsizetype>(digits.size()));
    stamped.append(original.substr(0, seqStart)).append(decimal(seqNum, digits)).append(original.substr(seqEnd));

    const std::string_view edited(stamped.constData(), static_cast<std::size_t>(stamped.size()));
    const std::size_t lengthField = edited.find(kSohBodyLength);
    const std::size_t lengthStart = lengthField + kSohBodyLength.size();
    const std::size_t lengthEnd = lengthField == std::string_view::npos ? lengthField : edited.find(kFixSoh, lengthStart);
    const std::size_t checkSumField = edited.find(kSohCheckSum);
    if (lengthEnd == std::string_view::npos || checkSumField == std::string_view::npos || checkSumField < lengthEnd)
        return stamped;

    // The body runs from after BodyLength's SOH up to and including the SOH before "10=".
    const std::size_t bodyLength = checkSumField - lengthEnd;
    const QByteArrayView lengthDigits = decimal(bodyLength, digits);
    stamped.replace(static_cast<qsizetype>(lengthStart), static_cast<qsizetype>(lengthEnd - lengthStart),
                    lengthDigits);
    stamped.truncate(static_cast<qsizetype>(lengthStart) + lengthDigits.size() + static_cast<qsizetype>(bodyLength) + 1);
    appendCheckSum(stamped);
    return stamped;
}

FixFields parseFixFields(const QByteArray& frame)
{
    FixFields fields;
    fields.bytes_ = frame;
    auto& entries = fields.entries_;
    const QByteArrayView bytes(frame);
    const char* const data = bytes.data();
    qsizetype position = 0;
    while (position < bytes.size()) {
        const qsizetype equals = indexOfByte(data, bytes.size(), position, '=');
        if (equals < 0)
            break;
        qsizetype valueEnd = indexOfByte(data, bytes.size(), equals + 1, kFixSoh);
        if (valueEnd < 0)
            valueEnd = bytes.size();
        int tag = 0;
        if (parseTag(bytes.sliced(position, equals - position), &tag))
            entries.append({tag, equals + 1, valueEnd - equals - 1});
        position = valueEnd + 1;
    }
    // Offsets rise with each occurrence, so the last of a repeated tag sorts last.
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
        return a.tag != b.tag ? a.tag < b.tag : a.offset < b.offset;
    });
    qsizetype kept = 0;
    for (const auto& entry : entries) {
        if (kept > 0 && entries[kept - 1].tag == entry.tag)
            entries[kept - 1] = entry;
        else
            entries[kept++] = entry;
    }
    entries.resize(kept);
    return fields;
}

uint64_t fixFieldUInt64(const FixFields& fields, int tag)
{
    const QByteArrayView text = trimmedBlanks(fields.view(tag));
    uint64_t value = 0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != text.data() + text.size())
        return 0;
    return value;
}

bool fixFieldDouble(const FixFields& fields, int tag, double* out)
{
    const QByteArrayView text = trimmedBlanks(fields.view(tag));
    double value = 0.0;
    const auto result = std::from_chars(text.data(), text.data() + text.size(), value);
    // NaN and infinities are unreadable like any other non-number.
    if (text.isEmpty() || result.ec != std::errc() || result.ptr != text.data() + text.size()
        || !std::isfinite(value))
        return false;
    if (out)
        *out = value;
    return true;
}

QByteArray fixSendingTime()
{
    return QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HH:mm:ss.zzz")).toUtf8();
}

QByteArray pipeToSoh(QByteArrayView readable)
{
    QByteArray wire = readable.toByteArray();
    wire.replace('|', kFixSoh);
    return wire;
}

} // namespace veltrane
