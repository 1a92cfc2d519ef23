// The global macro monitor: seventeen fixed cross-asset markers under section bands, each
// with its last price, change, day range and where the price sits in it. One batched quote
// every 20 s while visible; a changed price flashes its row; a row click sets the active symbol.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QRect>
#include <QString>

#include <array>
#include <vector>

class QTimer;

namespace veltrane {

class SymbolBus;

struct MacroMonitorEntry {
    const char* symbol;
    const char* name;
    const char* group;
    const char* format;
    int decimals;
};

struct MacroQuoteRow {
    double last = 0;
    double prevClose = 0;
    double change = 0;
    double changePct = 0;
    double open = 0;
    double high = 0;
    double low = 0;
    bool hasQuote = false;
    double flash = 0;
    int flashDirection = 1;
    QRect hitRect;
};

inline constexpr std::array<MacroMonitorEntry, 17> kMacroMonitorEntries = {{
    {"DXY", "Dollar Index", "FX", "%.2f", 2},
    {"EUR", "Euro", "FX", "%.4f", 4},
    {"JPY", "Yen (USD/JPY)", "FX", "%.2f", 2},
    {"GBP", "Pound", "FX", "%.4f", 4},
    {"5Y", "UST 5-Year", "RATES", "%.3f", 3},
    {"10Y", "UST 10-Year", "RATES", "%.3f", 3},
    {"30Y", "UST 30-Year", "RATES", "%.3f", 3},
    {"SPX", "S&P 500", "EQUITY", "%.1f", 1},
    {"NDX", "Nasdaq 100", "EQUITY", "%.1f", 1},
    {"RUT", "Russell 2000", "EQUITY", "%.1f", 1},
    {"VIX", "Volatility", "VOL", "%.2f", 2},
    {"GC", "Gold", "METALS", "%.1f", 1},
    {"SI", "Silver", "METALS", "%.2f", 2},
    {"HG", "Copper", "METALS", "%.3f", 3},
    {"WTI", "Crude Oil", "ENERGY", "%.2f", 2},
    {"BTC", "Bitcoin", "CRYPTO", "%.0f", 0},
    {"ETH", "Ethereum", "CRYPTO", "%.1f", 1},
}};

class MacroDashboardWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    // The flashes fade on this tick; the quotes are asked every kRequestMs while shown.
    static constexpr int kTickMs = 1000;
    static constexpr int kRequestMs = 20000;
    static constexpr int kMinWidth = 560;
    // The header, seven bands and seventeen rows at their smallest: nothing clipped.
    static constexpr int kMinHeight = 17 + 7 * 14 + 17 * 14;

    explicit MacroDashboardWindow(SymbolBus* symbolBus, QWidget* parent = nullptr);

    // "/api/panels/batch-quote?symbols=DXY,EUR,…,ETH".
    static QString quotesPath();

    SymbolBus* symbolBus() const { return bus_; }
    const std::vector<MacroQuoteRow>& rows() const { return rows_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

public slots:
    // Fades the flashes of changed prices.
    void onTick();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;

    SymbolBus* bus_;
    QTimer* tickTimer_ = nullptr;
    std::vector<MacroQuoteRow> rows_;
};

} // namespace veltrane
