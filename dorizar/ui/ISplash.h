// What the start-up needs of a splash while it builds the main window.
#pragma once

#include <QString>

class QWidget;

namespace veltrane {

class ISplash {
public:
    virtual ~ISplash() = default;
    virtual void setStatus(const QString& text) = 0;
    // Clamped to 0 ... 1.
    virtual void setProgress(double value) = 0;
    // Closes on the main window when given; the splash then deletes itself.
    virtual void finish(QWidget* mainWindow) = 0;
    virtual QWidget* widget() = 0;
};

} // namespace veltrane
