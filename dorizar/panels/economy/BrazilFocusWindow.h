#pragma once

// The Brazil focus panel: the forecasters' consensus median of each indicator for each
// forecast year, heat-coloured favourable to adverse, with the first year's place in the
// row's range.

#include "panels/economy/LiveDashboardFrame.h"

#include <QStringList>

#include <vector>

namespace veltrane {

struct BrazilFocusRow {
    QString label;
    QString unit;
    std::vector<double> values;
    std::vector<bool> present;
};

class BrazilFocusWindow : public LiveDashboardFrame {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 3600000;
    // Narrower year columns are not drawn: the years past them are left out.
    static constexpr int kMinYearColumn = 40;

    explicit BrazilFocusWindow(EngineHandle* context, QWidget* parent = nullptr);
    ~BrazilFocusWindow() override;

    const QStringList& years() const { return years_; }
    const std::vector<BrazilFocusRow>& rows() const { return rows_; }
    int forecasterCount() const { return forecasterCount_; }
    const QString& asOfText() const { return asOfText_; }
    qint64 lastOkMs() const { return lastOkMs_; }
    const QString& lastError() const { return lastError_; }

    // How many of `count` years fit at `width`.
    static int shownYears(int width, int count);
    static QString flashKey(const QString& label, const QString& year);

protected:
    int readRows(const QJsonObject& answer, std::int64_t nowMs) override;
    void noteFailure(const QString& reason) override { lastError_ = reason; }
    bool holdsRows() const override { return !rows_.empty(); }
    bool hasBody() const override { return !rows_.empty() && !years_.isEmpty(); }
    dense::ColoredText headerStatus(std::int64_t nowMs) const override;
    QColor fillColor() const override;
    void paintBody(QPainter& painter, int top, std::int64_t nowMs) override;
    LiveDashboardFooter footer() const override;

private:
    QStringList years_;
    std::vector<BrazilFocusRow> rows_;
    int forecasterCount_ = 0;
    QString asOfText_;
    qint64 lastOkMs_ = 0;
    QString lastError_;
    QHash<QString, double> lastValue_;
};

// The caption's survey size, followed by `asOf` (" - <date>" or empty).
QString forecastersText(int forecasters, const QString& asOf);
// The caption's note when the panel is too narrow for every year.
QString shownYearsText(int shown, int years);

} // namespace veltrane
