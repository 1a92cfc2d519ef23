/*
 * Draws three star cells, filled up to the rating, and turns a press into a new rating by the cell
 * it falls in. Only a press emits ratingChanged; setRating just repaints.
 */
#include "journal/StarRater.h"

#include "ui/PaintedText.h"
#include "ui/UiPalette.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kStarCell = 18;

} // namespace

StarRater::StarRater(QWidget* parent)
    : QWidget(parent)
{
    // Three 18-pixel cells take 54 pixels; a press on the last four would count as star 4 and is
    // clamped to 3.
    setFixedSize(58, 18);
}

void StarRater::setRating(int value)
{
    rating = std::clamp(value, 0, 3);
    update();
}

void StarRater::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QFont font = painter.font();
    font.setPointSize(11);
    painter.setFont(font);
    painter.setPen(uiPalette().accent);
    for (int i = 0; i < 3; ++i)
        drawText(painter, QRect(i * kStarCell, 0, kStarCell, kStarCell), Qt::AlignCenter,
                         QString(i < rating ? QChar(0x2605) : QChar(0x2606)));
}

void StarRater::mousePressEvent(QMouseEvent* event)
{
    // Truncated toward zero: a press left of the widget is the first star.
    const int star = std::clamp(int(event->position().x() / kStarCell) + 1, 1, 3);
    // Pressing the current rating's star clears it: with a rating of 2, x = 20 gives star 2 and so
    // 0.
    const int value = star == rating ? 0 : star;
    event->accept();
    if (value == rating)
        return;
    rating = value;
    update();
    emit ratingChanged(rating);
}

} // namespace veltrane
