#include "ui/ElidingLabel.h"

#include "ui/ArabicLabelDirection.h"

#include <QPainter>
#include <QStyle>

namespace veltrane {

QString ElidingLabel::shownText() const
{
    return fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
}

void ElidingLabel::paintEvent(QPaintEvent*)
{
    // Placed by the text's own direction, as a plain label places it: a Latin version sits at
    // the left edge of a right-to-left strip too.
    const QString shown = shownText();
    const Qt::LayoutDirection direction = shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight;
    const int flags = int(QStyle::visualAlignment(direction, alignment())) |
                      (direction == Qt::LeftToRight ? Qt::TextForceLeftToRight : Qt::TextForceRightToLeft);
    QPainter painter(this);
    style()->drawItemText(&painter, contentsRect(), flags, palette(), isEnabled(), isolatedFigures(shown),
                          foregroundRole());
}

} // namespace veltrane
