// One list of the penny-scanner document in a dock of its own, bound to a list key (the
// preset id) and its title; a picked row's ticker goes out through symbolActivated.
#pragma once

#include "panels/boards/PennyScannerWindow.h"
#include "panels/framework/PolledPanel.h"

#include <QString>

#include <vector>

namespace veltrane {

class EngineHandle;

class ScannerPanelWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 280;
    static constexpr int kMinimumHeight = 200;
    static constexpr int kRefreshMs = 30000;

    ScannerPanelWindow(EngineHandle* engine, const QString& presetId, const QString& title, QWidget* parent = nullptr);
    ~ScannerPanelWindow() override;

    // The document's list key this instance shows.
    const QString& presetId() const { return presetId_; }
    const QString& title() const { return title_; }
    const QString& status() const { return frame_.status; }
    const std::vector<PennyRow>& rows() const { return rows_; }
    const std::vector<PennyHit>& hits() const { return hits_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    // The user picked a row's ticker.
    void symbolActivated(const QString& symbol);

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool readAnswer(const QJsonObject& answer) override;

    QString presetId_;
    QString title_;
    std::vector<PennyRow> rows_;
    std::vector<PennyHit> hits_;
};

} // namespace veltrane
