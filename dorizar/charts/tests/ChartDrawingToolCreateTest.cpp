/*
 * Checks how create() passes a made drawing to the owner and reports whether the tool is spent.
 * setStore() takes two callbacks: one says whether somebody can store, the other receives the
 * drawing and may refuse it by calling noteNotStored() before it returns.
 */
#include "charts/ChartCanvasV3.h"
#include "charts/ChartDrawingTool.h"

#include <gtest/gtest.h>

#include <QList>

#include <vector>

namespace veltrane {
namespace {

using CreateToolUnderTest = ChartDrawingTool<ChartCanvasV3::DrawTool>;

// Has an id already, so that the tests can see create() reset it to 0.
LevelObject createToolStoredTrend()
{
    LevelObject obj;
    obj.id = 17;
    obj.kind = LevelObject::kTrend;
    obj.price1 = 100;
    obj.price2 = 110;
    return obj;
}

TEST(ChartDrawingToolCreate, AMadeDrawingIsAskedForStampedAndSpendsTheToolOnlyWhenTheOwnerTookIt)
{
    struct Case {
        const char* name;
        bool listening;
        bool refuses;
        bool spent;
        int asked;
    };
    // With nobody listening the drawing is not even handed over, so `asked` stays 0.
    const std::vector<Case> cases = {
        {"the owner takes it", true, false, true, 1},
        {"the owner refuses it", true, true, false, 1},
        {"nobody can store it", false, false, false, 0},
    };
    for (const Case& c : cases) {
        CreateToolUnderTest tool;
        QList<LevelObject> asked;
        tool.setStore([&] { return c.listening; },
                      [&](const LevelObject& made) {
                          asked.append(made);
                          // The refusal must come during the request, since create() reads it once
                          // this callback returns.
                          if (c.refuses)
                              tool.noteNotStored();
                      });
        EXPECT_EQ(tool.create(createToolStoredTrend(), QStringLiteral("NQZ5")), c.spent) << c.name;
        ASSERT_EQ(asked.size(), c.asked) << c.name;
        for (const LevelObject& made : asked) {
            EXPECT_EQ(made.id, 0) << c.name;
            EXPECT_EQ(made.symbol, QStringLiteral("NQZ5")) << c.name;
            EXPECT_DOUBLE_EQ(made.price2, 110) << c.name;
        }
    }
}

TEST(ChartDrawingToolCreate, WithoutAStoreNothingIsMadeAndALaterRefusalCountsOnlyForItsOwnRequest)
{
    CreateToolUnderTest tool;
    EXPECT_FALSE(tool.create(createToolStoredTrend(), QStringLiteral("NQZ5")));
    int asked = 0;
    bool refuse = true;
    tool.setStore([] { return true; }, [&](const LevelObject&) {
        ++asked;
        // Yields true once and false from then on: the first request is refused and the second
        // taken.
        if (std::exchange(refuse, false))
            tool.noteNotStored();
    });
    EXPECT_FALSE(tool.create(createToolStoredTrend(), QStringLiteral("NQZ5")));
    EXPECT_TRUE(tool.create(createToolStoredTrend(), QStringLiteral("NQZ5")));
    EXPECT_EQ(asked, 2);
}

} // namespace
} // namespace veltrane
