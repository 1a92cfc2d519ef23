// One quote board at a time: the backend's catalogue of board presets grouped by region,
// the chosen preset's rows polled with breadth counts and change flashes, and the user's
// own list ("MY LIST") kept in the settings. Painted as tiles or as a dense table.
#pragma once

#include "panels/boards/BoardTextCache.h"
#include "panels/framework/PolledPanel.h"

#include <QRect>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

inline constexpr char kBoardWatchlistKey[] = "prefs/board_watchlist";
inline constexpr char kBoardRegionKey[] = "prefs/board_region";
inline constexpr char kStockStyleKey[] = "prefs/stock_style";
inline constexpr char kMyListPresetId[] = "my-list";

struct BoardPreset {
    QString id;
    QString label;
    QString region;
};

struct BoardRow {
    QString ticker;
    QString name;
    QString group;
    QString ccy;
    double last = 0;
    bool hasLast = false;
    double chgPct = 0;
    bool hasChgPct = false;
    double turnover = 0;
    bool hasTurnover = false;
    std::int64_t changedAtMs = 0;
    int direction = 0;
    // Shown texts, formatted at the first paint after the reply that set the values: a
    // flash repaints every frame with the same numbers.
    mutable QString priceText;
    mutable QString changeText;
    mutable QString turnoverText;
};

struct BoardHitArea {
    QRect rect;
    QString ticker;
};

// "—" when not finite; 1, 2 or 3 decimals from 1000, 10 and below.
QString formatBoardPrice(double value);
// "+" for rises, two decimals, "%".
QString formatBoardPercent(double value);
// Adds the Windows CJK fonts, once per process; nothing where there is no fonts folder.
void registerCjkFonts();
QFont cjkFallbackFont(const QFont& font);

// The stored list: split at ",", empty parts dropped.
QStringList boardWatchlist();
void saveBoardWatchlist(const QStringList& codes);

class MarketBoardWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 820;
    static constexpr int kMinimumHeight = 340;
    static constexpr int kDefaultPollMs = 20000;
    static constexpr int kFlashMs = 900;
    static constexpr int kMaxTabs = 8;
    static constexpr int kMaxChips = 14;

    explicit MarketBoardWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~MarketBoardWindow() override;

    // Shows that preset's board now, or once the catalogue arrives.
    void selectPreset(const QString& id);
    // The preset asked for and not yet applied, else the one shown.
    QString selectedPreset() const { return pendingPresetId_.isEmpty() ? presetId_ : pendingPresetId_; }

    std::vector<BoardPreset> presetsInRegion() const;
    void loadPreset(const BoardPreset& preset);
    // Asks for the shown preset's board, or says why it cannot.
    void fetchBoard();
    bool isMyList() const { return presetId_ == QLatin1String(kMyListPresetId); }

    void paintContent(QPainter& painter, const QRect& rect) override;

    // Wall-clock milliseconds for the change flashes; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }

    const std::vector<BoardRow>& rows() const { return rows_; }
    const std::vector<BoardPreset>& presets() const { return presets_; }
    const QStringList& regions() const { return regions_; }
    int regionIndex() const { return regionIndex_; }
    const QString& presetId() const { return presetId_; }
    const QString& presetLabel() const { return presetLabel_; }
    const QString& status() const { return frame_.status; }
    const QString& filter() const { return filter_; }
    bool tileView() const { return tileView_; }
    bool catalogueLoaded() const { return catalogueLoaded_; }
    int advancing() const { return advancing_; }
    int declining() const { return declining_; }
    int noPrice() const { return noPrice_; }
    int total() const { return total_; }
    const QString& noPriceLabel() const { return noPriceLabel_; }
    const QStringList& missing() const { return missing_; }
    const std::vector<BoardHitArea>& hitAreas() const { return hitAreas_; }
    const std::array<QRect, kMaxTabs>& tabRects() const { return tabRects_; }
    const std::array<QRect, kMaxChips>& chipRects() const { return chipRects_; }
    QTimer* flashTimer() const { return flashTimer_; }

signals:
    void symbolActivated(const QString& ticker);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    // The catalogue until it is loaded, then the shown preset's board; nothing for a
    // preset id the request cannot carry.
    QString requestPath() const override;
    bool readAnswer(const QJsonObject& reply) override;
    void afterAnswer() override;
    QString cataloguePath() const;
    QString boardPath() const;
    // Why the shown preset's board cannot be asked for; empty when it can.
    QString boardRefusal() const;
    void onFlashTick();
    // False, with nothing chosen, for a catalogue without presets.
    bool takeCatalogue(const QJsonObject& reply);
    void takeBoard(const QJsonObject& reply);
    void choosePreset(const BoardPreset& preset);
    bool flashRunning(std::int64_t now) const;
    std::int64_t now() const;
    // False, with the reason in the status, for a code holding ",".
    bool addToWatchlist(const QString& code);
    bool removeFromWatchlist(const QString& code);
    void setFeedback(const QString& text);
    bool matchesFilter(const BoardRow& row) const;
    const BoardHitArea* hitAt(const QPoint& point) const;
    void paintTiles(QPainter& painter, const QRect& rect, int top);
    void paintTable(QPainter& painter, const QRect& rect, int top);

    QTimer* flashTimer_ = nullptr;
    std::vector<BoardRow> rows_;
    // The word an answer leaves over the frame's ("Loading …" after the catalogue,
    // "STALE" for a degraded board); empty for the frame's own.
    QString answerStatus_;
    QString exchangeStamp_;
    QString sortedBy_;
    QString emptyHint_;
    QStringList missing_;
    int advancing_ = 0;
    int declining_ = 0;
    int noPrice_ = 0;
    QString noPriceLabel_;
    int total_ = 0;
    std::vector<BoardPreset> presets_;
    QStringList regions_;
    int regionIndex_ = 0;
    QString presetId_;
    QString presetLabel_;
    bool catalogueLoaded_ = false;
    QString pendingPresetId_;

    QString filter_;
    bool tileView_ = true;
    QString hoverTicker_;
    std::array<QRect, kMaxTabs> tabRects_{};
    std::array<QRect, kMaxChips> chipRects_{};
    int tabCount_ = 0;
    int chipCount_ = 0;
    std::vector<BoardHitArea> hitAreas_;
    BoardTextCache textCache_;
    std::function<std::int64_t()> clock_;
};

} // namespace veltrane
