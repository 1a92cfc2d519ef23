/*
 * Checks that inflating stops at a limit on the output, for zlib streams and for the raw deflate
 * streams inside them. Two helpers cut both forms out of what qCompress makes, and tables of
 * inputs compare the bytes and the reported outcome.
 */
#include "services/BoundedInflate.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The zlib stream of qCompress, without its length header.
QByteArray zlibStream(const QByteArray& bytes)
{
    // qCompress puts a four-byte uncompressed length in front of the zlib data.
    return qCompress(bytes).mid(4);
}

// The raw deflate stream inside it, as a zip entry holds it.
QByteArray rawStream(const QByteArray& bytes)
{
    // Takes off the two-byte zlib header and the four-byte Adler-32 checksum at the end.
    return zlibStream(bytes).sliced(2).chopped(4);
}

TEST(BoundedInflateTest, StopsAtTheLimitCountingWhatComesOut)
{
    constexpr qsizetype kLimit = 100000;
    const QByteArray atLimit(kLimit, 'a');
    const QByteArray pastLimit(kLimit + 1, 'a');
    const QByteArray whole = zlibStream(QByteArray(50000, 'b') + "end");
    QByteArray corrupted = zlibStream("some text that compresses to a few bytes, repeated repeated repeated");
    // XOR with a non-zero value is sure to change the byte, whatever it was.
    corrupted[corrupted.size() / 2] = char(corrupted[corrupted.size() / 2] ^ 0x5a);
    struct Case {
        const char* name;
        QByteArray input;
        InflateOutcome outcome;
        QByteArray inflated;
        bool raw = false;
    };
    const QByteArray wholeRaw = rawStream(QByteArray(50000, 'b'));
    // The limit itself is allowed: 100000 bytes inflate, 100001 do not. Every failure returns no
    // bytes, not the part inflated so far.
    const Case cases[] = {
        {"small", zlibStream("<dock/>"), InflateOutcome::Inflated, "<dock/>"},
        {"exactly the limit", zlibStream(atLimit), InflateOutcome::Inflated, atLimit},
        {"one byte past the limit", zlibStream(pastLimit), InflateOutcome::OverLimit, {}},
        {"far past the limit", zlibStream(QByteArray(20 * kLimit, '\0')), InflateOutcome::OverLimit, {}},
        {"cut short", whole.left(whole.size() / 2), InflateOutcome::Damaged, {}},
        {"corrupted", corrupted, InflateOutcome::Damaged, {}},
        {"not compressed", "plain text", InflateOutcome::Damaged, {}},
        {"empty", {}, InflateOutcome::Damaged, {}},
        {"raw, small", rawStream("<dock/>"), InflateOutcome::Inflated, "<dock/>", true},
        {"raw, exactly the limit", rawStream(atLimit), InflateOutcome::Inflated, atLimit, true},
        {"raw, one byte past the limit", rawStream(pastLimit), InflateOutcome::OverLimit, {}, true},
        {"raw, 64 MiB", rawStream(QByteArray(qsizetype(64) << 20, '\0')), InflateOutcome::OverLimit, {}, true},
        {"raw, cut short", wholeRaw.left(wholeRaw.size() / 2), InflateOutcome::Damaged, {}, true},
        {"raw, given a wrapped stream", zlibStream(QByteArray(50, 'c')), InflateOutcome::Damaged, {}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as Inflated, so a failing case passes only if the call really sets the outcome.
        InflateOutcome outcome = InflateOutcome::Inflated;
        const QByteArray inflated =
            c.raw ? inflateRawBounded(c.input, kLimit, &outcome) : inflateBounded(c.input, kLimit, &outcome);
        EXPECT_EQ(inflated, c.inflated);
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST(BoundedInflateTest, DefaultBoundIsSixteenMebibytes)
{
    InflateOutcome outcome = InflateOutcome::Inflated;
    const QByteArray bomb = zlibStream(QByteArray(kMaxInflatedBytes + 1, ' '));
    // Shows that the size of the input says nothing about the output: under 100000 bytes unpack to
    // more than 16 MiB.
    EXPECT_LT(bomb.size(), 100000) << "a small blob";
    EXPECT_TRUE(inflateBounded(bomb, kMaxInflatedBytes, &outcome).isEmpty());
    EXPECT_EQ(outcome, InflateOutcome::OverLimit);
    // Called without a limit, so this covers the default argument at its exact edge.
    EXPECT_EQ(inflateBounded(zlibStream(QByteArray(kMaxInflatedBytes, ' '))).size(), kMaxInflatedBytes);
}

} // namespace
} // namespace veltrane
