/*
 * Checks two item delegates by sending them events and by reading the pixels or words they paint,
 * without a table on screen. The Cancel tests put orders into an OrdersModel and look at the
 * signal, button colours, wording and size. The profit and loss tests paint one cell of a small
 * model at a fixed clock time and look for text colours and the fading flash. cellOption supplies
 * the style data for both groups, so a test changes only the part it needs.
 */
#include "zorevav/CancelButtonDelegate.h"
#include "zorevav/ColoredPnlDelegate.h"
#include "zorevav/OrdersModel.h"

#include "OrdersTestSupport.h"

#include "ui/PaintedTexts.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardItemModel>
#include <QStyleOptionViewItem>

#include "ScopedSettingsStore.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace veltrane {
namespace {

const QRect kCell(0, 0, 120, 30);

OrderRow orderRow(const char* id, uint8_t status)
{
    OrderRow row;
    row.orderId = QString::fromLatin1(id);
    row.status = status;
    return row;
}

// Outside a view nobody fills in the option, so rectangle, state, palette and font are set here.
// The state is enabled but not selected, which matters because selection suppresses the flash.
QStyleOptionViewItem cellOption(const QRect& rect = kCell)
{
    QStyleOptionViewItem option;
    option.rect = rect;
    option.state = QStyle::State_Enabled;
    option.palette = QApplication::palette();
    option.font = QApplication::font();
    return option;
}

// -- the Cancel button --

class CancelButtonDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ordersTestEnvironment();
        // Row 0 can be cancelled, row 1 is already being cancelled, and row 2 is working but has
        // no id to send. The tests refer to these rows by number.
        model.setOrders({orderRow("W1", OrdersModel::Working), orderRow("X2", OrdersModel::PendingCancel),
                         orderRow("", OrdersModel::Working)});
    }

    QModelIndex actions(int row) const { return model.index(row, OrdersModel::ActionsColumn); }

    OrdersModel model;
    CancelButtonDelegate delegate;
};

