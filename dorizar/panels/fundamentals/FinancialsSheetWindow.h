// The quarterly statements of the active symbol's company as filed with the SEC: income
// statement, balance sheet and cash flow, with computed margins and free cash flow, a
// year-over-year column and a trend line per item.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QList>
#include <QStringList>

#include <vector>

namespace veltrane {

struct SheetRow {
    QString section;
    QString label;
    QString key;
    QString unit;
    // One entry per period, newest first; NaN: no value.
    std::vector<double> values;
    std::vector<bool> derived;
    bool computed = false;
};

// One value as the sheet shows it: "—" for none, a leading minus sign for a loss.
QString formatSheetValue(const QString& unit, double value);

class FinancialsSheetWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit FinancialsSheetWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~FinancialsSheetWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;

    QStringList periodLabels;
    QList<SheetRow> sheetRows;
    bool noFiler = false;

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void dropBusData() override;

private:
    int paintRow(QPainter& painter, const SheetRow& row, int top, int rowIndex, int width, int shown, int colWidth);
};

} // namespace veltrane
