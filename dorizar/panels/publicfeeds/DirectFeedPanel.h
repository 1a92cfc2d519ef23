// What the direct-feed panels share as widgets: the construction that gives each its own
// fetcher and refresh timer, and the title band with the status word at its right.
#pragma once

#include "marketdata/ByodFetcher.h"

#include <QColor>
#include <QObject>
#include <QRect>
#include <QSize>
#include <QString>
#include <QTimer>

class QPainter;

namespace veltrane {

// Minimum size and opaque painting; `fetcher` answers into onFetched and onFailed, and
// `refreshTimer` calls refresh every `refreshMs` for the panel's whole life.
template <class Panel>
void wireDirectFeedPanel(Panel* panel, const QSize& minimum, int refreshMs)
{
    panel->setMinimumSize(minimum);
    panel->setAttribute(Qt::WA_OpaquePaintEvent);
    panel->fetcher = new ByodFetcher(panel);
    QObject::connect(panel->fetcher, &ByodFetcher::fetched, panel, &Panel::onFetched);
    QObject::connect(panel->fetcher, &ByodFetcher::failed, panel, &Panel::onFailed);
    panel->refreshTimer = new QTimer(panel);
    QObject::connect(panel->refreshTimer, &QTimer::timeout, panel, &Panel::refresh);
    panel->refreshTimer->start(refreshMs);
}

// Fills the panel with its surface and the top `bandHeight` px with the header band; the
// translated title in bold 10 pt at 108 % spacing in the accent colour from x 10, and the
// status text at `statusPoints` right-aligned `rightInset` px from the right edge. The
// status font stays set on the painter.
void drawDirectFeedTitleBand(QPainter& painter, const QRect& rect, int bandHeight, const char* title,
                             const QString& statusText, const QColor& statusColour, double statusPoints, int rightInset);

} // namespace veltrane
