/*
 * Checks the plan that turns a study list into the overlays to draw. The plan goes through the
 * entries in list order, passes over hidden studies and those without an overlay, and during a
 * drag also leaves out the overlays that depend on the pointer. Each overlay carries its kind, the
 * study behind it and the inputs its drawing needs. The tests work on the list and the plan alone
 * and paint nothing.
 */
#include "charts/ChartStudyOverlays.h"

#include "studies/ChartStudyList.h"

#include <gtest/gtest.h>

#include <vector>

namespace veltrane {
namespace {

using StudyOverlayKind = ChartStudyOverlays::Kind;

// Reduces a plan to its kinds, so one vector comparison covers the number of overlays, their kinds
// and their order.
std::vector<StudyOverlayKind> studyOverlayKinds(const std::vector<ChartStudyOverlays::Overlay>& overlays)
{
    std::vector<StudyOverlayKind> kinds;
    for (const ChartStudyOverlays::Overlay& overlay : overlays)
        kinds.push_back(overlay.kind);
    return kinds;
}

TEST(ChartStudyOverlays, EachVisibleOverlayStudyDrawsInListOrderAndThePointerOnesWaitOutADrag)
{
    ChartStudyList list;
    // Eleven studies give ten overlays, because sma has none. It sits at index 1 on purpose for
    // the checks below: a plan index and a list index differ from there on. An id of 0 means the
    // type wasn't added.
    for (const char* type : {"greeks", "sma", "payoff", "deltacone", "vegacone", "cone", "algocone", "sigma", "rr",
                             "swings", "trendarchitect"})
        ASSERT_NE(list.add(QString::fromLatin1(type)), 0u) << type;
    const std::vector<StudyOverlayKind> all = {
        StudyOverlayKind::Greeks,   StudyOverlayKind::Payoff,       StudyOverlayKind::DeltaCone,
        StudyOverlayKind::VegaCone, StudyOverlayKind::VolCone,      StudyOverlayKind::ForecastCone,
        StudyOverlayKind::Sigma,    StudyOverlayKind::RiskReward,   StudyOverlayKind::Structure,
        StudyOverlayKind::TrendPanel,
    };
    EXPECT_EQ(studyOverlayKinds(ChartStudyOverlays::plan(list, false)), all) << "the average draws no overlay";
    // The greeks and the four cones drop out during a drag, which leaves five of the ten. The rest
    // keep their order.
    const std::vector<StudyOverlayKind> dragged = {StudyOverlayKind::Payoff, StudyOverlayKind::Sigma,
                                                   StudyOverlayKind::RiskReward, StudyOverlayKind::Structure,
                                                   StudyOverlayKind::TrendPanel};
    EXPECT_EQ(studyOverlayKinds(ChartStudyOverlays::plan(list, true)), dragged);

    // The first entry is the greeks study. With it hidden the plan starts at payoff, which is
    // entry 2 of the list because the average comes between them.
    list.entry(list.entries().front().id)->visible = false;
    const std::vector<ChartStudyOverlays::Overlay> shown = ChartStudyOverlays::plan(list, false);
    ASSERT_EQ(shown.size(), all.size() - 1);
    EXPECT_EQ(shown.front().kind, StudyOverlayKind::Payoff) << "a hidden study draws nothing";
    EXPECT_EQ(shown.front().id, list.entries()[2].id);
    EXPECT_EQ(shown.front().study, list.entries()[2].study.get());
    // The two pointers have different types, so they are compared as plain addresses.
    EXPECT_EQ(static_cast<const void*>(shown.back().trend), static_cast<const void*>(shown.back().study))
        << "the panel reads the trend study itself";
}

TEST(ChartStudyOverlays, EachOverlayCarriesTheInputsItDrawsWith)
{
    ChartStudyList list;
    const quint64 greeks = list.add(QStringLiteral("greeks"));
    const quint64 payoff = list.add(QStringLiteral("payoff"));
    const quint64 vegacone = list.add(QStringLiteral("vegacone"));
    const quint64 algocone = list.add(QStringLiteral("algocone"));
    const quint64 rr = list.add(QStringLiteral("rr"));
    for (const quint64 id : {greeks, payoff, vegacone, algocone, rr})
        ASSERT_NE(id, 0u);

    // The plan follows the order of adding: 0 greeks, 1 payoff, 2 vegacone, 3 algocone, 4 rr. The
    // indexes below depend on it.
    std::vector<ChartStudyOverlays::Overlay> overlays = ChartStudyOverlays::plan(list, false);
    ASSERT_EQ(overlays.size(), 5u);
    EXPECT_TRUE(overlays[0].delta) << "the greeks' defaults: delta shown";
    EXPECT_FALSE(overlays[0].vega);
    EXPECT_EQ(overlays[1].structure, 1) << "the first structure by default";
    EXPECT_TRUE(overlays[4].longPlan);

    // A choice counts from 0 while an overlay's structure counts from 1, so choice 3 becomes
    // structure 4, and 99 is held to the last one, 7.
    const auto choice = [](int64_t i) { return studies::InputValue{.kind = studies::InputKind::Choice, .i = i}; };
    list.setInput(greeks, "delta", {.kind = studies::InputKind::Bool, .b = false});
    list.setInput(greeks, "vega", {.kind = studies::InputKind::Bool, .b = true});
    list.setInput(payoff, "structure", choice(3));
    list.setInput(vegacone, "structure", choice(99));
    list.setInput(algocone, "model", choice(1));
    list.setInput(rr, "dir", choice(1));
    list.setInput(rr, "ratio", {.kind = studies::InputKind::Real, .d = 2.5});
    // Planned again, since the overlays from the earlier call hold the inputs as they were then.
    overlays = ChartStudyOverlays::plan(list, false);
    ASSERT_EQ(overlays.size(), 5u);
    EXPECT_FALSE(overlays[0].delta);
    EXPECT_TRUE(overlays[0].vega);
    EXPECT_EQ(overlays[1].structure, 4);
    EXPECT_EQ(overlays[2].structure, 7) << "a structure past the last is the last";
    // The model is passed on as the choice itself, without the step of one that the structure
    // gets.
    EXPECT_EQ(overlays[3].model, 1);
    EXPECT_FALSE(overlays[4].longPlan);
    EXPECT_DOUBLE_EQ(overlays[4].ratio, 2.5);
}

} // namespace
} // namespace veltrane
