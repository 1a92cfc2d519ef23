// Institutional ownership of the linked equity: the managers that hold it by their latest
// 13F filings, how each position moved against that filer's prior filing, the filers that
// did not report, and the span of the latest net change, handed to the chart as a mark.
#pragma once

#include "panels/ownership/EquityPanelFeed.h"

#include <QDate>
#include <QList>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class QKeyEvent;
class QMouseEvent;

namespace veltrane {

class EngineHandle;
struct OwnershipTextCache;

class InstitutionalOwnershipWindow : public EquitySymbolPanel {
    Q_OBJECT
public:
    struct Holder {
        QString managerName;
        QString kindCode;
        QString quarter;
        double shares = 0.0;
        double priorShares = 0.0;
        double marketValue = 0.0;
        double bookPercent = -1.0;   // -1: no value
        double floatPercent = -1.0;  // -1: no value
        // Shown figures, formatted at the first paint that shows them: a holder's values
        // only change with a new answer, which brings new holders.
        mutable QString valueText;
        mutable QString bookText;
        mutable QString floatText;
        mutable QString sharesText;
        mutable QString changeText;
        mutable QString changePercentText;
    };

    struct ExcludedFiler {
        QString name;
        QString reason;
        QString asOf;
    };

    enum View : int { Holders = 0, Movers = 1, Conviction = 2, NewPositions = 3 };

    explicit InstitutionalOwnershipWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~InstitutionalOwnershipWindow() override;

    static QString managerKindLabel(const QString& code);
    // The last day of a "YYYY-Qn" quarter; invalid for anything else.
    static QDate quarterEndDate(const QString& quarter);
    // "%+.1f%%", "%+.0f%%" from 100 and "%+.0fk%%" from 1000 (absolute).
    static QString formatChangePercent(double percent);

    // The rows of the selected view in its order; valid until the holders change.
    std::vector<const Holder*> viewRows() const;

    const QString& statusText() const { return frame_.status; }
    const QString& lastError() const { return frame_.errorText; }
    const QList<Holder>& holders() const { return holders_; }
    const QList<ExcludedFiler>& excludedFilers() const { return excluded_; }
    int soldOutPositions() const { return soldOutPositions_; }
    bool mixedPeriods() const { return mixedPeriods_; }
    View view() const { return view_; }
    const std::vector<QRect>& chipRects() const { return chipRects_; }
    // The notice shown in place of the table while no data is held.
    QString emptyNotice() const;
    // How many 20-px rows fit from `firstRowTop` above the bottom reserve (30 px with
    // excluded filers, else 17 px).
    static int tableRowCapacity(int firstRowTop, int height, bool hasExcludedFilers);

    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    void ownershipMarkReady(const QString& symbol, qint64 startMs, qint64 endMs, double netShares);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    bool readSymbolAnswer(const QJsonObject& root) override;
    void answerTaken() override;
    void emitOwnershipMark();
    void selectView(View view);
    void repaintContent();
    int paintPeriodLine(QPainter& painter, int y, int width);
    void paintTable(QPainter& painter, int top, int width, int height, int reserve);
    void paintNotReporting(QPainter& painter, int width, int height);
    OwnershipTextCache* rasterTexts(QPainter& painter);

    QString reportQuarter_;
    QString priorQuarter_;
    QList<Holder> holders_;
    QList<ExcludedFiler> excluded_;
    int totalHolders_ = 0;
    int newPositions_ = 0;
    int addedPositions_ = 0;
    int reducedPositions_ = 0;
    int soldOutPositions_ = 0;
    double totalValue_ = 0.0;
    double netShareChange_ = 0.0;
    bool netChangePresent_ = false;
    QString earliestQuarter_;
    QString latestQuarter_;
    bool mixedPeriods_ = false;
    View view_ = Holders;
    // The table's rows in the order of `shownView_` and their scales, kept between
    // repaints until the holders or the view change; `shownView_` < 0 when not made yet.
    std::vector<const Holder*> shownRows_;
    int shownView_ = -1;
    double shownLargestValue_ = 1.0;
    double shownLargestChange_ = 1.0;
    std::vector<QRect> chipRects_;
    // Table cell texts shaped in earlier paints (raster devices only).
    std::unique_ptr<OwnershipTextCache> texts_;
};

} // namespace veltrane