TEST_F(CancelButtonDelegateTest, OnlyALeftReleaseOnAnActiveButtonAsksToCancel)
{
    struct Case {
        const char* name;
        int row;
        QEvent::Type type;
        Qt::MouseButton button;
        QPoint at;
        bool requested;
    };
    const QPoint inside = kCell.center();
    // The button is the 120 by 30 cell less 4 pixels at the sides and 3 at top and bottom, so it
    // covers x 4 to 115 and y 3 to 26. That makes (4, 3) the first point inside, with x = 3 and y
    // = 27 just outside.
    const Case cases[] = {
        {"click on a working order's button", 0, QEvent::MouseButtonRelease, Qt::LeftButton, inside, true},
        {"button's top-left corner", 0, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(4, 3), true},
        {"left inset of the cell", 0, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(3, 15), false},
        {"bottom inset of the cell", 0, QEvent::MouseButtonRelease, Qt::LeftButton, QPoint(60, 27), false},
        {"inactive button", 1, QEvent::MouseButtonRelease, Qt::LeftButton, inside, false},
        {"row without an order id", 2, QEvent::MouseButtonRelease, Qt::LeftButton, inside, false},
        {"right button", 0, QEvent::MouseButtonRelease, Qt::RightButton, inside, false},
        {"press, not release", 0, QEvent::MouseButtonPress, Qt::LeftButton, inside, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new spy per case starts its count at zero, while the delegate is shared by all cases.
        QSignalSpy requested(&delegate, &CancelButtonDelegate::cancelRequested);
        QMouseEvent event(c.type, QPointF(c.at), QPointF(c.at), c.button, c.button, Qt::NoModifier);

        const bool handled = delegate.editorEvent(&event, &model, cellOption(), actions(c.row));

        EXPECT_EQ(handled, c.requested);
        // Stops the test on a wrong count, since reading the first signal below needs one to be
        // there.
        ASSERT_EQ(requested.count(), c.requested ? 1 : 0);
        if (c.requested) {
            EXPECT_EQ(requested.at(0).at(0).toString(), QStringLiteral("W1"));
        }
    }
}

TEST_F(CancelButtonDelegateTest, ButtonColoursSayWhetherItWorks)
{
    struct Case {
        const char* name;
        int row;
        QColor fill;
    };
    const Case cases[] = {
        {"active", 0, QColor(60, 30, 30)},
        {"inactive", 1, QColor(38, 38, 42)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage image(kCell.size(), QImage::Format_ARGB32);
        // Black differs from both button fills, so a pixel in the inset shows whether the delegate
        // painted outside the button.
        image.fill(Qt::black);
        QPainter painter(&image);
        delegate.paint(&painter, cellOption(), actions(c.row));
        painter.end();
        // Left of the centred word, inside the rounded rectangle.
        EXPECT_EQ(image.pixelColor(8, 15), c.fill);
        EXPECT_EQ(image.pixelColor(2, 15), QColor(Qt::black));  // the inset stays the cell's
    }
}

// The button cancels an order: German reads "Stornieren" (not the dialog's "Abbrechen"), and
// the column the delegate asks for holds the longer word in the bold font it is painted in.
TEST_F(CancelButtonDelegateTest, SaysTheOrderSenseAndAsksForRoomForIt)
{
    struct Case {
        const char* language;
        const char* word;
    };
    const Case cases[] = {{"en", "Cancel"}, {"de", "Stornieren"}, {"zh", "撤单"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        testing_support::TestSettings().setValue(QLatin1String(kLanguageSettingKey), QString::fromLatin1(c.language));
        // The translation state is reset after each language change so that the new setting is
        // picked up. The same pair of steps at the end keeps the last language, Chinese, out of
        // later tests.
        detail::resetTranslationStateForTesting();
        QStyleOptionViewItem option = cellOption();
        option.font.setPointSizeF(11);
        // The word is measured in bold at 10 points, one below the cell's 11. The button must
        // leave 8 pixels beyond the word and is itself 8 narrower than the cell, so a word 60 wide
        // needs a hint of at least 76.
        QFont bold = option.font;
        bold.setWeight(QFont::Bold);
        bold.setPointSizeF(10);
        const int wordWidth = QFontMetrics(bold).horizontalAdvance(QString::fromUtf8(c.word));
        const QSize hint = delegate.sizeHint(option, actions(0));
        // The painted button is the cell less 4 pixels each side; the word needs its width there.
        EXPECT_GE(CancelButtonDelegate::buttonRect(QRect(QPoint(), hint)).width(), wordWidth + 8);

        // The device keeps the painted strings, so the check is on what was drawn at exactly the
        // hinted size. A shortened word would not match.
        TextKeepingDevice device(hint);
        QPainter painter(&device);
        option.rect = QRect(QPoint(), hint);
        delegate.paint(&painter, option, actions(0));
        painter.end();
        EXPECT_TRUE(device.texts().contains(QString::fromUtf8(c.word))) << device.texts().join(u'|').toStdString();
    }
    testing_support::TestSettings().remove(QLatin1String(kLanguageSettingKey));
    detail::resetTranslationStateForTesting();
}

// The cell works as a button, so a null editor keeps the view from opening a text field over it.
TEST_F(CancelButtonDelegateTest, OpensNoEditor)
{
    QWidget parent;
    EXPECT_EQ(delegate.createEditor(&parent, cellOption(), actions(0)), nullptr);
}

// -- signed colours and flashes --

constexpr int kValueRole = Qt::UserRole + 1;
// These roles are never passed to the delegate, so they have to match the ones it reads by
// default.
constexpr int kFlashRole = Qt::UserRole + 2;
constexpr int64_t kFlashNowMs = 1'772'701'622'045;

class ColoredPnlDelegateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ordersTestEnvironment();
        // A fixed clock makes the age of a flash exact; with real time the alpha values would
        // depend on how fast the test runs.
        delegate.setClock([] { return kFlashNowMs; });
    }

    // Paints one cell onto a transparent image, so any colour or alpha found there came from the
    // delegate. The font is heavy and 44 pixels high because thin strokes could consist of blended
    // edge pixels only, with none in the pure text colour.
    QImage paintCell(const QString& text, const QVariant& value, int64_t flash, bool selected = false)
    {
        QStandardItemModel model(1, 1);
        const QModelIndex cell = model.index(0, 0);
        model.setData(cell, text);
        model.setData(cell, value, kValueRole);
        model.setData(cell, qint64(flash), kFlashRole);
        QStyleOptionViewItem option = cellOption(QRect(0, 0, 240, 60));
        QFont big = option.font;
        big.setPixelSize(44);
        big.setWeight(QFont::Black);
        model.setData(cell, big, Qt::FontRole);
        if (selected)
            option.state |= QStyle::State_Selected;
        QImage image(option.rect.size(), QImage::Format_ARGB32);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        delegate.paint(&painter, option, cell);
        return image;
    }

    ColoredPnlDelegate delegate;
};

// QColor::rgb always has full alpha, so half-transparent edge pixels and flash fills do not match
// and are not counted.
int opaquePixelsOf(const QImage& image, const QColor& colour)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) == colour.rgb())
                ++count;
        }
    }
    return count;
}

