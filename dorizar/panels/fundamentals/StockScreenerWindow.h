// The SEC filers of the whole market side by side on as-filed figures, screened and sorted
// by the backend. A chip steps through the backend's screens, a column header re-sorts and
// a row click makes its ticker the active symbol.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QList>
#include <QRect>

namespace veltrane {

struct ScreenerRow {
    QString ticker;
    QString name;
    double revenue = 0.0;
    double revenueGrowth = 0.0;
    double grossMargin = 0.0;
    double opMargin = 0.0;
    double netMargin = 0.0;
    double roe = 0.0;
    double fcf = 0.0;
    double fcfMargin = 0.0;
    double debtToEquity = 0.0;
    double currentRatio = 0.0;
    double cashToAssets = 0.0;
    double fScore = 0.0;
    double zDoublePrime = 0.0;
};

struct ScreenerScreen {
    QString key;
    QString label;
    QString rule;
};

struct ScreenerColumn {
    const char* key;
    const char* header;
    int width;
    int decimals;
    bool money;
    bool sortTarget;
    bool signColour;
    double ScreenerRow::*field;
};

// The request of a screen, sort and direction, every value encoded.
QString stockScreenerPath(const QString& screenKey, const QString& sortKey, bool descending);

class StockScreenerWindow : public PolledPanel {
    Q_OBJECT
public:
    explicit StockScreenerWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~StockScreenerWindow() override;

    using PolledPanel::fetcher;
    // The screener reports no data state.
    PanelDataState dataState() const override { return PerfPanel::dataState(); }

    void paintContent(QPainter& painter, const QRect& rect) override;
    // A cell's text and colour.
    static dense::ColoredText cellText(const ScreenerColumn& column, double value);

    QList<ScreenerRow> rows;
    QList<ScreenerScreen> screens;
    QString screenKey;
    QString screenLabel;
    QString screenRule;
    QString sortKey = QStringLiteral("revenue");
    bool sortDescending = true;
    int matchedCount = 0;
    int universeCount = 0;
    QString periodText;
    QList<QRect> headerRects;
    QList<QRect> rowRects;
    QRect chipRect;
    int hoveredRow = -1;
    // The bus a row click moves (may be null).
    SymbolBus* bus = nullptr;

protected:
    QString requestPath() const override;
    bool readAnswer(const QJsonObject& answer) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void stepScreen(bool forward);
};

// The line under the head: how many of the filers the screen matched, over `period`.
QString filersMatchText(int matched, int filers, const QString& period);

} // namespace veltrane
