#include "journal/ViewTabButton.h"

#include <QFontMetrics>

namespace veltrane {

ViewTabButton::ViewTabButton(const QString& text, QWidget* parent)
    : QPushButton(text, parent)
{
}

QSize ViewTabButton::widened(QSize hint) const
{
    QFont heavy = font();
    heavy.setWeight(QFont::DemiBold);
    const int grow = QFontMetrics(heavy).horizontalAdvance(text()) - QFontMetrics(font()).horizontalAdvance(text());
    if (grow > 0)
        hint.rwidth() += grow + 2;
    return hint;
}

QSize ViewTabButton::sizeHint() const
{
    return widened(QPushButton::sizeHint());
}

// Both hints start from the push button's size hint, not from its smaller minimum.
QSize ViewTabButton::minimumSizeHint() const
{
    return sizeHint();
}

} // namespace veltrane
