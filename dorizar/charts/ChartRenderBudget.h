// The GUI time the charts of one window may spend drawing in full within one update of
// that window. A new minute moves every chart's bars and eases its price range, so on a
// desk of twenty charts each of them drew in full in the same update, for a third of a
// second. Past the budget a chart shows its last frame once more and draws on its next
// tick; the first chart of an update, a chart that already waited its turn and a chart
// the trader is working on always draw. Off (a budget of 0) unless the terminal sets it.
#pragma once

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

class QEvent;

namespace veltrane {

class ChartRenderBudget : public QObject {
    Q_OBJECT
public:
    static constexpr int kMaxWaits = 2;

    static ChartRenderBudget& instance();

    void setBudgetMs(double ms);
    double budgetMs() const { return budgetMs_; }
    bool enabled() const { return budgetMs_ > 0; }

    // Counts the window's updates from now on; once per window is enough.
    void watch(QWidget* window);
    // Whether a chart that has waited `waits` updates may draw in full now.
    bool mayRender(int waits) const;
    void spend(double ms) { spentMs_ += ms; }
    double spentMs() const { return spentMs_; }

    // An update of a window begins: the budget is whole again.
    void beginUpdate() { spentMs_ = 0; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;

    double budgetMs_ = 0;
    double spentMs_ = 0;
    std::vector<QPointer<QWidget>> windows_;
};

} // namespace veltrane
