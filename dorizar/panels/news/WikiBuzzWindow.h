// The page-view attention of the linked equity: the latest day's article views against
// their baseline, the ratio grade and the daily trend. It fetches once per symbol change;
// futures are refused without a request.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <vector>

namespace veltrane {

class EngineHandle;

// The ratio value's colour: spike, elevated, fading, else neutral.
QColor wikiBuzzRatioColor(double ratio);
// The trend line's colour: spike, fading, else the up colour.
QColor wikiBuzzLineColor(double ratio);

class WikiBuzzWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 320;
    static constexpr int kMinimumHeight = 220;
    static constexpr int kTransferTimeoutMs = 20000;

    explicit WikiBuzzWindow(EngineHandle* engine, QWidget* parent = nullptr);

    // Called by the shell's link-group wiring with the group's symbol.
    void setSymbol(const QString& symbol);

    const QString& symbol() const { return symbol_; }
    const QString& article() const { return article_; }
    double latest() const { return latest_; }
    double baseline() const { return baseline_; }
    double ratio() const { return ratio_; }
    const std::vector<double>& views() const { return views_; }
    bool hasData() const { return frame_.hasData; }
    const QString& statusText() const { return frame_.status; }
    const QString& lastError() const { return frame_.errorText; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString requestPath() const override;
    bool readAnswer(const QJsonObject& answer) override;

    QString symbol_;
    QString article_;
    double latest_ = 0;
    double baseline_ = 0;
    double ratio_ = 0;
    std::vector<double> views_;
};

} // namespace veltrane