TEST_F(ColoredPnlDelegateTest, TextTakesTheColourOfTheValuesSign)
{
    const UiPalette& palette = uiPalette();
    struct Case {
        const char* name;
        QVariant value;
        bool bySign;
        QColor expected;
    };
    // The loss is an int and the gain a double, so both number types must work. The string "-5" is
    // not turned into a number and gets the neutral colour, as does a missing value.
    const Case cases[] = {
        {"gain", QVariant(250.0), true, palette.positive},
        {"loss", QVariant(-3), true, palette.negative},
        {"flat", QVariant(0.0), true, palette.textSecondary},
        {"no value", QVariant(), true, palette.textSecondary},
        {"text is not a number", QVariant(QStringLiteral("-5")), true, palette.textSecondary},
        {"sign colouring off", QVariant(250.0), false, palette.textPrimary},
    };
    // Every colour is looked for in every case, so the expected one must be present and the other
    // three absent.
    const QColor all[] = {palette.positive, palette.negative, palette.textSecondary, palette.textPrimary};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delegate.setColorBySign(c.bySign);
        const QImage image = paintCell(QStringLiteral("8888"), c.value, 0);
        for (const QColor& colour : all)
            EXPECT_EQ(opaquePixelsOf(image, colour) > 0, colour == c.expected) << colour.name().toStdString();
    }
}

TEST_F(ColoredPnlDelegateTest, FlashFadesOverThreeHundredMilliseconds)
{
    const UiPalette& palette = uiPalette();
    struct Case {
        const char* name;
        int64_t stamp;
        int alpha;  // 0: no fill
        QColor colour;
    };
    // Alpha is 96 times the square of the share of time left: at 150 of 300 ms that is 0.25 * 96 =
    // 24. The sign of the stamp carries the direction and its size the time, so a downtick is a
    // negated time. A stamp 10 ms ahead of the clock has a negative age and draws nothing.
    const Case cases[] = {
        {"fresh uptick", kFlashNowMs, 96, palette.positive},
        {"half way", kFlashNowMs - 150, 24, palette.positive},
        {"downtick half way", -(kFlashNowMs - 150), 24, palette.negative},
        {"last moment", kFlashNowMs - 299, 0, QColor()},  // (1/300)^2 * 96 rounds down to nothing
        {"over", kFlashNowMs - 300, 0, QColor()},
        {"stamped in the future", kFlashNowMs + 10, 0, QColor()},
        {"no stamp", 0, 0, QColor()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // With empty text, the corner pixel holds the flash fill and nothing else.
        const QColor corner = paintCell(QString(), QVariant(), c.stamp).pixelColor(1, 1);
        EXPECT_EQ(corner.alpha(), c.alpha);
        // With no fill there is no colour to compare, and those cases carry an invalid QColor.
        if (c.alpha == 0)
            continue;
        // Compositing a translucent fill loses a little precision per channel.
        EXPECT_NEAR(corner.red(), c.colour.red(), 6);
        EXPECT_NEAR(corner.green(), c.colour.green(), 6);
        EXPECT_NEAR(corner.blue(), c.colour.blue(), 6);
    }
}

// The two cells differ only in the stamp, and the first is at its strongest moment, so equal
// images mean that the flash is left out entirely on a selected cell.
TEST_F(ColoredPnlDelegateTest, SelectedCellShowsNoFlash)
{
    const QImage flashing = paintCell(QStringLiteral("1"), QVariant(1.0), kFlashNowMs, true);
    const QImage still = paintCell(QStringLiteral("1"), QVariant(1.0), 0, true);
    EXPECT_EQ(flashing, still);
}

} // namespace
} // namespace veltrane
