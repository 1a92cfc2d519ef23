#include "journal/JournalTagLookup.h"

#include "JournalStoreFixture.h"

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class JournalTagLookupTest : public testing_support::JournalStoreFixture {};

TEST_F(JournalTagLookupTest, FindsATagByItsExactName)
{
    const int32_t created = store->createTag(QStringLiteral("Opening Drive"), 0, 2, 0);
    ASSERT_GT(created, 0);
    EXPECT_EQ(tagIdByName(*store, QStringLiteral("Opening Drive")), created);
    EXPECT_GT(tagIdByName(*store, QStringLiteral("Late Exit")), 0) << "the seeded taxonomy is found too";
}

TEST_F(JournalTagLookupTest, AnUnknownOrDifferentlyCasedNameHasNoTag)
{
    EXPECT_EQ(tagIdByName(*store, QStringLiteral("No Such Tag")), -1);
    EXPECT_EQ(tagIdByName(*store, QStringLiteral("late exit")), -1);
    EXPECT_EQ(tagIdByName(*store, QString()), -1);
}

} // namespace
} // namespace veltrane
