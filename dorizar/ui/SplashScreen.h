// The in-process splash, shown when the splash child process cannot be started.
#pragma once

#include "ui/ISplash.h"

#include <QSplashScreen>
#include <QString>

namespace veltrane {

class SplashScreen : public QSplashScreen, public ISplash {
    Q_OBJECT
public:
    SplashScreen(const QString& version, int variant);
    ~SplashScreen() override;

    void setStatus(const QString& text) override;
    void setProgress(double value) override;
    void finish(QWidget* mainWindow) override;
    QWidget* widget() override;

protected:
    void drawContents(QPainter* painter) override;

private:
    QString version_;
    int variant_;
    QString status_;
    double progress_ = 0.0;
};

// A new splash showing the skyline design with no status and no progress; it deletes
// itself once finished. Not shown yet.
ISplash* makeSplashScreen(const QString& version);

} // namespace veltrane
