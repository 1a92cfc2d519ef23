#pragma once

// Small pieces the onboarding's painted widgets share.

#include <QString>

class QToolButton;
class QWidget;

namespace veltrane {

// An overlay that draws over its parent and lets every click through to the widgets below.
void makePassThroughOverlay(QWidget& overlay);

// The text-only SKIP button of the chooser and the tour card: no focus, a pointing hand.
QToolButton* makeSkipButton(QWidget* parent, const QString& toolTip);

} // namespace veltrane
