#pragma once

// The economic surprise panel: the aggregate surprise z-score with the backend's regime
// word and each recent release's actual, expectation and z-score, grouped by category.

#include "panels/economy/MacroTableFrame.h"

#include <vector>

namespace veltrane {

struct SurpriseRow {
    QString label;
    QString category;
    QString units;
    double actual = 0;
    double expected = 0;
    double z = 0;
    bool hasActual = false;
    bool hasZ = false;
};

class EconSurpriseWindow : public MacroTableFrame {
    Q_OBJECT
public:
    explicit EconSurpriseWindow(EngineHandle* engine, QWidget* parent = nullptr);
    ~EconSurpriseWindow() override;

    const std::vector<SurpriseRow>& rows() const { return rows_; }
    double aggregateZ() const { return aggregateZ_; }
    bool aggregatePresent() const { return aggregatePresent_; }
    const QString& regime() const { return regime_; }
    const QString& topBeatLabel() const { return topBeatLabel_; }
    const QString& topMissLabel() const { return topMissLabel_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readAnswer(const QJsonObject& answer) override;
    bool holdsRows() const override { return !rows_.empty(); }

private:
    std::vector<SurpriseRow> rows_;
    double aggregateZ_ = 0;
    bool aggregatePresent_ = false;
    QString regime_;
    QString topBeatLabel_;
    QString topMissLabel_;
};

} // namespace veltrane
