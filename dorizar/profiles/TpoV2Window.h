// The market-profile (TPO) window as the shell reaches it.
#pragma once

#include "profiles/ProfileSymbolWindow.h"
#include "ui/ChartTheme.h"

#include <QLabel>
#include <QPainter>
#include <QSettings>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

class TpoV2Window : public ProfileSymbolWindow {
    Q_OBJECT
public:
    explicit TpoV2Window(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : ProfileSymbolWindow(engine, parent)
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(new QLabel(QStringLiteral("TPO"), this));
    }

    QString symbol() const { return symbol_; }
    void setSymbol(const QString& symbol) { symbol_ = symbol.trimmed().toUpper(); }

    const QString& timeframe() const { return timeframe_; }
    // The profile is rebuilt per timeframe; the build itself comes with the TPO panel.
    void rebuildWorkspace() { ++rebuilds_; }
    int rebuildCount() const { return rebuilds_; }

    const ChartTheme& theme() const { return theme_; }
    // A theme that looks the same changes nothing: a new one drops the picture.
    void setTheme(const ChartTheme& theme)
    {
        const uint64_t fingerprint = chartThemeFingerprint(theme);
        if (fingerprint == themeFingerprint_)
            return;
        theme_ = theme;
        themeFingerprint_ = fingerprint;
        pictureDirty = true;
        update();
    }
    bool pictureDirty = true;

    // -- display modes --
    // 0 letters, 1 bars, 2 mixed.
    int renderMode() const { return renderMode_; }
    void setRenderMode(int mode)
    {
        renderMode_ = mode;
        QSettings().setValue(QStringLiteral("tpo/renderMode"), mode);
        update();
    }
    bool gexOverlay = false;
    int compositeSessions() const { return compositeSessions_; }
    // Bounded to 1..8; an unchanged count does nothing.
    void setCompositeSessions(int count)
    {
        const int bounded = std::clamp(count, 1, 8);
        if (bounded == compositeSessions_)
            return;
        compositeSessions_ = bounded;
        QSettings().setValue(QStringLiteral("tpo/compositeSessions"), bounded);
        update();
    }
    // (end of display modes)

public slots:
    // An empty or unchanged timeframe changes nothing.
    void setTimeframe(const QString& timeframe)
    {
        if (timeframe.isEmpty() || timeframe == timeframe_)
            return;
        timeframe_ = timeframe;
        rebuildWorkspace();
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), QColor::fromRgba(theme_.bg));
        pictureDirty = false;
    }

private:
    ChartTheme theme_;
    uint64_t themeFingerprint_ = chartThemeFingerprint(theme_);
    QString symbol_ = QStringLiteral("ES");
    QString timeframe_;
    int renderMode_ = 0;
    int compositeSessions_ = 1;
    int rebuilds_ = 0;
};

} // namespace veltrane
