// The frame of the dense tapes: one route polled on a timer whether shown or not, an answer
// object the member reads (readAnswer: true when it holds rows), and the page: the
// header with its pill, the waiting text, the headline, the rows that fit above the footer
// and the footer. A member gives its timings, size, words and row height as data, reads
// its own answer and paints its own row's cells.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/news/DenseTape.h"
#include "ui/dense/DenseKit.h"

#include <QJsonObject>
#include <QSize>
#include <QString>

#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

struct DenseTapeSpec {
    int refetchIntervalMs;
    QSize minimumSize;
    const char* awaitingText;  // before the first answer with rows
    const char* offlineText;   // the feed could not be reached and nothing is shown
    int rowHeight;
};

// Drawn as given: the caption and the legend's words come translated, or as the feed sent them.
struct TapeFooter {
    QString caption;
    std::vector<dense::LegendItem> legend;
};

class DenseTapePanel : public PolledPanel {
    Q_OBJECT
public:
    const QString& path() const { return path_; }
    const QString& title() const { return title_; }
    const PanelFrameStatus& state() const { return frame_; }
    const QString& statusText() const { return frame_.status; }

    void paintContent(QPainter& painter, const QRect& rect) final;

protected:
    DenseTapePanel(const DenseTapeSpec& spec, const QString& path, const QString& title, EngineHandle* engine,
                   QWidget* parent);
    // Shown while there are no rows and the feed was reached.
    virtual QString waitingText() const;
    virtual TapeHeadline headline() const = 0;
    virtual int rowCount() const = 0;
    // The cells of row `index`, over its background at `top`.
    virtual void paintRow(QPainter& painter, int index, int top, int contentWidth) const = 0;
    virtual TapeFooter footer() const = 0;

private:
    DenseTapeSpec spec_;
    QString path_;
    QString title_;
};

} // namespace veltrane
