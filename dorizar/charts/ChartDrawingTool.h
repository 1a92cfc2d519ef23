// The tool the chart's left button places drawings with, whether the owner lets the trader
// author drawings at all, whether the owner refused to store the last one (the tool then
// stays), and what each click of the tool makes. `Tool` is the chart's own tool enum, which
// Qt's meta-object needs inside the class.
#pragma once

#include "charts/ChartDrawingPlacement.h"
#include "charts/ChartDrawingStyleMenu.h"
#include "journal/LevelObject.h"

#include <QString>

#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

namespace veltrane {

// The tool value without a name: only the self-test sets it, and with it presses on the
// plot neither select nor create drawings.
inline constexpr int kChartDisabledDrawTool = 8;

// One click of the tool: taken by a tool placed by clicks, the anchors it stored so far, or
// the drawing the last click made (not yet stamped with the symbol and style).
struct ChartDrawingClick {
    bool taken = false;
    bool advanced = false;
    std::optional<LevelObject> made;
};

// Guarantees: the tool never changes without the placement in progress being dropped, so
// anchors are never carried from one tool to another; with authoring off the tool is the
// disabled one; a refusal to store counts for the one request it answered.
template <typename Tool>
class ChartDrawingTool {
public:
    static constexpr Tool kDisabled = Tool(kChartDisabledDrawTool);

    Tool current() const { return tool_; }
    bool authoring() const { return authoring_; }

    // A new tool drops any placement in progress; false (nothing changed) for the tool in force.
    bool select(Tool tool, ChartDrawingPlacement& placement)
    {
        if (tool == tool_)
            return false;
        tool_ = tool;
        placement.clear();
        return true;
    }
    // Off: the disabled tool and no placement; true when that changed the tool.
    bool setAuthoring(bool on, ChartDrawingPlacement& placement)
    {
        authoring_ = on;
        if (on)
            return false;
        placement.clear();
        return std::exchange(tool_, kDisabled) != kDisabled;
    }
    // A tool that places drawings is in force (neither Select nor the disabled one).
    bool placing() const { return tool_ != Tool::Select && tool_ != kDisabled; }
    // Escape: back to Select with no placement; true when a placing tool was in force.
    bool escape(ChartDrawingPlacement& placement)
    {
        const bool was = placing();
        placement.clear();
        tool_ = Tool::Select;
        return was;
    }
    // The second point of a Trendline or Fib may be held to an angle with Shift.
    bool constrainsAngle() const { return tool_ == Tool::Trendline || tool_ == Tool::Fib; }

    // The owner could not store the drawing it is being asked for.
    void noteNotStored() { notStored_ = true; }
    // Runs `ask` (the request to store) and tells whether the owner took the drawing: the
    // tool is then spent.
    bool store(const std::function<void()>& ask)
    {
        notStored_ = false;
        ask();
        return !std::exchange(notStored_, false);
    }

    // Where a made drawing goes to be stored: `listening` says whether anybody can store it,
    // `ask` asks. Set once by the chart; until then nothing is made.
    void setStore(std::function<bool()> listening, std::function<void(const LevelObject&)> ask)
    {
        listening_ = std::move(listening);
        ask_ = std::move(ask);
    }
    // The drawing made, stamped with `symbol` and the active style, is asked to be stored;
    // true when the owner took it and the tool is spent. With nobody to store it the
    // drawing would be gone at once, so the tool is not spent on it.
    bool create(LevelObject obj, const QString& symbol)
    {
        if (!listening_ || !ask_ || !listening_())
            return false;
        const LevelObject made = stamped(std::move(obj), symbol);
        return store([&] { ask_(made); });
    }

    ChartPlacementShape placementShape() const
    {
        switch (tool_) {
        case Tool::Trendline:
        case Tool::Fib:
        case Tool::RiskReward:
            return ChartPlacementShape::Line;
        case Tool::Rect:
        case Tool::Vpvr:
            return ChartPlacementShape::Box;
        case Tool::Channel:
        case Tool::Fork:
            return ChartPlacementShape::ThreeAnchors;
        case Tool::Horizontal:
            return ChartPlacementShape::Horizontal;
        default:
            return ChartPlacementShape::None;
        }
    }

    bool placedByClicks() const
    {
        switch (tool_) {
        case Tool::Horizontal:
        case Tool::Trendline:
        case Tool::Fib:
        case Tool::Rect:
        case Tool::Avwap:
        case Tool::RiskReward:
        case Tool::Vpvr:
        case Tool::Gann:
        case Tool::Channel:
        case Tool::Fork:
        case Tool::Text:
        case Tool::Vertical:
        case Tool::Arrow:
        case Tool::PriceLabel:
            return true;
        default:
            return false;
        }
    }

