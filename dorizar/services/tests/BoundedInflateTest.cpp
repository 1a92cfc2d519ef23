#include "services/BoundedInflate.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// The zlib stream of qCompress, without its length header.
QByteArray zlibStream(const QByteArray& bytes)
{
    return qCompress(bytes).mid(4);
}

TEST(BoundedInflateTest, StopsAtTheLimitCountingWhatComesOut)
{
    constexpr qsizetype kLimit = 100000;
    const QByteArray atLimit(kLimit, 'a');
    const QByteArray pastLimit(kLimit + 1, 'a');
    const QByteArray whole = zlibStream(QByteArray(50000, 'b') + "end");
    QByteArray corrupted = zlibStream("some text that compresses to a few bytes, repeated repeated repeated");
    corrupted[corrupted.size() / 2] = char(corrupted[corrupted.size() / 2] ^ 0x5a);
    struct Case {
        const char* name;
        QByteArray input;
        InflateOutcome outcome;
        QByteArray inflated;
    };
    const Case cases[] = {
        {"small", zlibStream("<dock/>"), InflateOutcome::Inflated, "<dock/>"},
        {"exactly the limit", zlibStream(atLimit), InflateOutcome::Inflated, atLimit},
        {"one byte past the limit", zlibStream(pastLimit), InflateOutcome::OverLimit, {}},
        {"far past the limit", zlibStream(QByteArray(20 * kLimit, '\0')), InflateOutcome::OverLimit, {}},
        {"cut short", whole.left(whole.size() / 2), InflateOutcome::Damaged, {}},
        {"corrupted", corrupted, InflateOutcome::Damaged, {}},
        {"not compressed", "plain text", InflateOutcome::Damaged, {}},
        {"empty", {}, InflateOutcome::Damaged, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InflateOutcome outcome = InflateOutcome::Inflated;
        EXPECT_EQ(inflateBounded(c.input, kLimit, &outcome), c.inflated);
        EXPECT_EQ(outcome, c.outcome);
    }
}

// The raw deflate stream inside qCompress's zlib stream, as a zip entry holds it.
QByteArray rawStream(const QByteArray& bytes)
{
    return zlibStream(bytes).sliced(2).chopped(4);
}

TEST(BoundedInflateTest, ARawStreamStopsAtTheLimitLikeAWrappedOne)
{
    constexpr qsizetype kLimit = 100;
    const QByteArray whole = rawStream(QByteArray(5000, 'b'));
    struct Case {
        const char* name;
        QByteArray input;
        InflateOutcome outcome;
        QByteArray inflated;
    };
    const Case cases[] = {
        {"small", rawStream("<dock/>"), InflateOutcome::Inflated, "<dock/>"},
        {"exactly the limit", rawStream(QByteArray(kLimit, 'a')), InflateOutcome::Inflated, QByteArray(kLimit, 'a')},
        {"one byte past the limit", rawStream(QByteArray(kLimit + 1, 'a')), InflateOutcome::OverLimit, {}},
        {"64 MiB behind 100 bytes", rawStream(QByteArray(qsizetype(64) << 20, '\0')), InflateOutcome::OverLimit, {}},
        {"cut short", whole.left(whole.size() / 2), InflateOutcome::Damaged, {}},
        {"a wrapped stream is not raw", zlibStream(QByteArray(50, 'c')), InflateOutcome::Damaged, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InflateOutcome outcome = InflateOutcome::Inflated;
        EXPECT_EQ(inflateRawBounded(c.input, kLimit, &outcome), c.inflated);
        EXPECT_EQ(outcome, c.outcome);
    }
}

TEST(BoundedInflateTest, DefaultBoundIsSixteenMebibytes)
{
    InflateOutcome outcome = InflateOutcome::Inflated;
    const QByteArray bomb = zlibStream(QByteArray(kMaxInflatedBytes + 1, ' '));
    EXPECT_LT(bomb.size(), 100000) << "a small blob";
    EXPECT_TRUE(inflateBounded(bomb, kMaxInflatedBytes, &outcome).isEmpty());
    EXPECT_EQ(outcome, InflateOutcome::OverLimit);
    EXPECT_EQ(inflateBounded(zlibStream(QByteArray(kMaxInflatedBytes, ' '))).size(), kMaxInflatedBytes);
}

} // namespace
} // namespace veltrane
