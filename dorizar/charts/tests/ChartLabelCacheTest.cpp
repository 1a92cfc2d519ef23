// The label cache asked for texts directly: one entry per variant and text, the widths
// the painters place by, and the bound it keeps.
#include "ChartOwnerFixture.h"

#include "charts/ChartLabelCache.h"
#include "ui/SkiaText.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ChartLabelCache, OneEntryPerVariantAndText)
{
    testing_support::chartTestApp();
    ChartLabelCache cache;
    const SkFont axis = ChartLabelCache::font(0);
    const SkFont small = ChartLabelCache::font(1);
    EXPECT_FLOAT_EQ(axis.size, 10.0f);
    EXPECT_FLOAT_EQ(small.size, 9.0f);
    EXPECT_FLOAT_EQ(ChartLabelCache::font(7).size, 10.0f) << "an unknown variant is the axis font";

    const ChartLabelBlob& first = cache.blob(axis, 0, QStringLiteral("5100.25"));
    // Copied out of the entry, so the width stays usable whatever later calls do to the cache.
    const float width = first.width;
    EXPECT_FLOAT_EQ(width, measureSkText(axis, "5100.25", 7)) << "plain text measured by its advances";
    EXPECT_EQ(&cache.blob(axis, 0, QStringLiteral("5100.25")), &first) << "the same text is the same entry";
    EXPECT_EQ(cache.size(), 1);
    // The font and the variant number are passed separately and have to belong together: font(1)
    // goes with variant 1.
    cache.blob(small, 1, QStringLiteral("5100.25"));
    EXPECT_EQ(cache.size(), 2) << "another variant is another entry";
    const ChartLabelBlob& empty = cache.blob(axis, 0, QString());
    EXPECT_TRUE(empty.blob.text().isEmpty());
    EXPECT_FLOAT_EQ(empty.width, 0.0f);
}

TEST(ChartLabelCache, TheCacheStartsAgainPastItsBound)
{
    testing_support::chartTestApp();
    ChartLabelCache cache;
    const SkFont axis = ChartLabelCache::font(0);
    // Runs up to and including kMaxEntries, so it adds one text more than the bound. The cache is
    // emptied only when a new text arrives while it is already over the bound, not when it reaches
    // it.
    for (int i = 0; i <= ChartLabelCache::kMaxEntries; ++i)
        cache.blob(axis, 0, QString::number(i));
    EXPECT_EQ(cache.size(), ChartLabelCache::kMaxEntries + 1);
    cache.blob(axis, 0, QStringLiteral("0"));
    EXPECT_EQ(cache.size(), ChartLabelCache::kMaxEntries + 1) << "a text held is no new entry";
    // This text empties the cache before it is added, so an entry reference from blob() must not
    // be kept across a call with a new text.
    cache.blob(axis, 0, QStringLiteral("new"));
    EXPECT_EQ(cache.size(), 1) << "one past the bound: only the new text";
}

TEST(ChartLabelCache, AnEmptyLabelDrawsNothing)
{
    testing_support::chartTestApp();
    ChartLabelCache cache;
    const SkFont axis = ChartLabelCache::font(0);
    QImage image(120, 30, QImage::Format_ARGB32_Premultiplied);
    // The second text proves the check itself: without "LIVE" leaving ink, a draw that never
    // paints would pass too.
    for (const QString& text : {QString(), QStringLiteral("LIVE")}) {
        image.fill(Qt::black);
        {
            // Scoped so that the painter has finished before the pixels are counted.
            QPainter painter(&image);
            ChartLabelCache::draw(painter, cache.blob(axis, 0, text), 4, 20, 0xFFFFFFFFu);
        }
        int inked = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                inked += image.pixel(x, y) != qRgb(0, 0, 0) ? 1 : 0;
        EXPECT_EQ(inked > 0, !text.isEmpty()) << text.toStdString();
    }
}

} // namespace
} // namespace veltrane
