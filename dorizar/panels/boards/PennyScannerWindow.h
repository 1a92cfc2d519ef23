// Six momentum lists of sub-$10 stocks side by side, from the backend's penny-scanner
// document; a row whose price moved since the last fetch flashes, a picked row's ticker
// goes out through symbolActivated. The document's rows feed the single-list panels too.
#pragma once

#include <QColor>
#include <QJsonObject>
#include <QHash>
#include <QRect>
#include <QString>
#include <QWidget>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct PennyRow {
    QString symbol;
    double price = 0;
    double chgPct = 0;
    double gapPct = 0;
    bool hasGap = false;
    double floatShares = 0;
    bool hasFloat = false;
    double rvol = 0;
    bool hasRvol = false;
};

inline constexpr char kPennyScannerPath[] = "/api/panels/penny-scanner";
// The document's list keys, in the order the scanner lays them out.
inline constexpr std::array<const char*, 6> kPennyListKeys{"gainers", "premarket", "lowfloat",
                                                           "most_active", "losers", "runners"};

// The rows of one list of the document: rows without a symbol dropped, the optional numbers
// present only when they are (finite) numbers; a missing key gives no rows.
std::vector<PennyRow> pennyRows(const QJsonObject& document, const QString& listKey);

// The texts of a row's cells, shared by the scanner and the single-list panels.
QString pennyPriceText(const PennyRow& row);
QString pennyPercentText(double percent);
QString pennyGapText(const PennyRow& row);
QString pennyFloatText(const PennyRow& row);
QString pennyRvolText(const PennyRow& row);
// Sign colours of the change cells and the amber-when-notable rule of Float and RVOL.
QColor pennySignColour(double value);
QColor pennyGapColour(const PennyRow& row);
QColor pennyFloatColour(const PennyRow& row);
QColor pennyRvolColour(const PennyRow& row);

struct PennyHit {
    QRect rect;
    QString symbol;
};

// A row's six cells (Sym, Last, Chg%, Gap%, Float, RVOL) as drawn, with their colours.
struct PennyCell {
    QString text;
    QColor colour;
};
std::array<PennyCell, 6> pennyCells(const PennyRow& row);
// The symbol of the first hit rectangle holding the point; empty when none does.
QString pennyHitSymbol(const std::vector<PennyHit>& hits, const QPoint& point);

class PennyScannerWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 840;
    static constexpr int kMinimumHeight = 480;
    static constexpr int kRefetchTicks = 15;
    static constexpr int kFlashMs = 120;

    explicit PennyScannerWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~PennyScannerWindow() override;

    EngineHandle* engine() const { return engine_; }
    const std::vector<PennyRow>& list(int index) const { return lists_[size_t(index)]; }
    const QString& status() const { return status_; }
    std::int64_t asOfMs() const { return asOfMs_; }
    const std::vector<PennyHit>& hits() const { return hits_; }
    std::int64_t flashUntil(const QString& symbol) const { return flashUntil_.value(symbol, 0); }
    int flashDir(const QString& symbol) const { return flashDir_.value(symbol, 0); }
    QTimer* refreshTimer() const { return refreshTimer_; }
    QTimer* flashTimer() const { return flashTimer_; }
    int tickCount() const { return ticks_; }

    // Wall-clock milliseconds for flashes and the age label; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    // The whole panel into `painter` over `rect`; paintEvent draws through it.
    void paintPanel(QPainter& painter, const QRect& rect);

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void onSecondTick();
    void onFlashTick();
    bool allEmpty() const;
    std::int64_t now() const;
    void paintSection(QPainter& painter, const QRect& section, const QString& title, const std::vector<PennyRow>& rows,
                      std::int64_t nowMs);

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    std::array<std::vector<PennyRow>, 6> lists_;
    std::int64_t asOfMs_ = 0;
    QString status_;
    QHash<QString, double> lastPrice_;
    QHash<QString, std::int64_t> flashUntil_;
    QHash<QString, int> flashDir_;
    std::vector<PennyHit> hits_;
    int ticks_ = 0;
    std::function<std::int64_t()> clock_;
};

} // namespace veltrane
