#pragma once

// FIX 4.4 tag=value frames as the terminal writes and reads them. Stateless free
// functions on byte strings; none of them fails: bad input gives a defined result.

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QVarLengthArray>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <utility>

namespace veltrane {

inline constexpr char kFixSoh = '\x01';

// The fields of one message by tag, one value per tag (a repeated tag keeps its
// last value). Values parsed out of a frame share that frame's bytes. Tags below
// kDirectTags (every tag the terminal reads but a few) are found through a table by
// tag; the rest, a handful at most, by a sorted list.
class FixFields {
public:
    FixFields() = default;
    FixFields(std::initializer_list<std::pair<int, QByteArrayView>> fields);

    // Empty when the tag is absent.
    QByteArray value(int tag) const { return view(tag).toByteArray(); }
    QByteArrayView view(int tag) const;
    bool contains(int tag) const { return find(tag) != nullptr; }
    qsizetype size() const { return entries_.size() + farEntries_.size(); }
    bool isEmpty() const { return size() == 0; }

    void set(int tag, QByteArrayView value);

private:
    friend FixFields parseFixFields(const QByteArray& frame);
    // A parse's fields, to share the frame's bytes.
    explicit FixFields(const QByteArray& frame) : bytes_(frame) {}

    static constexpr int kDirectTags = 256;

    struct Entry {
        int tag;
        qsizetype offset; // into bytes_
        qsizetype length;
    };

    static bool isDirect(int tag) { return tag >= 0 && tag < kDirectTags; }
    const Entry* find(int tag) const;
    // Adds the field, or replaces the value of a tag already held.
    void put(int tag, qsizetype offset, qsizetype length);
    void putFar(const Entry& entry);
    // Sorts the fields of the other tags as a parse appended them, keeping the last of each.
    void sortFarEntries();

    QByteArray bytes_;
    // Fields of direct tags, in the order first seen; directIndex_ holds the place of each
    // tag directHeld_ marks, and only those are read: a parse clears 32 bytes, not a table.
    // At most kDirectTags of them, so a place always fits.
    QVarLengthArray<Entry, 32> entries_;
    static_assert(kDirectTags % 64 == 0 && kDirectTags <= 256);
    std::array<uint64_t, kDirectTags / 64> directHeld_{};
    std::array<uint8_t, kDirectTags> directIndex_;
    // Fields of the other tags, sorted by tag.
    QVarLengthArray<Entry, 4> farEntries_;
};

// The input of buildFixFrame: tags and values in the order they are written.
using FixFieldList = QList<std::pair<int32_t, QByteArray>>;

// True when the value holds a byte below 0x20, which no frame may carry.
bool holdsFixControlByte(QByteArrayView value);

// The bytes as the log formatter takes them; nothing is copied.
inline std::string_view stdView(QByteArrayView bytes)
{
    return {bytes.data(), static_cast<std::size_t>(bytes.size())};
}

// "8=FIX.4.4", BodyLength, "35=" msgType, the fields in order, CheckSum. Empty, with a
// WARN naming the tag, when a value (or the MsgType) holds a byte below 0x20: such a
// byte could end the field early and smuggle further tags into the frame.
QByteArray buildFixFrame(QByteArrayView msgType, const FixFieldList& fields);

// The frame with MsgSeqNum (34) set to seqNum and BodyLength and CheckSum recomputed.
// A frame without 34 comes back unchanged; one without BodyLength or CheckSum keeps
// its old ones.
QByteArray restampMsgSeqNum(const QByteArray& frame, uint64_t seqNum);

// Every tag=value pair of the frame; nothing is checked. A pair whose tag is not a
// number is skipped.
FixFields parseFixFields(const QByteArray& frame);

// 0 when the field is absent or not an unsigned decimal (blanks around it allowed).
uint64_t fixFieldUInt64(const FixFields& fields, int tag);

// True, with *out set, only for a present, non-empty, finite decimal number.
bool fixFieldDouble(const FixFields& fields, int tag, double* out);

// Now in UTC as "yyyyMMdd-HH:mm:ss.zzz".
QByteArray fixSendingTime();

// A readable frame with "|" for SOH turned into wire form.
QByteArray pipeToSoh(QByteArrayView readable);

} // namespace veltrane
