#include "ui/PaintedText.h"

#include "ui/PaintedTexts.h"

#include "StyleTestSupport.h"

#include <QImage>
#include <QPainter>
#include <QTextOption>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace veltrane {
namespace {

// Each of the painter's text forms, as the helper paints it and as QPainter does.
struct Form {
    const char* name;
    std::function<void(QPainter&, const QString&)> helper;
    std::function<void(QPainter&, const QString&)> direct;
    // Where the line is anchored: its left edge (the point, a left or unaligned box) or its
    // right edge (a right-aligned box).
    qreal anchorX;
    bool rightAnchored;
};

std::vector<Form> forms()
{
    const QRect box(20, 10, 360, 30);
    const QRectF boxF(20.5, 10, 360, 30);
    QTextOption left(Qt::AlignLeft | Qt::AlignVCenter);
    QTextOption right(Qt::AlignRight | Qt::AlignVCenter);
    right.setWrapMode(QTextOption::NoWrap);
    return {
        {"point", [](QPainter& p, const QString& t) { drawText(p, QPointF(30.5, 30), t); },
         [](QPainter& p, const QString& t) { p.drawText(QPointF(30.5, 30), t); }, 30.5, false},
        {"integer point", [](QPainter& p, const QString& t) { drawText(p, QPoint(30, 30), t); },
         [](QPainter& p, const QString& t) { p.drawText(QPoint(30, 30), t); }, 30, false},
        {"x and y", [](QPainter& p, const QString& t) { drawText(p, 30, 30, t); },
         [](QPainter& p, const QString& t) { p.drawText(30, 30, t); }, 30, false},
        {"box, left", [=](QPainter& p, const QString& t) { drawText(p, box, Qt::AlignLeft | Qt::AlignVCenter, t); },
         [=](QPainter& p, const QString& t) { p.drawText(box, Qt::AlignLeft | Qt::AlignVCenter, t); }, 20, false},
        {"box, unaligned", [=](QPainter& p, const QString& t) { drawText(p, box, Qt::AlignVCenter, t); },
         [=](QPainter& p, const QString& t) { p.drawText(box, Qt::AlignVCenter, t); }, 20, false},
        {"box, right", [=](QPainter& p, const QString& t) { drawText(p, box, Qt::AlignRight | Qt::AlignVCenter, t); },
         [=](QPainter& p, const QString& t) { p.drawText(box, Qt::AlignRight | Qt::AlignVCenter, t); }, 380, true},
        {"fractional box, left",
         [=](QPainter& p, const QString& t) { drawText(p, boxF, Qt::AlignLeft | Qt::AlignVCenter, t); },
         [=](QPainter& p, const QString& t) { p.drawText(boxF, Qt::AlignLeft | Qt::AlignVCenter, t); }, 20.5, false},
        {"x, y, width, height",
         [](QPainter& p, const QString& t) { drawText(p, 20, 10, 360, 30, Qt::AlignRight | Qt::AlignVCenter, t); },
         [](QPainter& p, const QString& t) { p.drawText(20, 10, 360, 30, Qt::AlignRight | Qt::AlignVCenter, t); }, 380,
         true},
        {"option, left", [=](QPainter& p, const QString& t) { drawText(p, boxF, t, left); },
         [=](QPainter& p, const QString& t) { p.drawText(boxF, t, left); }, 20.5, false},
        {"option, right", [=](QPainter& p, const QString& t) { drawText(p, boxF, t, right); },
         [=](QPainter& p, const QString& t) { p.drawText(boxF, t, right); }, 380.5, true},
    };
}

QImage painted(const std::function<void(QPainter&, const QString&)>& paint, const QString& text)
{
    QImage image(400, 50, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    QFont font = painter.font();
    font.setPixelSize(16);
    painter.setFont(font);
    painter.setPen(Qt::black);
    paint(painter, text);
    return image;
}

// A text without right-to-left letters is painted pixel for pixel where and as the painter
// itself paints it, in every form, its bounding box too.
TEST(PaintedTextTest, ALeftToRightTextIsPaintedAsThePainterPaintsIt)
{
    test::styleTestApp();
    const QString texts[] = {QStringLiteral("ES 5,000.25 +4.00%"), QStringLiteral("Schließen"),
                             QStringLiteral("日本語 12:30"), QStringLiteral("-5.01%")};
    for (const Form& form : forms()) {
        for (const QString& text : texts) {
            SCOPED_TRACE(std::string(form.name) + " " + text.toStdString());
            EXPECT_EQ(painted(form.helper, text), painted(form.direct, text));
        }
    }
    for (const QString& text : texts) {
        QImage image(400, 50, QImage::Format_RGB32);
        QPainter painter(&image);
        QRect helperBox, directBox;
        drawText(painter, QRect(20, 10, 360, 30), Qt::AlignRight | Qt::AlignVCenter, text, &helperBox);
        painter.drawText(QRect(20, 10, 360, 30), Qt::AlignRight | Qt::AlignVCenter, text, &directBox);
        EXPECT_EQ(helperBox, directBox) << text.toStdString();
    }
}

// An Arabic text with a Latin word reads right to left in every form: the Latin word stands
// left of the Arabic one it follows. A point-anchored line and one in a left or unaligned box
// keep their left edge where a left-to-right line's would be, a right-aligned one its right
// edge; the painter's own direction comes back after.
TEST(PaintedTextTest, AnArabicTextReadsRightToLeftFromWhereItsFormAnchorsIt)
{
    test::styleTestApp();
    const QString closing = QStringLiteral("إغلاق");
    const QString text = closing + QStringLiteral(" ES");
    for (const Form& form : forms()) {
        SCOPED_TRACE(form.name);
        TextPlacingDevice device(QSize(400, 50));
        QPainter painter(&device);
        painter.setLayoutDirection(Qt::LeftToRight);
        form.helper(painter, text);
        EXPECT_EQ(painter.layoutDirection(), Qt::LeftToRight);
        painter.end();
        const std::vector<PlacedText>& placed = device.placed();
        const auto holding = [&](const QString& part) {
            return std::find_if(placed.begin(), placed.end(),
                                [&](const PlacedText& t) { return t.text.contains(part); });
        };
        const auto arabic = holding(closing);
        const auto latin = holding(QStringLiteral("ES"));
        ASSERT_NE(arabic, placed.end());
        ASSERT_NE(latin, placed.end());
        EXPECT_LE(latin->rect.right(), arabic->rect.left() + 0.5) << "the Latin word left of the Arabic";
        qreal leftmost = 1e9, rightmost = -1e9;
        for (const PlacedText& t : placed) {
            leftmost = std::min(leftmost, t.rect.left());
            rightmost = std::max(rightmost, t.rect.right());
        }
        if (form.rightAnchored)
            EXPECT_NEAR(rightmost, form.anchorX, 2.0);
        else
            EXPECT_NEAR(leftmost, form.anchorX, 2.0);
    }
}

} // namespace
} // namespace veltrane
