// A second symbol drawn against the chart's own: the symbol, whether its spread pane
// shows, and the table built from its stored history off the GUI thread.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <memory>

namespace veltrane {

struct CompareSeriesData;

// The spread pane's value range: the spreads in view padded by a tenth, a flat spread
// widened to +-1, never a zero span.
struct ChartSpreadScale {
    double top = 0;
    double bottom = 0;
    double span = 1;
};

// Guarantees: the symbol is trimmed, upper-cased and never the chart's own; a table is
// installed only when not empty, and only the build submitted last installs one; every
// change of what is drawn moves the generation.
class ChartCompareState {
public:
    const QString& symbol() const { return symbol_; }
    bool isActive() const { return !symbol_.isEmpty(); }
    bool isSpread() const { return spread_; }
    // Null until a non-empty table is installed.
    const std::shared_ptr<const CompareSeriesData>& data() const { return data_; }
    bool hasData() const;
    const QByteArray& bytes() const { return bytes_; }
    const QByteArray& pendingBytes() const { return pendingBytes_; }
    qulonglong token() const { return token_; }
    int buildsSubmitted() const { return buildsSubmitted_; }
    uint64_t generation() const { return generation_; }

    // False when the symbol, read as the chart reads it, is the one there is; a change
    // drops the table.
    bool setSymbol(const QString& symbol, const QString& chartSymbol);
    // Drops the table and both bodies; a build in flight is ignored when it arrives.
    void clear();
    bool setSpread(bool on);

    // Whether a build may start: a symbol, and none in flight.
    bool canBuild() const { return isActive() && token_ == 0; }
    // The stored body to build from; false for an empty one or the one on screen.
    bool takeBody(const QByteArray& body);
    void noteSubmitted(qulonglong token);
    // The submitted build's table (null when the job threw); true when it was installed.
    bool install(std::shared_ptr<const CompareSeriesData> data);

    // The compare close at a chart bar's time; 0 when the table has none.
    double closeAt(double rawBarTime) const;
    // The chart's close less the compare close; NaN where either has no price.
    double spreadAt(double ownClose, double rawBarTime) const;
    static ChartSpreadScale spreadScale(double low, double high);

private:
    QString symbol_;
    bool spread_ = false;
    std::shared_ptr<const CompareSeriesData> data_;
    QByteArray bytes_;
    QByteArray pendingBytes_;
    qulonglong token_ = 0;
    int buildsSubmitted_ = 0;
    uint64_t generation_ = 0;
};

} // namespace veltrane
