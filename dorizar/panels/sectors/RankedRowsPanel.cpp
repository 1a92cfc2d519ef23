/*
 * Sets up polling from a table's spec and paints what the ranked tables have in common:
 * background, header and empty state. A derived table calls the frame painter first and draws its
 * rows from the returned top, stopping when it gets -1.
 */
#include "panels/sectors/RankedRowsPanel.h"

#include "panels/sectors/RowsFeedStatus.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QPainter>

namespace veltrane {

RankedRowsPanel::RankedRowsPanel(const RankedRowsSpec& spec, EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine,
                  {QString::fromLatin1(spec.path), spec.refreshMs, PanelGeneration::First, FailureWording::EmDash,
                   spec.fetchOnlyWhileShown ? Hidden::Waits : Hidden::Polls, spec.timeoutMs},
                  parent)
{
    setMinimumSize(spec.minimumSize);
    // Qt no longer clears the widget beforehand, so painting has to cover the whole area, as the
    // fill in paintTableFrame does.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

int RankedRowsPanel::paintTableFrame(QPainter& painter, const QRect& rect, const char* title,
                                     const char* unavailable, const char* awaiting)
{
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.fillRect(rect, uiPalette().appBackground);
    const auto header = rowsFeedHeader(frame_, true, dense::nowMs());
    const int top = dense::drawPanelHeader(painter, rect.width(), QString::fromUtf8(title), header.text, header.color);
    if (frame_.hasData)
        return top;
    // Dropping ten characters removes "OFFLINE — " and leaves the bare reason for the
    // `unavailable` text.
    const QString notice = frame_.status.startsWith(QLatin1String(kFrameOffline))
                               ? translate(QString::fromUtf8(unavailable)).arg(frame_.status.mid(10))
                               : QString::fromUtf8(awaiting);
    dense::drawEmptyState(painter, QRect(QPoint(16, top), QPoint(rect.width() - 16, rect.height())), notice);
    return -1;
}

} // namespace veltrane
