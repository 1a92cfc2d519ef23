#pragma once

// The leading indicators table: the composite leading indicator of each country (100 is
// the long-term trend) and its change on the month.

#include "panels/economy/MacroTableFrame.h"

#include <vector>

namespace veltrane {

struct CliRow {
    QString country;
    double cli = 0;
    double change = 0;
};

class OecdCliWindow : public MacroTableFrame {
    Q_OBJECT
public:
    explicit OecdCliWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<CliRow>& rows() const { return rows_; }
    const QString& dataDate() const { return dataDate_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readAnswer(const QJsonObject& answer) override;
    bool holdsRows() const override { return !rows_.empty(); }

private:
    std::vector<CliRow> rows_;
    QString dataDate_;
};

} // namespace veltrane
