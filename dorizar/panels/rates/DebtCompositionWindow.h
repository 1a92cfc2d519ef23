// What US public debt is made of: the total and its monthly change, the marketable and
// non-marketable parts, a stacked bar of the marketable debt by instrument and their table.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kDebtCompositionPath[] = "/api/panels/debt-composition";

struct DebtClass {
    QString label;
    double totalB = 0;
    double sharePct = 0;
};

// Fixed per instrument, the muted text colour for any other label.
QColor debtClassColor(const QString& label);

// The segment widths of the stacked bar: each share held to 0..100, all scaled down when they
// add up to more than 100, so the segments never run past the bar.
std::vector<int> debtSegmentWidths(const std::vector<DebtClass>& classes, int barWidth);

class DebtCompositionWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 21600000;

    explicit DebtCompositionWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<DebtClass>& classes() const { return classes_; }
    bool live() const { return live_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    double totalB_ = 0;
    bool hasTotal_ = false;
    double marketableB_ = 0;
    double nonmarketableB_ = 0;
    double billSharePct_ = 0;
    bool hasBillShare_ = false;
    double momTotalChgB_ = 0;
    bool hasMom_ = false;
    std::vector<DebtClass> classes_;
    QString asOf_;
    bool live_ = false;
};

} // namespace veltrane
