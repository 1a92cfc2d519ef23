// One filings tape of the panel catalog: the document at its path shown in the filings
// tape layout, with the hero label, sub line and legend the document brings.
#pragma once

#include "panels/ownership/FilingsTapePanel.h"

namespace veltrane {

class EdgarTapeWindow : public FilingsTapePanel {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 360;
    static constexpr int kMinimumHeight = 290;

    EdgarTapeWindow(EngineHandle* engine, const QString& path, const QString& title, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    // The names the catalog's series panels share.
    const QString& endpoint() const { return path(); }
    const QString& bigTitle() const { return title_; }
    const QString& heroLabel() const { return tape().heroLabel; }
    const QString& sub() const { return tape().sub; }
    const QString& footer() const { return tape().footer; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString title_;
};

} // namespace veltrane
