// The filings tape layout shared by the activist stakes panel and the catalog's filings
// tapes: a big count of new filings, a sub line, and the rows under a section band.
#pragma once

#include "panels/framework/PanelFrame.h"
#include "panels/ownership/FilingRow.h"

#include <QFont>
#include <QRect>
#include <QString>

#include <functional>

class QPainter;

namespace veltrane {

// The texts one panel hands to the layout.
struct FilingsTapeTexts {
    QString title;      // translated by the header
    QString heroLabel;  // already translated, or shown as received
    // The hero label's width from the content width and the big number's width.
    std::function<int(int contentWidth, int numberWidth)> heroWidth;
    QString sub;
    QString sectionTitle;   // translated by the section header
    QString legendCaption;  // already translated, or shown as received
    QString emptyText;      // translated by the empty-state painter
};

// "NEW" for a first filing, "AMD" for an amendment, in the language shown.
QString filingKindText(bool isNew);

// The painter's font at `points`, bold or normal weight.
QFont filingsFont(const QPainter& painter, double points, bool bold);

// The tape's last good document under the frame's status; without rows, the empty text.
void paintFilingsTape(QPainter& painter, const QRect& rect, const FilingsDocument& tape, const PanelFrameStatus& frame,
                      const FilingsTapeTexts& texts);

} // namespace veltrane
