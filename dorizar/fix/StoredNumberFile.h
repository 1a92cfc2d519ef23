#pragma once

// One number the terminal must never lose or reuse, in a small file of its own: the
// FIX session's sequence numbers and the order-number counter. The file holds the
// number in decimal and a line feed, written whole (temp file, fsync, rename). A
// marker beside it, written once right after the first store, tells a store that was
// lost from one that was never written.

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>

namespace veltrane {

enum class StoredNumberStatus : uint8_t {
    Read,    // a well-formed number
    Fresh,   // no file, and nothing was ever stored here
    Missing, // no file, although a number was stored here before
    Damaged, // unreadable, truncated or not one number
};

struct StoredNumber {
    StoredNumberStatus status = StoredNumberStatus::Fresh;
    uint64_t value = 0;
};

// Blanks around the digits are allowed; the line feed ("\n" or "\r\n") must end the
// content, so a store cut short is never taken for a smaller number. 0 is no number.
std::optional<uint64_t> parseStoredNumber(QByteArrayView content);

StoredNumber readStoredNumber(const QString& path);

// The marker beside a store: "broker_seq.dat" has "broker_seq.started".
QString storedNumberMarker(const QString& path);

// Writes the number, then the marker when it is not there yet. False with the reason
// in `error` when either did not reach the disk; the old number then stays.
bool writeStoredNumber(const QString& path, uint64_t value, QString* error);

// The same two files put in place whole (temp file, rename) without waiting for the disk:
// a process killed after it returns leaves the new number; `syncStoredNumber` then makes
// the store, its marker and their folder entries reach the disk.
bool putStoredNumber(const QString& path, uint64_t value, QString* error);
bool syncStoredNumber(const QString& path, QString* error);

// Removes what a process killed mid-write left beside the store and its marker: the
// temporary files ("broker_seq.dat.AbC123") whose rename never came. Only for a store's
// opening, before its first write of the run; returns how many it removed.
int sweepStoredNumberLeftovers(const QString& path);

} // namespace veltrane
