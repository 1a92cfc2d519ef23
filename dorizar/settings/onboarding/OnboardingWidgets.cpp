/*
 * Sets up two bare widgets for the onboarding screens: a hidden click-through overlay and a skip
 * button whose click the caller connects.
 */
#include "settings/onboarding/OnboardingWidgets.h"

#include "ui/Translate.h"

#include <QToolButton>
#include <QWidget>

namespace veltrane {

void makePassThroughOverlay(QWidget& overlay)
{
    overlay.setAttribute(Qt::WA_TransparentForMouseEvents);
    overlay.setAttribute(Qt::WA_NoSystemBackground);
    overlay.setAttribute(Qt::WA_TranslucentBackground);
    overlay.setFocusPolicy(Qt::NoFocus);
    // Hidden from the start, so an overlay appears when its owner calls show().
    overlay.hide();
}

QToolButton* makeSkipButton(QWidget* parent, const QString& toolTip)
{
    auto* skip = new QToolButton(parent);
    skip->setFocusPolicy(Qt::NoFocus);
    skip->setToolButtonStyle(Qt::ToolButtonTextOnly);
    skip->setText(translate(QStringLiteral("SKIP")));
    skip->setCursor(Qt::PointingHandCursor);
    skip->setToolTip(toolTip);
    return skip;
}

} // namespace veltrane
