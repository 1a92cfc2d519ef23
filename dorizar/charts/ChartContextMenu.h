// The chart's right-click menu entries: built from a copy of the chart's state at the
// pointer, each entry reporting what was chosen to the chart, which acts on it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QAction;
class QDate;
class QMenu;
class QObject;
class QWidget;

namespace veltrane {

// What an entry asks of the chart.
enum class ChartMenuCommand {
    PickSymbol,
    SetTimeframe,
    AskMinutes,
    AskRange,
    AskTicks,
    AskSeconds,
    AskRenko,
    AskPointAndFigure,
    AskJumpDate,
    SetChartType,
    SetCandleStyle,
    SetLinkTag,
    ToggleAreaFill,
    ToggleTrendPanel,
    SetScaleMode,
    ToggleInverted,
    TogglePriceLock,
    ResetView,
    CopySnapshot,
    Buy,
    Sell,
    AlertAt,
    ReplayFromBar,
    PatternMemoryForBar,
    PickCompareSymbol,
    ClearCompare,
    ToggleCompareSpread,
    AddZigZag,
    // The magnet's new state is the choice's flag.
    SetMagnet,
    ClearAllDrawings,
};

// A chosen entry: the timeframe id or symbol it carries, the index of a choice of
// kind (chart type, candle style, link group, scale mode), the price of an order or
// alert with its flag (a stop order; an alert above the reference), or the bar.
struct ChartMenuChoice {
    ChartMenuCommand command = ChartMenuCommand::ResetView;
    QString text;
    int index = -1;
    double price = 0;
    bool flag = false;
    int64_t bar = -1;
};

// The chart as the menu shows it.
struct ChartMenuState {
    QString symbol;
    QString timeframe;
    int64_t timeframeMs = 0;
    bool film = false;
    bool trading = false;
    double lastPrice = 0;
    // The price under the pointer as the axis reads it, not yet on the tick.
    double pointerPrice = 0;
    double tick = 0;
    int chartType = 0;
    int candleStyle = 0;
    int linkTag = 0;
    int scaleMode = 0;
    bool areaFill = false;
    bool inverted = false;
    bool priceLocked = false;
    bool trendStudy = false;
    bool trendPanelHidden = false;
    // The readout's price at the pointer (0 off the plot) and what an alert is above at.
    double alertPrice = 0;
    double alertReference = 0;
    // The gamma levels' prices as they came and the alert entries' texts, highest first.
    bool priceRangeShown = false;
    QList<double> gammaLevelPrices;
    QStringList gammaAlertTexts;
    // The bar under the pointer, -1 off the bars.
    int64_t pointerBar = -1;
    bool replayConnected = false;
    // An index future whose pattern memory has a listener.
    bool patternMemoryConnected = false;
    // The compare symbol (empty for none) and whether its spread pane shows.
    QString compareSymbol;
    bool compareSpread = false;
    bool magnetOn = true;
    qsizetype drawingCount = 0;
};

// The window a replay from a bar asks for.
struct ChartReplayWindow {
    int64_t fromMs = 0;
    int64_t toMs = 0;
};

// Guarantees: the state is the one at construction, whatever the chart does after; every
// entry reports exactly the choice it was built with, and only while the context lives;
// order entries are offered only at a positive price on the tick away from the last trade.
class ChartContextMenu {
public:
    using Sink = std::function<void(const ChartMenuChoice&)>;

    // Choices reach `sink` while `context` lives.
    ChartContextMenu(ChartMenuState state, QObject* context, Sink sink);

    // The price the order entries offer and place: the pointer's price on the tick;
    // nullopt when it is not positive, is the last trade or trading is off.
    std::optional<double> orderPrice() const;

    void addOrderEntries(QMenu& menu) const;
    void addSymbolEntry(QMenu& menu) const;
    void addTimeframeMenu(QMenu& menu) const;
    void addChartTypeMenus(QMenu& menu) const;
    void addLinkGroupMenu(QMenu& menu) const;
    // The "Compare" and "Drawings" submenus.
    void addCompareMenu(QMenu& menu) const;
    void addDrawingsMenu(QMenu& menu) const;
    void addViewEntries(QMenu& menu) const;
    // Alerts and the requests to other windows; `readouts` adds the readout entries
    // where they belong among them.
    void addPointerEntries(QMenu& menu, const std::function<void()>& readouts) const;

    // The bar-size prompts: the timeframe id of the answer; empty when cancelled or
    // answered with nothing usable.
    static QString askTimeframe(QWidget* parent, ChartMenuCommand ask, const QString& timeframe,
                                int64_t timeframeMs, const QString& symbol);
    // The date typed, starting at shownMs's date; nullopt when cancelled. An unreadable
    // answer sets `unreadable`.
    static std::optional<QDate> askJumpDate(QWidget* parent, int64_t shownMs, bool* unreadable);
    static QString jumpDateUnreadableText();
    // Where the date prompt starts: the first bar in view (the last loaded one past the
    // end), now without bars. `storedTimeAt` gives a loaded bar's stored time.
    static int64_t jumpStartMs(int64_t loadedBars, int64_t firstVisible,
                               const std::function<double(int64_t)>& storedTimeAt, int64_t nowMs);

    // A bar's time padded by its interval (a minute to a quarter hour) either side,
    // never past now.
    static ChartReplayWindow replayWindow(int64_t barMs, int64_t timeframeMs, int64_t nowMs);
    static QString replayLine(const QString& symbol, const QString& timeframe, int64_t barMs);
    // The last whole minute of the bar, never past now's minute.
    static int64_t patternLastMinute(int64_t barMs, int64_t timeframeMs, int64_t nowMs);
    // The minute a time falls in, before 1970 as well.
    static int64_t minuteStart(int64_t ms);
    // A bar's start in ms from its stored time: stored seconds are scaled.
    static int64_t barStartMs(double storedTime);

private:
    void addBarTypeMenus(QMenu& menu) const;
    void addPriceScaleMenu(QMenu& menu) const;
    void addGammaAlertMenu(QMenu& menu, bool separatorFirst) const;
    QAction* report(QMenu& menu, const QString& text, const ChartMenuChoice& choice) const;
    QAction* reportChecked(QMenu& menu, const QString& text, bool checked, const ChartMenuChoice& choice) const;
    void reportPreset(QMenu& menu, const QString& text, const QString& id) const;

    ChartMenuState state_;
    QObject* context_;
    Sink sink_;
};

} // namespace veltrane
