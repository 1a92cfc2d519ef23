/*
 * Runs the page that the dense tapes have in common, with the parts that differ supplied by
 * virtual methods. paintContent draws the header, then either a message or the headline, rows and
 * footer, calling the member for each part in that order.
 */
#include "panels/news/DenseTapePanel.h"

#include "panels/news/FeedTable.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QPainter>

namespace veltrane {
namespace {

// The footer's band below the last row.
constexpr int kFooterHeight = 17;

} // namespace

// The spec is copied but its text pointers are not, so the strings they point to must outlive the
// panel.
DenseTapePanel::DenseTapePanel(const DenseTapeSpec& spec, const QString& path, const QString& title,
                               EngineHandle* engine, QWidget* parent)
    : PolledPanel(engine, {path, spec.refetchIntervalMs, PanelGeneration::Second, FailureWording::Bare, Hidden::Polls,
                           kFeedTransferTimeoutMs},
                  parent),
      spec_(spec), path_(path), title_(title)
{
    setMinimumSize(spec_.minimumSize);
    // Qt does not clear the background for such a widget, so paintContent must fill the whole
    // rectangle itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QString DenseTapePanel::waitingText() const
{
    return translate(QString::fromUtf8(spec_.awaitingText));
}

void DenseTapePanel::paintContent(QPainter& painter, const QRect& rect)
{
    const int w = rect.width();
    const int h = rect.height();
    painter.fillRect(rect, uiPalette().appBackground);
    const dense::ColoredText status = tapeHeaderStatus(frame_, QDateTime::currentMSecsSinceEpoch());
    const int headerBottom = dense::drawPanelHeader(painter, w, title_, status.text, status.color);
    if (!frame_.hasData) {
        const QString text = frame_.status == QLatin1String(kFrameOffline) ? translate(QString::fromUtf8(spec_.offlineText))
                                                                        : waitingText();
        dense::drawEmptyState(painter, QRect(16, headerBottom, w - 32, h - headerBottom), text);
        return;
    }

    const int contentWidth = w - 20;
    int top = drawTapeHeadline(painter, headerBottom, w, headline());
    // The lowest top at which a whole row still clears the footer: a height of 290 with rows of 20
    // gives 253, and that row ends at 273, where the footer's 17 pixels begin.
    const int lastTop = h - kFooterHeight - spec_.rowHeight;
    for (int i = 0; i < rowCount() && top <= lastTop; ++i, top += spec_.rowHeight) {
        dense::paintRowBackground(painter, QRect(10, top, contentWidth, spec_.rowHeight), i, 0, 0);
        paintRow(painter, i, top, contentWidth);
    }
    const TapeFooter notes = footer();
    dense::drawLegendFooter(painter, rect, notes.caption, notes.legend, true);
}

} // namespace veltrane
