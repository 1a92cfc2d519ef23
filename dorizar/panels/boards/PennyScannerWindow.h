// Six momentum lists of sub-$10 stocks side by side, from the backend's penny-scanner
// document; a row whose price moved since the last fetch flashes, a picked row's ticker
// goes out through symbolActivated. The document's rows feed the single-list panels too.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>
#include <QJsonObject>
#include <QHash>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

class QPainter;
class QTimer;

namespace veltrane {

class EngineHandle;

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

class PennyScannerWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 840;
    static constexpr int kMinimumHeight = 480;
    static constexpr int kRefetchTicks = 15;
    static constexpr int kFlashMs = 120;

    explicit PennyScannerWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);
    ~PennyScannerWindow() override;

    const std::vector<PennyRow>& list(int index) const { return lists_[size_t(index)]; }
    const QString& status() const { return frame_.status; }
    std::int64_t asOfMs() const { return asOfMs_; }
    const std::vector<PennyHit>& hits() const { return hits_; }
    std::int64_t flashUntil(const QString& symbol) const { return flashUntil_.value(symbol, 0); }
    int flashDir(const QString& symbol) const { return flashDir_.value(symbol, 0); }
    QTimer* flashTimer() const { return flashTimer_; }

    // Wall-clock milliseconds for flashes and the age label; tests set their own.
    void setClock(std::function<std::int64_t()> clock) { clock_ = std::move(clock); }
    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    void onFlashTick();
    bool allEmpty() const;
    std::int64_t now() const;
    void paintSection(QPainter& painter, const QRect& section, const QString& title, const std::vector<PennyRow>& rows,
                      std::int64_t nowMs);

    QTimer* flashTimer_ = nullptr;
    std::array<std::vector<PennyRow>, 6> lists_;
    std::int64_t asOfMs_ = 0;
    QHash<QString, double> lastPrice_;
    QHash<QString, std::int64_t> flashUntil_;
    QHash<QString, int> flashDir_;
    std::vector<PennyHit> hits_;
    std::function<std::int64_t()> clock_;
};

} // namespace veltrane
