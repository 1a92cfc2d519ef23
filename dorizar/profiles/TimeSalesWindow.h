// The dockable Time & Sales panel: a one-line header (title, minimum-size filter, tape
// statistics) over the print table, with "AWAITING TAPE DATA" over it while it is empty.
// It loads the engine-built tape of its symbol from the snapshot store and appends live
// prints between loads. GUI thread only.
#pragma once

#include "marketdata/TradeTick.h"
#include "profiles/MinSizeFilterProxy.h"
#include "profiles/TimeSalesModel.h"

#include <QList>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <deque>

class QLabel;
class QMenu;
class QSpinBox;
class QTableView;
class QVBoxLayout;

namespace veltrane {

class TimeSalesWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int64_t kRateWindowMs = 3000;
    static constexpr int kHeaderRefreshMs = 500;
    static constexpr int kMinSizeStep = 5;

    explicit TimeSalesWindow(QWidget* parent = nullptr);

    QString symbol() const { return symbol_; }
    // Ignores an empty text and the current symbol in any case; otherwise reloads.
    void setSymbol(const QString& symbol);
    void rebuildWorkspace();

    int minSize() const { return minSize_; }
    // Below 0 counts as 0.
    void setMinSize(int minSize);
    double printsPerSecond() const { return printsPerSecond_; }
    int visibleRowCount() const;
    int liveCount() const { return liveCount_; }

    // Empties the table; the tape summary, live count and rate stay.
    void clearTape();

    // One trade-bus batch: prints of this symbol (any case) are queued for the next flush.
    void ingestTrades(const QList<TradeTick>& batch);
    // One print of this symbol with an explicit arrival time, shown at once.
    void addPrint(double price, double size, TapeAggressor side, int64_t timeMs);

    void notePrintTime(int64_t ms);
    void prunePrintTimes(int64_t nowMs);
    void refreshHeader();

    TimeSalesModel* model() const { return model_; }
    MinSizeFilterProxy* filter() const { return filter_; }
    QTableView* table() const { return table_; }
    QLabel* titleLabel() const { return title_; }
    QLabel* statsLabel() const { return stats_; }
    QLabel* emptyOverlay() const { return overlay_; }

public slots:
    void onTimeSalesIngested(const QString& symbol);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void buildHeader(QVBoxLayout* outer);
    void buildTable(QVBoxLayout* outer);
    void resetTapeSummary();
    QString statisticsText() const;
    void fillContextMenu(QMenu& menu);

    QString symbol_ = QStringLiteral("ES");
    int liveCount_ = 0;
    int minSize_ = 0;
    double printsPerSecond_ = 0.0;
    std::deque<int64_t> printTimes_; // oldest first
    // Summary of the last loaded tape.
    double cvd_ = 0.0;
    double volume_ = 0.0;
    double low_ = 0.0;
    double high_ = 0.0;
    int printCount_ = 0;

    TimeSalesModel* model_ = nullptr;
    MinSizeFilterProxy* filter_ = nullptr;
    QTableView* table_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* stats_ = nullptr;
    QLabel* overlay_ = nullptr;
    QSpinBox* minSpin_ = nullptr;
    QTimer headerTimer_;
};

} // namespace veltrane
