// The context menu: cluster filter presets and search, the cell view and the per-symbol
// imbalance thresholds.
#include "profiles/FootprintV2Window.h"

#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QMenu>

#include <algorithm>

namespace veltrane {

namespace {

// minTotal is compared with buy plus sell volume, minRatio with one side against the other. A
// ratio of 1 leaves size as the sole condition.
struct ClusterPreset {
    const char* text;
    double minTotal;
    double minRatio;
};

constexpr ClusterPreset kClusterPresets[] = {
    {"Big clusters (>= 100)", 100, 1},
    {"Strong imbalance (>= 3:1)", 0, 3},
    {"Big + imbalanced (>= 100, 3:1)", 100, 3},
};

// view goes unchanged to setCellView and, as cellView_, into the cell text painter, so renumbering
// an entry changes what the cells show.
struct CellViewChoice {
    const char* text;
    int view;
};

constexpr CellViewChoice kCellViews[] = {
    {"Bid × Ask (sell | buy)", 0},
    {"Delta (buy − sell)", 1},
    {"Total (buy + sell)", 2},
};

constexpr int kDefaultClusterSize = 100;

// The house prompt has no integer form yet; Qt's own dialog stands in.

} // namespace

// Labels, the check mark and the clear entry are taken from the window's state during this call,
// so the menu has to be filled anew each time it opens.
void FootprintV2Window::fillContextMenu(QMenu& menu, const QPoint& /*at*/)
{
    connect(menu.addAction(QString::fromUtf8("Find clusters…")), &QAction::triggered, this,
            &FootprintV2Window::askClusterFilter);
    menu.addSeparator();
    // The preset is captured by value because the lambda runs long after the loop variable is
    // gone.
    for (const ClusterPreset& preset : kClusterPresets)
        connect(menu.addAction(QString::fromUtf8(preset.text)), &QAction::triggered, this,
                [this, preset] { setClusterFilter(preset.minTotal, preset.minRatio); });
    if (clusterFilterOn_) {
        menu.addSeparator();
        connect(menu.addAction(QStringLiteral("Clear cluster filter")), &QAction::triggered, this,
                &FootprintV2Window::clearClusterFilter);
    }
    menu.addSeparator();
    QMenu* views = menu.addMenu(QStringLiteral("Cell view"));
    for (const CellViewChoice& choice : kCellViews) {
        QAction* action = views->addAction(QString::fromUtf8(choice.text));
        action->setCheckable(true);
        // The actions share no action group; this comparison alone decides which entry is ticked.
        action->setChecked(choice.view == cellView_);
        connect(action, &QAction::triggered, this, [this, view = choice.view] { setCellView(view); });
    }
    menu.addSeparator();
    const QString shownSymbol = symbol_.isEmpty() ? translate(QStringLiteral("this symbol")) : symbol_;
    // The template is translated before the values go in, so the lookup key stays constant. The
    // three-argument arg() replaces all places in one pass, so a "%2" inside a symbol would not be
    // expanded.
    const QString imbalanceText = translate(QString::fromUtf8("Imbalance marks for %1  (%2:1, min %3)…"))
                                      .arg(shownSymbol, QString::number(imbalanceRatio_, 'g', 3),
                                           QString::number(imbalanceMinVolume_, 'g', 4));
    connect(menu.addAction(imbalanceText), &QAction::triggered, this, &FootprintV2Window::askImbalanceSettings);
}

void FootprintV2Window::setClusterFilter(double minTotal, double minRatio)
{
    clusterMinTotal_ = minTotal;
    clusterMinRatio_ = minRatio;
    clusterFilterOn_ = true;
    update();
}

// Nothing is stored until both prompts are confirmed; cancelling either one leaves the current
// filter as it was.
void FootprintV2Window::askClusterFilter()
{
    const QString title = QStringLiteral("Find clusters");
    bool ok = false;
    const int total =
        prompt::getInt(this, title, QStringLiteral("Minimum cell size (buy + sell contracts):"),
                       clusterMinTotal_ > 0 ? int(clusterMinTotal_) : kDefaultClusterSize, 0, 100000000, 10, &ok);
    if (!ok)
        return;
    // The ratio is raised to 1 first because the prompt accepts nothing lower.
    const int ratio =
        prompt::getInt(this, title, QStringLiteral("Minimum imbalance (N:1, one side vs the other; 1 = size only):"),
                       int(std::max(clusterMinRatio_, 1.0)), 1, 1000, 1, &ok);
    if (!ok)
        return;
    // Size 0 with ratio 1 sets no condition and so switches the filter off, while 0 with 3 gives a
    // filter on ratio alone.
    if (total > 0 || ratio > 1)
        setClusterFilter(total, ratio);
    else if (clusterFilterOn_)
        clearClusterFilter();
}

void FootprintV2Window::askImbalanceSettings()
{
    const QString title = QString::fromUtf8("Imbalance marks — %1").arg(symbol_);
    bool ok = false;
    // The prompt takes whole numbers, so the stored ratio is rounded for display: 2.5 is offered
    // as 3.
    const int ratio = prompt::getInt(
        this, title, QStringLiteral("Light a cell when one side is at least N times the opposite diagonal (N:1):"),
        int(imbalanceRatio_ + 0.5), 1, kMaxImbalanceRatio, 1, &ok);
    if (!ok)
        return;
    // Cancelling here also drops the ratio just entered, since both values are applied together.
    const int minVolume =
        prompt::getInt(this, title,
                       QStringLiteral("...and only when that side traded at least this many contracts (0 = no size floor):"),
                       int(imbalanceMinVolume_ + 0.5), 0, kMaxImbalanceMinVolume, 10, &ok);
    if (ok)
        setImbalanceSettings(ratio, minVolume);
}

} // namespace veltrane
