#include "fix/FixWire.h"

#include "services/Logger.h"

#include <QDateTime>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cstring>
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

// The digits from `from` up to the '=' that ends them, read as a tag of at most INT_MAX
// (leading zeros allowed): the '=''s index, else -1 (no digits, another byte first, too large).
qsizetype readTag(const char* data, qsizetype size, qsizetype from, int* tag)
{
    // Up to three digits, as nearly every tag has, without the loop below: its exit branch
    // mispredicts whenever the length changes from one field to the next.
    if (size - from >= 4) {
        const auto digitAt = [data, from](qsizetype k) {
            return static_cast<unsigned>(static_cast<unsigned char>(data[from + k])) - unsigned('0');
        };
        const unsigned d0 = digitAt(0);
        const unsigned d1 = digitAt(1);
        const unsigned d2 = digitAt(2);
        if (d0 <= 9 && data[from + 1] == '=') {
            *tag = static_cast<int>(d0);
            return from + 1;
        }
        if (d0 <= 9 && d1 <= 9 && data[from + 2] == '=') {
            *tag = static_cast<int>(d0 * 10 + d1);
            return from + 2;
        }
        if (d0 <= 9 && d1 <= 9 && d2 <= 9 && data[from + 3] == '=') {
            *tag = static_cast<int>(d0 * 100 + d1 * 10 + d2);
            return from + 3;
        }
    }
    uint64_t value = 0;
    qsizetype i = from;
    for (; i < size; ++i) {
        const unsigned digit = static_cast<unsigned char>(data[i]) - unsigned('0');
        if (digit > 9)
            break;
        value = value * 10 + digit;
        if (value > static_cast<uint64_t>(std::numeric_limits<int>::max()))
            return -1;
    }
    if (i == from || i == size || data[i] != '=')
        return -1;
    *tag = static_cast<int>(value);
    return i;
}

// The first SOH at or after `from`, else `size`. Eight bytes a step: a byte equal to SOH
// becomes zero after the xor, and the lowest zero byte is the first SOH.
qsizetype indexOfSoh(const char* data, qsizetype size, qsizetype from)
{
    static_assert(std::endian::native == std::endian::little, "the lowest zero byte comes first in memory");
    constexpr uint64_t kOnes = 0x0101010101010101ULL;
    constexpr uint64_t kHighs = 0x8080808080808080ULL;
    qsizetype i = from;
    for (; i + 8 <= size; i += 8) {
        uint64_t word = 0;
        std::memcpy(&word, data + i, sizeof word);
        const uint64_t x = word ^ (kOnes * static_cast<unsigned char>(kFixSoh));
        const uint64_t zeros = (x - kOnes) & ~x & kHighs;
        if (zeros != 0)
            return i + std::countr_zero(zeros) / 8;
    }
    for (; i < size; ++i) {
        if (data[i] == kFixSoh)
            return i;
    }
    return size;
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
    if (isDirect(tag)) {
        const auto index = static_cast<std::size_t>(tag);
        return (directHeld_[index / 64] >> (index % 64)) & 1 ? &entries_[directIndex_[index]] : nullptr;
    }
    const auto it = std::lower_bound(farEntries_.begin(), farEntries_.end(), tag,
                                     [](const Entry& entry, int wanted) { return entry.tag < wanted; });
    return it != farEntries_.end() && it->tag == tag ? &*it : nullptr;
}

QByteArrayView FixFields::view(int tag) const
{
    const Entry* entry = find(tag);
    return entry ? QByteArrayView(bytes_.constData() + entry->offset, entry->length) : QByteArrayView();
}

// Inlined into the parse's loop: a call per field cost a fifth of the parse.
[[gnu::always_inline]] inline void FixFields::put(int tag, qsizetype offset, qsizetype length)
{
    if (!isDirect(tag)) {
        putFar({tag, offset, length});
        return;
    }
    const auto index = static_cast<std::size_t>(tag);
    uint64_t& held = directHeld_[index / 64];
    const uint64_t bit = uint64_t{1} << (index % 64);
    if (held & bit) {
        entries_[directIndex_[index]] = {tag, offset, length};
        return;
    }
    held |= bit;
    directIndex_[index] = static_cast<uint8_t>(entries_.size());
    entries_.append({tag, offset, length});
}

void FixFields::putFar(const Entry& entry)
{
    const auto it = std::lower_bound(farEntries_.begin(), farEntries_.end(), entry.tag,
                                     [](const Entry& existing, int wanted) { return existing.tag < wanted; });
    if (it != farEntries_.end() && it->tag == entry.tag)
        *it = entry;
    else
        farEntries_.insert(it, entry);
}

void FixFields::sortFarEntries()
{
    // Offsets rise with each occurrence, so the last of a repeated tag sorts last and stays.
    std::sort(farEntries_.begin(), farEntries_.end(), [](const Entry& a, const Entry& b) {
        return a.tag != b.tag ? a.tag < b.tag : a.offset < b.offset;
    });
    qsizetype kept = 0;
    for (const Entry& entry : farEntries_) {
        if (kept > 0 && farEntries_[kept - 1].tag == entry.tag)
            farEntries_[kept - 1] = entry;
        else
            farEntries_[kept++] = entry;
    }
    farEntries_.resize(kept);
}

void FixFields::set(int tag, QByteArrayView value)
{
    put(tag, bytes_.size(), value.size());
    bytes_.append(value);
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
    FixFields fields(frame);
    const char* const data = frame.constData();
    const qsizetype size = frame.size();
    qsizetype position = 0;
    while (position < size) {
        int tag = 0;
        qsizetype equals = readTag(data, size, position, &tag);
        if (equals < 0) {
            // Not a plain tag: the text up to the next '=' (across SOHs) is skipped with its value.
            equals = indexOfByte(data, size, position, '=');
            if (equals < 0)
                break;
            tag = -1;
        }
        const qsizetype valueEnd = indexOfSoh(data, size, equals + 1);
        if (FixFields::isDirect(tag))
            fields.put(tag, equals + 1, valueEnd - equals - 1);
        else if (tag >= 0)
            fields.farEntries_.append({tag, equals + 1, valueEnd - equals - 1});
        position = valueEnd + 1;
    }
    fields.sortFarEntries();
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
