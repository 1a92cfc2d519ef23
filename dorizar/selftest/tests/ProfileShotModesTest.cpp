/*
 * Checks two helpers of the profile screenshots directly, without a window: one derives the path
 * of a further picture, the other counts the pixels that changed between two pictures.
 */
#include "selftest/ProfileShotModes.h"

#include <QColor>
#include <QImage>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ProfileShotModesTest, DerivedPicturesGoBeforeAPngEndingElseAfterThePath)
{
    // The suffix goes before a .png ending in any letter case, and that ending is kept. Without
    // one, bare is appended whole: /out/fp.jpg with _loading.png becomes /out/fp.jpg_loading.png.
    struct Case {
        const char* path;
        const char* suffix;
        const char* bare;
        const char* derived;
    };
    const Case cases[] = {
        {"/out/tpo.png", "_hover", "_hover", "/out/tpo_hover.png"},
        {"/out/TPO.PNG", "_loading", "_loading.png", "/out/TPO_loading.PNG"},
        {"/out/fp.Png", "_after", "_after.png", "/out/fp_after.Png"},
        {"/out/fp", "_hover", "_hover", "/out/fp_hover"},
        {"/out/fp", "_after", "_after.png", "/out/fp_after.png"},
        {"/out/fp.jpg", "_loading", "_loading.png", "/out/fp.jpg_loading.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(profileShotPath(QString::fromLatin1(c.path), QString::fromLatin1(c.suffix), QString::fromLatin1(c.bare)),
                  QString::fromLatin1(c.derived))
            << c.path << " " << c.suffix;
    }
}

TEST(ProfileShotModesTest, ChangedPixelsCountsDifferingPixelsOfSameSizedPicturesOnly)
{
    QImage before(8, 4, QImage::Format_ARGB32);
    before.fill(QColor(10, 10, 12));
    QImage after = before;
    // The two changes sit in opposite corners, one large and one a single step of blue, so
    // skipping an edge or tolerating small differences would miss the count of 2.
    after.setPixel(0, 0, qRgb(200, 10, 12));
    after.setPixel(7, 3, qRgb(10, 10, 13));
    EXPECT_EQ(changedPixels(before, after), 2);
    EXPECT_EQ(changedPixels(before, before), 0);
    EXPECT_EQ(changedPixels(before, after.copy(0, 0, 8, 3)), 0) << "different sizes are not compared";
    EXPECT_EQ(changedPixels(QImage(), QImage()), 0);
}

} // namespace
} // namespace veltrane
