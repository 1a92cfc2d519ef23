/*
 * Checks what a label shows when its text does not fit and how it paints an Arabic text. The first
 * case gives one label its full width and then half of it, in both layout directions, and compares
 * the result with a plain QLabel holding the shortened text. The second reads back the pieces of
 * text that were painted.
 */
#include "ui/ElidingLabel.h"

#include "ui/PaintedTexts.h"

#include "StyleTestSupport.h"

#include <QImage>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

TEST(ElidingLabel, ANarrowLabelEndsInAnEllipsisAndKeepsItsWholeText)
{
    test::styleTestApp();
    const QString text = QStringLiteral("Engine 3.14.159-build.2653");
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        SCOPED_TRACE(direction == Qt::LeftToRight ? "left to right" : "right to left");
        ElidingLabel label(text);
        label.setLayoutDirection(direction);
        label.setStyleSheet(QStringLiteral("background:white; color:black;"));
        // Taken after the style sheet is set, since styling can change the size a label asks for.
        const int whole = label.sizeHint().width();

        label.resize(whole, label.sizeHint().height());
        EXPECT_EQ(label.shownText(), text) << "at its own width the text is whole";

        label.resize(whole / 2, label.sizeHint().height());
        const QString shown = label.shownText();
        EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
        // Without the ellipsis, the rest must be the start of the text, so only the end may be
        // cut.
        EXPECT_TRUE(text.startsWith(shown.chopped(1))) << shown.toStdString();
        EXPECT_LE(label.fontMetrics().horizontalAdvance(shown), label.contentsRect().width());
        EXPECT_EQ(label.text(), text);
        EXPECT_EQ(label.sizeHint().width(), whole);

        // Painted as a plain label of the shortened text would be, on the same side.
        QLabel plain(shown);
        plain.setLayoutDirection(direction);
        plain.setStyleSheet(label.styleSheet());
        plain.resize(label.size());
        EXPECT_EQ(label.grab().toImage(), plain.grab().toImage());
    }
}

// An Arabic text reads right to left with its figure whole, its sign beside its number.
TEST(ElidingLabel, AnArabicTextKeepsItsFigureWhole)
{
    test::styleTestApp();
    ElidingLabel label(QStringLiteral("ارتفع +4.00% اليوم"));
    label.resize(label.sizeHint());
    // The list must hold the figure as one complete entry, so a sign painted apart from its digits
    // fails.
    EXPECT_TRUE(paintedTexts(label).contains(QStringLiteral("+4.00%"))) << paintedTexts(label).join(u'|').toStdString();
}

} // namespace
} // namespace veltrane
