/*
 * Paints one centred, wrapped sentence that names the panel and says it is not built yet.
 */
#include "ui/PendingPanel.h"

#include "ui/PaintedText.h"
#include "ui/Translate.h"

#include <QPainter>

namespace veltrane {

PendingPanel::PendingPanel(const QString& englishTitle, QWidget* parent) : QWidget(parent), englishTitle_(englishTitle)
{
    setMinimumSize(160, 80);
}

QString PendingPanel::pendingText() const
{
    // Both the pattern and the title are translated at each call; englishTitle_ itself stays in
    // English.
    return translate(QStringLiteral("%1 — not built yet")).arg(translate(englishTitle_));
}

void PendingPanel::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::PlaceholderText));
    drawText(painter, rect(), Qt::AlignCenter | Qt::TextWordWrap, pendingText());
}

} // namespace veltrane
