#include "journal/JournalBlotterView.h"

#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

void JournalBlotterView::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    if (!model() || model()->rowCount(rootIndex()) != 0)
        return;
    QPainter painter(viewport());
    dense::drawEmptyState(painter, viewport()->rect(), QString::fromUtf8(kBlotterEmptyNotice));
}

} // namespace veltrane
