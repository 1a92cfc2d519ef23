/*
 * Lays out widgets of a fixed 100 by 20 hint in a WrapRowLayout and compares their geometry and
 * the layout's size answers with numbers worked out by hand. The gaps are 14 across and 3 down.
 */
#include "ui/WrapRowLayout.h"

#include "StyleTestSupport.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

// The fixed hint keeps fonts and styles out of the expected positions.
class FixedHintWidget : public QWidget {
public:
    explicit FixedHintWidget(QSize hint) : hint_(hint) {}
    QSize sizeHint() const override { return hint_; }

private:
    QSize hint_;
};

struct WrapRowFixture {
    WrapRowFixture(int count, bool rightAlignLast)
    {
        layout = new WrapRowLayout(14, 3, &host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setRightAlignLast(rightAlignLast);
        for (int i = 0; i < count; ++i) {
            // The host owns the widgets, so the plain pointers in the vector stay valid as long as
            // the fixture does.
            auto* widget = new FixedHintWidget(QSize(100, 20));
            widget->setParent(&host);
            layout->addWidget(widget);
            widgets.push_back(widget);
        }
    }
    QWidget host;
    WrapRowLayout* layout = nullptr;
    std::vector<QWidget*> widgets;
};

TEST(WrapRowLayoutTest, ItemsWrapWhenTheRowIsFullAndTheLastCanSitAtTheRightEdge)
{
    // Qt needs an application object before the first QWidget is built, so this comes before the
    // fixture.
    test::styleTestApp();
    struct Case {
        const char* name;
        int width;
        bool rightAlignLast;
        std::vector<QPoint> places;
        int height;
    };
    // At width 250 the second item starts at 100 + 14 = 114 and ends at 214. A third would end at
    // 328, so it wraps to y = 20 + 3 = 23, and right-aligned it starts at 250 - 100 = 150. Two
    // rows are 43 high and three are 66. An item wider than the row still gets a row of its own at
    // full width.
    const std::vector<Case> cases{
        {"two on the first row", 250, false, {{0, 0}, {114, 0}, {0, 23}}, 43},
        {"last pushed right", 250, true, {{0, 0}, {114, 0}, {150, 23}}, 43},
        {"all on one row", 400, false, {{0, 0}, {114, 0}, {228, 0}}, 20},
        {"narrower than one item", 60, false, {{0, 0}, {0, 23}, {0, 46}}, 66},
    };
    for (const Case& c : cases) {
        WrapRowFixture fixture(3, c.rightAlignLast);
        fixture.layout->setGeometry(QRect(0, 0, c.width, 200));
        for (size_t i = 0; i < c.places.size(); ++i)
            EXPECT_EQ(fixture.widgets[i]->geometry(), QRect(c.places[i], QSize(100, 20))) << c.name << " item " << i;
        EXPECT_EQ(fixture.layout->heightForWidth(c.width), c.height) << c.name;
    }
}

TEST(WrapRowLayoutTest, HiddenItemsTakeNoPlaceAndHintsCountTheMargins)
{
    test::styleTestApp();
    WrapRowFixture fixture(3, true);
    fixture.layout->setContentsMargins(4, 0, 4, 0);
    // The host is never shown, so no widget here is visible; the layout has to go by explicit
    // hiding, or it would skip the other two as well.
    fixture.widgets[2]->hide();
    EXPECT_EQ(fixture.layout->sizeHint(), QSize(4 + 100 + 14 + 100 + 4, 20));
    // The minimum is one item plus the side margins: 4 + 100 + 4.
    EXPECT_EQ(fixture.layout->minimumSize(), QSize(108, 20));
    fixture.layout->setGeometry(QRect(0, 0, 300, 50));
    // 300 less the right margin of 4 and the width of 100 gives 196.
    EXPECT_EQ(fixture.widgets[1]->geometry().topLeft(), QPoint(196, 0)) << "the last visible item is pushed right";
    EXPECT_TRUE(fixture.layout->hasHeightForWidth());
    EXPECT_EQ(fixture.layout->expandingDirections(), Qt::Orientations());
}

TEST(WrapRowLayoutTest, TakeAtAndItemAtAnswerNullOutOfRange)
{
    test::styleTestApp();
    WrapRowFixture fixture(2, false);
    EXPECT_EQ(fixture.layout->count(), 2);
    EXPECT_EQ(fixture.layout->itemAt(2), nullptr);
    EXPECT_EQ(fixture.layout->itemAt(-1), nullptr);
    EXPECT_EQ(fixture.layout->takeAt(5), nullptr);
    QLayoutItem* taken = fixture.layout->takeAt(0);
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->widget(), fixture.widgets[0]);
    // takeAt hands the layout item to the caller; deleting it leaves the widget with its host.
    delete taken;
    EXPECT_EQ(fixture.layout->count(), 1);
}

} // namespace
} // namespace veltrane
