// The ladder's right-click menu as entries built from a small state: each entry's text, the
// submenus it sits in, whether it is checked or enabled and the effect it asks for, so the
// menu's content is known without a window, and the window only carries the effects out.
#pragma once

#include "dom/DomLadderSettings.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QMenu;
class QWidget;

namespace veltrane {

// The footprint menu's choice of a bar of `minutes`, in the language's number form.
QString footprintMinutesChoiceText(int minutes);

class DomContextMenu {
public:
    // What the menu reflects.
    struct State {
        double rowPrice = 0; // the price of the row clicked; 0 off the rows
        QString rowPriceText;
        bool rowPriceAbove = true; // at or above the market: an alert on a rise
        int tickGroup = 1;
        double footprintBrick = 0;
        int footprintMinutes = 1;
        int sizePct = 90;
        bool tapePacedFade = false;
        bool reconTape = false;
        int reconTapeStyle = kReconTapeBlocks;
        int statsBoxPlacement = 1;
        bool keepCentered = false;
        bool gpuActive = false;
        QString renderText; // how the ladder renders, shown as it stands
        bool hasPrice = false;
        bool wholeSession = true;
    };
    enum class Effect : uint8_t {
        None,
        AlertAbove,
        AlertBelow,
        Columns,
        FlowSettings,
        TickGroup,
        FootprintMinutes,
        FootprintBrick,
        SizeEmphasis,
        TapePacedFade,
        ReconTapeStyle,
        StatsPlacement,
        KeepCentered,
        GpuRender,
        RetestGpu,
        ResetDelta,
    };
    struct Entry {
        QStringList path; // the submenus it sits in, outermost first
        QString text;     // empty: a separator
        Effect effect = Effect::None;
        double value = 0; // the price, ticks, minutes, points, percent, style, placement or reset it chooses
        bool checkable = false;
        bool checked = false;
        bool exclusive = false;   // one of its submenu's choices
        bool toggles = false;     // its effect takes the new checked state
        bool enabled = true;
        bool menuEnabled = true;  // whether its submenu can be opened
    };
    using Apply = std::function<void(const Entry& entry, bool on)>;

    // The entries in the order shown.
    static std::vector<Entry> entries(const State& state);
    // The menu of the entries, parented to `owner`; a chosen entry goes to `apply` while
    // the owner lives.
    static std::unique_ptr<QMenu> build(const std::vector<Entry>& entries, QWidget* owner, const Apply& apply);
};

} // namespace veltrane
