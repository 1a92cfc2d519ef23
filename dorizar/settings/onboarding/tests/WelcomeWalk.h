#pragma once

// Walks a first-launch chooser as a user does: one kind, some of its markets, on through
// the style (for stocks) and the extras to the review.

#include "settings/onboarding/WelcomeChooser.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace veltrane::testing_support {

inline void walkWelcomeToReview(WelcomeChooser& chooser, int kind, std::initializer_list<int> markets)
{
    chooser.setStep(WelcomeChooser::Trade);
    chooser.enterStep();
    chooser.pickTile(kind);
    for (const int market : markets)
        chooser.pickTile(market);
    chooser.advance();
    if (chooser.step() == WelcomeChooser::Style)
        chooser.advance();
    chooser.advance();
    ASSERT_EQ(chooser.step(), WelcomeChooser::Review);
}

} // namespace veltrane::testing_support
