/*
 * Checks what ChromeStyle and drawCaretTriangle paint by looking at the output instead of the
 * drawing calls. Carets go onto a transparent image, whose alpha is then measured for size,
 * direction and colour. Widget, list and menu texts are rendered into a recording device, and the
 * positions of the recorded pieces show the reading order. Each Arabic case has a Latin
 * counterpart that must stay in one piece.
 */
#include "ui/ChromeStyle.h"

#include "ui/PaintedTexts.h"

#include "StyleTestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QListWidget>
#include <QPainter>
#include <QPushButton>
#include <QStyleOption>
#include <QTabBar>

namespace veltrane {
namespace {

// The bounds are inclusive pixel indexes, so a width is right - left + 1. With nothing painted,
// right and bottom stay at -1.
struct Coverage {
    double area = 0;  // painted pixels weighted by alpha
    int left = 0, right = -1, top = 0, bottom = -1;
    double topHalf = 0, bottomHalf = 0;
};

// A new QImage holds uninitialised pixels, so without the fill stray alpha would count as painted.
QImage transparentSquare(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

// Smoothed edge pixels add only their share to the area, so it approximates the true area of the
// shape, while the bounds count a pixel with the faintest alpha in full.
Coverage measure(const QImage& image)
{
    Coverage c;
    // Starts past the far edge so that the first painted pixel pulls the minimum in.
    c.left = image.width();
    c.top = image.height();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const double alpha = qAlpha(image.pixel(x, y)) / 255.0;
            if (alpha <= 0)
                continue;
            c.area += alpha;
            (y < image.height() / 2 ? c.topHalf : c.bottomHalf) += alpha;
            c.left = std::min(c.left, x);
            c.right = std::max(c.right, x);
            c.top = std::min(c.top, y);
            c.bottom = std::max(c.bottom, y);
        }
    }
    return c;
}

// Draws in opaque white, so the alpha of a pixel is exactly how much of it the caret covers. The
// painter is ended before the image is read.
Coverage caretIn(int side, int direction)
{
    QImage image = transparentSquare(side);
    QPainter painter(&image);
    drawCaretTriangle(&painter, QRect(0, 0, side, side), direction, 0xffffffff);
    painter.end();
    return measure(image);
}

struct GeometryCase {
    const char* name;
    int side;
    double width;
    double height;
};

TEST(ChromeStyleTest, CaretIsFiveToNinePixelsWideAndHalfAsTall)
{
    const GeometryCase cases[] = {
        {"wide rect caps at 9", 30, 9.0, 4.5},
        {"narrow rect floors at 5", 6, 5.0, 2.5},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Coverage caret = caretIn(c.side, 1);
        // The area of a triangle: 9 * 4.5 / 2 = 20.25 for the wide case and 5 * 2.5 / 2 = 6.25 for
        // the narrow one.
        EXPECT_NEAR(caret.area, c.width * c.height / 2, 0.6);
        EXPECT_NEAR(caret.right - caret.left + 1, c.width, 1.01);
        // Whole pixels can't match a height of 4.5, and a soft edge may touch one more row, hence
        // a tolerance of about one pixel.
        EXPECT_NEAR(caret.bottom - caret.top + 1, c.height, 1.01);
    }
}

TEST(ChromeStyleTest, CaretPointsTheWayAsked)
{
    // Direction 1 points down and -1 points up. The base holds more paint than the tip, so the
    // heavier half tells where it lies.
    const Coverage down = caretIn(30, 1);
    const Coverage up = caretIn(30, -1);
    EXPECT_GT(down.topHalf, down.bottomHalf) << "a downward caret has its base on top";
    EXPECT_GT(up.bottomHalf, up.topHalf);
}

TEST(ChromeStyleTest, EmptyRectDrawsNothing)
{
    QImage image = transparentSquare(8);
    QPainter painter(&image);
    drawCaretTriangle(&painter, QRect(), 1, 0xffffffff);
    drawCaretTriangle(nullptr, QRect(0, 0, 8, 8), 1, 0xffffffff);
    painter.end();
    EXPECT_EQ(measure(image).area, 0.0);
}

struct StateCase {
    const char* name;
    QStyle::PrimitiveElement element;
    QStyle::State state;
    QRgb colour;
};

TEST(ChromeStyleTest, CaretColourFollowsTheControlState)
{
    test::styleTestApp();
    // The hovered case without State_Enabled fixes the priority: disabled grey wins over the hover
    // colour.
    const StateCase cases[] = {
        {"pressed spin up", QStyle::PE_IndicatorSpinUp, QStyle::State_Enabled | QStyle::State_Sunken, 0xffff6b35},
        {"disabled spin down", QStyle::PE_IndicatorSpinDown, QStyle::State_None, 0xff4a4a52},
        {"disabled even when hovered", QStyle::PE_IndicatorArrowDown, QStyle::State_MouseOver, 0xff4a4a52},
        {"hovered arrow up", QStyle::PE_IndicatorArrowUp, QStyle::State_Enabled | QStyle::State_MouseOver,
         0xfff0f0f0},
        {"idle arrow down", QStyle::PE_IndicatorArrowDown, QStyle::State_Enabled, 0xffa0a5aa},
    };
    ChromeStyle style;
    for (const StateCase& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image = transparentSquare(30);
        QStyleOption option;
        option.rect = QRect(0, 0, 30, 30);
        option.state = c.state;
        QPainter painter(&image);
        style.drawPrimitive(c.element, &option, &painter);
        painter.end();
        // Sampled near the middle, inside both the upward and the downward caret. An exact match
        // needs a fully covered pixel; one on the edge would carry partial alpha.
        EXPECT_EQ(image.pixel(14, 15), c.colour);
    }
}

TEST(ChromeStyleTest, BaseStyleIsFusion)
{
    test::styleTestApp();
    ChromeStyle style;
    ASSERT_NE(style.baseStyle(), nullptr);
    EXPECT_EQ(style.baseStyle()->name().toLower(), QStringLiteral("fusion"));
}

// Labels, buttons, tabs and check boxes paint their texts through the style: an Arabic one there reads
// right to left with its figure whole and its Latin word left of the Arabic before it, and a
// Latin one is painted as it was.
TEST(ChromeStyleTest, WidgetTextsReadRightToLeftWithTheirFiguresWhole)
{
    test::styleTestApp();
    // Declared before the widgets so that it outlives them: setStyle doesn't take ownership, and
    // locals are destroyed in reverse order.
    ChromeStyle style;
    const QString arabic = QStringLiteral("ارتفع +4.00% اليوم");
    QLabel label(arabic);
    QPushButton button(arabic);
    QTabBar tabs;
    tabs.addTab(arabic);
    QCheckBox check(arabic);
    const struct {
        const char* name;
        QWidget* widget;
    } widgets[] = {{"label", &label}, {"button", &button}, {"tab", &tabs}, {"check box", &check}};
    for (const auto& w : widgets) {
        SCOPED_TRACE(w.name);
        w.widget->setStyle(&style);
        w.widget->resize(w.widget->sizeHint() + QSize(40, 0));
        const QStringList texts = paintedTexts(*w.widget);
        // On a string list, contains asks for an entry equal to the figure, so the sign, digits
        // and percent must be painted as one separate piece.
        EXPECT_TRUE(texts.contains(QStringLiteral("+4.00%"))) << texts.join(u'|').toStdString();
    }

    QLabel mixed(QStringLiteral("قطاعات S&P"));
    mixed.setStyle(&style);
    mixed.resize(mixed.sizeHint());
    TextPlacingDevice device(mixed.size());
    mixed.render(&device);
    // Gives the left edge of the first recorded piece that contains the text, or -1 when there is
    // none.
    const auto at = [&](const QString& piece) {
        for (const PlacedText& placed : device.placed())
            if (placed.text.contains(piece))
                return placed.rect.left();
        return -1.0;
    };
    // Needed before the comparison: a missing Latin word gives -1 and would pass as being to the
    // left.
    ASSERT_GE(at(QStringLiteral("S&P")), 0);
    EXPECT_LT(at(QStringLiteral("S&P")), at(QStringLiteral("قطاعات")));

    QLabel latin(QStringLiteral("Up +4.00% today"));
    latin.setStyle(&style);
    latin.resize(latin.sizeHint());
    EXPECT_EQ(paintedTexts(latin), QStringList{QStringLiteral("Up +4.00% today")});
}

// An item view's Arabic text reads right to left with its figure whole and its Latin word
// at its left end; a Latin one is painted as the view painted it.
TEST(ChromeStyleTest, ItemViewTextsReadRightToLeftWithTheirFiguresWhole)
{
    test::styleTestApp();
    ChromeStyle style;
    QListWidget list;
    list.setStyle(&style);
    list.addItems({QStringLiteral("ارتفع +4.00% اليوم"), QStringLiteral("قطاعات S&P"), QStringLiteral("Up +4.00% today")});
    list.resize(300, 120);
    list.show();
    // Places the items now instead of waiting for the event loop, so the render finds them in
    // position.
    list.doItemsLayout();
    QWidget* viewport = list.viewport();
    TextPlacingDevice device(viewport->size());
    // The viewport is rendered, not the list, so the recorded positions leave out the frame.
    viewport->render(&device);
    // Where the item holding `piece` starts; a figure must be an item of its own.
    const auto at = [&](const QString& piece, bool whole = false) {
        for (const PlacedText& placed : device.placed())
            if (whole ? placed.text == piece : placed.text.contains(piece))
                return placed.rect.left();
        return -1.0;
    };
    // Must match exactly, because the Latin row also contains this figure and would satisfy a
    // plain search.
    EXPECT_GE(at(QStringLiteral("+4.00%"), true), 0);
    ASSERT_GE(at(QStringLiteral("S&P")), 0);
    EXPECT_LT(at(QStringLiteral("S&P")), at(QStringLiteral("قطاعات")));
    EXPECT_GE(at(QStringLiteral("Up +4.00% today")), 0);
}

// A menu's Arabic label reads right to left with its figure whole and its Latin word at its
// left end, still from the label's left edge and with its shortcut after it.
TEST(ChromeStyleTest, MenuLabelsReadRightToLeftWithTheirFiguresWhole)
{
    test::styleTestApp();
    ChromeStyle style;
    QMenu menu;
    menu.setStyle(&style);
    menu.addAction(QStringLiteral("ارتفع +4.00% اليوم"));
    menu.addAction(QStringLiteral("قطاعات VIX"))->setShortcut(QKeySequence(QStringLiteral("Ctrl+K")));
    menu.addAction(QStringLiteral("Up +4.00% today"));
    menu.resize(menu.sizeHint());
    TextPlacingDevice device(menu.size());
    menu.render(&device);
    // Where the item holding `piece` starts; a figure must be an item of its own.
    const auto at = [&](const QString& piece, bool whole = false) {
        for (const PlacedText& placed : device.placed())
            if (whole ? placed.text == piece : placed.text.contains(piece))
                return placed.rect.left();
        return -1.0;
    };
    EXPECT_GE(at(QStringLiteral("+4.00%"), true), 0);
    ASSERT_GE(at(QStringLiteral("VIX")), 0);
    EXPECT_LT(at(QStringLiteral("VIX")), at(QStringLiteral("قطاعات")));
    // Together with the line above this gives the full order from left to right: Latin word,
    // Arabic word, shortcut.
    EXPECT_LT(at(QStringLiteral("قطاعات")), at(QStringLiteral("Ctrl+K")));
    // The Latin label marks where labels start, so the reordered one must begin there to within a
    // pixel.
    EXPECT_NEAR(at(QStringLiteral("VIX")), at(QStringLiteral("Up +4.00% today")), 1.0);
}

} // namespace
} // namespace veltrane
