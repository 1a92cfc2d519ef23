// A mode's grab of a ladder right after its first resize gets the book, not the background
// a ladder paints while its surface images are still on their pool.
#include "selftest/LadderSurfaceWait.h"

#include "dom/DomPalette.h"
#include "dom/DomV2Window.h"
#include "selftest/HarnessFixtures.h"

#include "SelftestTestApp.h"

#include <QImage>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(LadderSurfaceWaitTest, AGrabRightAfterTheFirstResizeShowsTheBook)
{
    testing_support::selftestTestApp();
    DomV2Window ladder;
    ladder.setSymbol(QStringLiteral("ES"));
    ladder.resize(660, 920);
    ladder.ingestDepthSnapshot(QStringLiteral("ES"),
                               linearDepthBookFixture(4511.5, 0.25, 4511.75, QStringLiteral("ES")), false);

    const QImage shot = grabLadderBook(ladder).toImage();
    EXPECT_FALSE(ladder.parts().surface.images.pending());
    EXPECT_EQ(ladder.parts().frames.paints, 1u) << "one frame, of the book";
    // The background alone is one colour over the whole ladder.
    int other = 0;
    for (int y = 0; y < shot.height(); y += 8) {
        for (int x = 0; x < shot.width(); x += 8)
            other += shot.pixel(x, y) != DomPalette::frameBg;
    }
    EXPECT_GT(other, 100) << "the picture is the ladder's background";
    EXPECT_TRUE(waitForLadderSurface(ladder)) << "nothing on its way returns at once";
}

} // namespace
} // namespace veltrane