    // One click at (price, bar time) on `frame`: an anchor stored or the drawing made. Not
    // taken for the tools that are not placed by clicks (Select, Zone, Measure, disabled).
    ChartDrawingClick click(ChartDrawingPlacement& placement, double price, int64_t timeMs,
                            const ChartDrawingFrame& frame) const
    {
        ChartDrawingClick out;
        if (!placedByClicks())
            return out;
        out.taken = true;
        switch (tool_) {
        case Tool::Horizontal:
            if (price > 0)
                out.made = at(LevelObject::kPlainLevel, price, 0);
            return out;
        case Tool::Channel:
        case Tool::Fork: {
            const std::optional<ChartDrawingPlacement::ThreeAnchors> anchors = placement.clickThree({price, timeMs});
            if (!anchors) {
                out.advanced = true;
                return out;
            }
            LevelObject obj = at(tool_ == Tool::Channel ? LevelObject::kChannel : LevelObject::kFork,
                                 anchors->first.price, anchors->first.timeMs);
            obj.price2 = anchors->second.price;
            obj.t2_ms = anchors->second.timeMs;
            obj.price3 = anchors->third.price;
            obj.t3_ms = anchors->third.timeMs;
            out.made = obj;
            return out;
        }
        case Tool::Avwap:
            if (timeMs >= 1)
                out.made = at(LevelObject::kAvwap, price, timeMs);
            return out;
        case Tool::Gann:
            if (timeMs >= 1) {
                LevelObject obj = at(LevelObject::kGann, price, timeMs);
                obj.params_json = QStringLiteral("{\"unit\":%1,\"angles\":511}")
                                      .arg(ChartDrawingPlacement::gannUnit(frame), 0, 'f', 6);
                out.made = obj;
            }
            return out;
        case Tool::Vertical:
            if (timeMs >= 1) {
                LevelObject obj = at(LevelObject::kVertical, price, timeMs);
                obj.alert_armed = false;
                out.made = obj;
            }
            return out;
        case Tool::Text:
        case Tool::PriceLabel:
            if (timeMs >= 1 && price > 0) {
                LevelObject obj = at(LevelObject::kNote, price, timeMs);
                obj.alert_armed = false;
                if (tool_ == Tool::PriceLabel)
                    obj.note = QString::number(price, 'f', frame.decimals);
                out.made = obj;
            }
            return out;
        default:
            break;
        }
        const std::optional<ChartDrawingPlacement::TwoAnchors> anchors = placement.clickTwo({price, timeMs});
        if (!anchors) {
            out.advanced = true;
            return out;
        }
        LevelObject obj = at(twoClickKind(), anchors->first.price, anchors->first.timeMs);
        obj.price2 = anchors->second.price;
        obj.t2_ms = anchors->second.timeMs;
        if (tool_ == Tool::RiskReward)
            obj.price3 = obj.price1 + 2 * (obj.price1 - obj.price2);
        if (tool_ == Tool::Vpvr)
            obj.params_json = QStringLiteral("{\"rows\":24,\"va\":70}");
        out.made = obj;
        return out;
    }

    // The zone of a press at startPrice released at endPrice; none unless both are above 0
    // and more than a tick apart.
    static std::optional<LevelObject> zone(double startPrice, double endPrice, double tick)
    {
        if (!(startPrice > 0) || !(endPrice > 0) || !(std::abs(startPrice - endPrice) > tick))
            return std::nullopt;
        LevelObject obj = at(LevelObject::kZone, startPrice, 0);
        obj.price2 = endPrice;
        return obj;
    }
    // The ZIGZAG the chart menu adds, with its default reversal and depth.
    static LevelObject zigZag()
    {
        LevelObject obj;
        obj.kind = LevelObject::kZigZag;
        obj.params_json = QStringLiteral("{\"reversalPct\":3.0,\"depth\":3}");
        return obj;
    }
    // What the owner is asked to store: a new object of the symbol in the active style.
    static LevelObject stamped(LevelObject obj, const QString& symbol)
    {
        obj.id = 0;
        obj.symbol = symbol;
        ChartDrawingStyleMenu::applyActiveStyle(obj);
        return obj;
    }

private:
    std::function<bool()> listening_;
    std::function<void(const LevelObject&)> ask_;
    // The kind a two-click tool creates.
    int32_t twoClickKind() const
    {
        switch (tool_) {
        case Tool::Trendline:
            return LevelObject::kTrend;
        case Tool::Fib:
            return LevelObject::kFib;
        case Tool::Rect:
            return LevelObject::kBox;
        case Tool::RiskReward:
            return LevelObject::kRiskReward;
        case Tool::Vpvr:
            return LevelObject::kVpvr;
        case Tool::Arrow:
            return LevelObject::kArrow;
        default:
            return -1;
        }
    }
    static LevelObject at(int32_t kind, double price, int64_t timeMs)
    {
        LevelObject obj;
        obj.kind = kind;
        obj.price1 = price;
        obj.t1_ms = timeMs;
        return obj;
    }

    Tool tool_ = Tool(0);
    bool authoring_ = true;
    bool notStored_ = false;
};

} // namespace veltrane
