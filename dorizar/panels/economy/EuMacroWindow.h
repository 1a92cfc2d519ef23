#pragma once

// The EU macro panel: HICP inflation (headline and core) and unemployment per member and
// aggregate, coloured against fixed thresholds, with range bars across all listed rows.

#include "panels/economy/MacroTableFrame.h"

#include <vector>

namespace veltrane {

struct EuMacroRow {
    QString name;
    double hicp = 0;
    double core = 0;
    double unemp = 0;
    bool hasHicp = false;
    bool hasCore = false;
    bool hasUnemp = false;
    bool agg = false;
};

// Where the columns of the EU table start at a width; every value in pixels.
struct EuMacroLayout {
    bool showCore = false;
    int pitch = 50;
    int countryW = 0;
    int barW = 0;
    int hicpX = 0;
    int coreX = 0;
    int hicpBarX = 0;
    int unempX = 0;
    int unempBarX = 0;
};

class EuMacroWindow : public MacroTableFrame {
    Q_OBJECT
public:
    explicit EuMacroWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<EuMacroRow>& rows() const { return rows_; }
    const QString& hicpPeriod() const { return hicpPeriod_; }
    const QString& unempPeriod() const { return unempPeriod_; }
    qint64 asOfMs() const { return asOfMs_; }
    qint64 fetchedAtMs() const { return fetchedAtMs_; }

    static EuMacroLayout layoutFor(int width, bool anyCore);
    // The upper middle of the present unemployment rates; 0 when none is present.
    static double unempMedian(const std::vector<EuMacroRow>& rows);

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    bool readAnswer(const QJsonObject& answer) override;
    bool holdsRows() const override { return !rows_.empty(); }

private:
    std::vector<EuMacroRow> rows_;
    QString hicpPeriod_;
    QString unempPeriod_;
    qint64 asOfMs_ = 0;
    qint64 fetchedAtMs_ = 0;
};

} // namespace veltrane
