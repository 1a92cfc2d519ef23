#pragma once

// The onboarding's widgets need a widget application, and its preferences a home of their
// own; whichever test comes first makes the application.

#include "IsolatedHomeFixture.h"

#include <QApplication>
#include <QImage>
#include <QWidget>

namespace veltrane::testing_support {

inline QApplication& onboardingTestApp()
{
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static int argc = 1;
    static char name[] = "dorizar_settings_onboarding_tests";
    static char* argv[] = {name, nullptr};
    // Never destroyed: devices Qt makes for synthesised input go after it at exit.
    static QApplication* app = new QApplication(argc, argv);
    return *app;
}

class OnboardingFixture : public IsolatedHomeFixture {
protected:
    OnboardingFixture() { onboardingTestApp(); }
};

// The chooser, card and ring have no meta-object of their own, so findChildren cannot tell
// them from other widgets.
template <typename T>
int childrenOfType(const QObject& parent)
{
    int count = 0;
    for (QObject* child : parent.findChildren<QObject*>())
        count += dynamic_cast<T*>(child) != nullptr;
    return count;
}

inline QImage renderWidget(QWidget& widget)
{
    return widget.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// Whether any pixel of `area` has exactly that colour.
inline bool holdsColour(const QImage& image, const QRect& area, const QColor& colour)
{
    const QRect inside = area.intersected(image.rect());
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        for (int x = inside.left(); x <= inside.right(); ++x) {
            if (image.pixel(x, y) == colour.rgb())
                return true;
        }
    }
    return false;
}

} // namespace veltrane::testing_support
