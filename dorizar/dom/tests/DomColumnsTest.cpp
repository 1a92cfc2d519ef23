// The ladder's column list on its own: the stored form read back, written out, and what
// the list and the column keys say.
#include "dom/DomColumns.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Comparing the written form checks order, keys and on flags in one go, and a failure prints the
// whole list.
QString domColumnsStoredOf(const QList<DomColumn>& columns)
{
    return DomColumns::serialize(columns);
}

TEST(DomColumnsTest, TheStoredFormKeepsEveryKnownColumnOnceInItsOrder)
{
    struct Case {
        const char* name;
        const char* stored;
        const char* read;
    };
    // Stored columns come first with their stored flags, and the missing ones follow in default
    // order with their default flags. In the last case gexLevels appears twice and the first one,
    // 0, counts. The piece without a key, the one without a colon and the unknown key are dropped.
    const Case cases[] = {
        {"nothing stored is the default order",
         "", "depthProfile:1|gexLevels:1|volumeBuckets:0|tapeStrip:0|reconTape:0|cumDepth:0"},
        {"the stored order, the rest after it",
         "cumDepth:1|tapeStrip:1", "cumDepth:1|tapeStrip:1|depthProfile:1|gexLevels:1|volumeBuckets:0|reconTape:0"},
        {"unknown, repeated and keyless pieces go",
         "bogus:1|gexLevels:0|gexLevels:1|:1|nocolon",
         "gexLevels:0|depthProfile:1|volumeBuckets:0|tapeStrip:0|reconTape:0|cumDepth:0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(domColumnsStoredOf(DomColumns::load(QString::fromLatin1(c.stored))), QString::fromLatin1(c.read))
            << c.name;
}

TEST(DomColumnsTest, AListSaysWhatIsShownAndWhere)
{
    // Only two columns are stored. A column that is off still has its place, so gexLevels is found
    // at index 1.
    const QList<DomColumn> columns = DomColumns::load(QStringLiteral("cumDepth:1|gexLevels:0"));
    EXPECT_TRUE(DomColumns::isOn(columns, DomColumns::kCumDepth));
    EXPECT_FALSE(DomColumns::isOn(columns, DomColumns::kGexLevels));
    // An unknown key counts as off, and a search for it gives the missing constant.
    EXPECT_FALSE(DomColumns::isOn(columns, QStringLiteral("bogus")));
    EXPECT_EQ(DomColumns::indexOf(columns, DomColumns::kGexLevels), 1);
    EXPECT_EQ(DomColumns::indexOf(columns, QStringLiteral("bogus")), kDomColumnPositionMissing);
}

TEST(DomColumnsTest, TheColumnKeysToggleTheirColumnAlone)
{
    struct Case {
        int key;
        QString column;
    };
    // F belongs to no column and gives an empty string, which skips the toggle check below.
    const Case cases[] = {{Qt::Key_D, DomColumns::kDepthProfile},
                          {Qt::Key_G, DomColumns::kGexLevels},
                          {Qt::Key_T, DomColumns::kTapeStrip},
                          {Qt::Key_V, DomColumns::kVolumeBuckets},
                          {Qt::Key_F, QString()}};
    const QList<DomColumn> columns = DomColumns::defaults();
    for (const Case& c : cases) {
        EXPECT_EQ(DomColumns::forKey(c.key), c.column) << c.key;
        if (c.column.isEmpty())
            continue;
        // Toggling returns a new list and leaves the defaults untouched, so each pass starts from
        // the same state. The loop then checks that only the key's own column has flipped.
        const QList<DomColumn> toggled = DomColumns::toggled(columns, c.column);
        for (int i = 0; i < columns.size(); ++i)
            EXPECT_EQ(toggled[i].on, columns[i].key == c.column ? !columns[i].on : columns[i].on)
                << c.key << " " << columns[i].key.toStdString();
    }
}

} // namespace
} // namespace veltrane
