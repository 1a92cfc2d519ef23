// The positions panel as the shell reaches it: its model, the tick count, the
// footer refresh, the empty-state notice and the scale requests of its rows.
#pragma once

#include "zorevav/PositionsModel.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>

namespace veltrane {

class EngineHandle;

class PositionsWindow : public QWidget {
    Q_OBJECT
public:
    explicit PositionsWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr)
        : QWidget(parent), engine_(engine), model_(engine),
          emptyStateLabel_(new QLabel(QStringLiteral("NO OPEN POSITIONS"), this))
    {
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(emptyStateLabel_);
        emptyStateLabel_->setAlignment(Qt::AlignCenter);
        emptyStateLabel_->hide();
    }

    EngineHandle* engine() const { return engine_; }
    PositionsModel* model() { return &model_; }
    QLabel* emptyStateLabel() const { return emptyStateLabel_; }

    // Refreshes the footer; counted until the footer itself is built.
    void updateSummary() { ++summaryUpdates_; }
    int64_t summaryUpdates() const { return summaryUpdates_; }

    int32_t tickCount = 0;  // marks applied to rows; the shell counts them

signals:
    // `percent` of the position closes; with `reverse` at 100 it is turned around.
    void scaleRequested(const QString& symbol, int percent, bool reverse);

private:
    EngineHandle* engine_ = nullptr;
    PositionsModel model_;
    QLabel* emptyStateLabel_ = nullptr;
    int64_t summaryUpdates_ = 0;
};

} // namespace veltrane
