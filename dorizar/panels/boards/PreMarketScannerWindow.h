// The day's market movers ordered by the size of their gap, tagged with why they move and
// narrowed by a filter; a press on a row makes its symbol the workspace symbol.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QString>

#include <vector>

class QComboBox;

namespace veltrane {

class SymbolBus;

struct MoverRow {
    QString symbol;
    double lastPrice = 0;
    double change = 0;  // fraction
    double gap = 0;     // fraction
    double volume = 0;
    double rvol = 0;
    bool at52wHigh = false;
    bool at52wLow = false;
    QString tag;
};

// The first rule that holds: 52-week high or low, gap of at least 2 % either way, RVOL of
// at least 3, then the sign of the change.
QString moverTag(const MoverRow& row);
// Whether a row passes the filter box's index (0 all, 1 gap up, 2 gap down, 3 RVOL, 4 highs).
bool moverPassesFilter(const MoverRow& row, int filterIndex);

class PreMarketScannerWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 760;
    static constexpr int kMinimumHeight = 460;
    static constexpr int kRefreshSeconds = 30;
    static constexpr int kRowHeight = 18;

    explicit PreMarketScannerWindow(SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~PreMarketScannerWindow() override;

    SymbolBus* symbolBus() const { return symbolBus_; }
    const std::vector<MoverRow>& rows() const { return rows_; }
    const std::vector<int>& visibleRows() const { return visibleRows_; }
    int drawnRows() const { return drawnRows_; }
    const QString& statusText() const { return frame_.status; }
    bool isLive() const { return frame_.status == QLatin1String(kFrameLive); }
    QComboBox* filterBox() const { return filterBox_; }
    int firstRowTop() const { return firstRowTop_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    void onFilterChanged();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void buildFilterBar();

    SymbolBus* symbolBus_;
    QComboBox* filterBox_ = nullptr;
    std::vector<MoverRow> rows_;
    std::vector<int> visibleRows_;
    int firstRowTop_ = 0;
    int rowHeight_ = 0;
    // Rows the last paint drew above the footer: a press below them picks nothing.
    int drawnRows_ = 0;
};

} // namespace veltrane
