// The active chart timeframe, and the one spelling of timeframe ids that the bus and
// the chart canvas share. GUI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

// The table's own spelling of a timeframe id ("1d" → "1D", "4H" → "4h", "1M" → "1m";
// the monthly id is "1MN"), matched ignoring case. Range, tick, point-and-figure and
// custom ids ("R1", "T500", "PF1x3", "45m") come back unchanged, not even trimmed.
QString canonicalTimeframe(const QString& timeframe);
// Whether the id is one of the table's time intervals (any case): not a range, tick,
// point-and-figure, brick or custom id.
bool isTableTimeframe(const QString& timeframe);

class TimeframeBus : public QObject {
    Q_OBJECT

public:
    explicit TimeframeBus(QObject* parent = nullptr);

    const QString& timeframe() const { return timeframe_; }

public slots:
    // Canonicalises first; an empty or unchanged result changes nothing.
    void setTimeframe(const QString& timeframe);

signals:
    void timeframeChanged(const QString& timeframe);

private:
    QString timeframe_ = QStringLiteral("1m");
};

} // namespace veltrane
