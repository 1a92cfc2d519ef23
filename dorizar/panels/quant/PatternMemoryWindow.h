// "What Happened Last Time": the earlier sessions whose stretch of minutes looked most like
// the one ending at a chosen minute, and what followed them; any match can be replayed.
#pragma once

#include "panels/framework/PerfPanel.h"
#include "ui/dense/DenseFormats.h"

#include <QColor>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <limits>
#include <vector>

class QJsonValue;

namespace veltrane {

class PanelDataFetcher;

// One earlier moment that resembled the query. t is in epoch seconds; the four moves are in
// points, NaN when the answer lacked them. onAnswer() keeps only entries with a positive t.
struct PatternMatch {
    qint64 t = 0;
    double score = 0;
    double fwd15 = std::numeric_limits<double>::quiet_NaN();
    double fwd60 = std::numeric_limits<double>::quiet_NaN();
    double best60 = std::numeric_limits<double>::quiet_NaN();
    double worst60 = std::numeric_limits<double>::quiet_NaN();
};

// Spread of one outcome over many sessions. up is a fraction that is printed as a percentage. The
// zeros are just the values before a reply: readOutcomeStats() puts NaN where a percentile or up
// is absent.
struct OutcomeStats {
    int n = 0;
    double up = 0;
    double p25 = 0;
    double p50 = 0;
    double p75 = 0;
};

// One minute of the fan. It carries no time of its own: its index in the list plus one is the
// minute.
struct PathPoint {
    double p25 = std::numeric_limits<double>::quiet_NaN();
    double p50 = std::numeric_limits<double>::quiet_NaN();
    double p75 = std::numeric_limits<double>::quiet_NaN();
};

QColor pointsColor(double value);
QString formatFractionPercent(double value);
QString formatDisplayTime(qint64 epochMs, const QString& format);
QString formatCoverageDate(const QString& text);
OutcomeStats readOutcomeStats(const QJsonValue& value);

class PatternMemoryWindow : public PerfPanel {
    Q_OBJECT
public:
    enum State { Idle = 0, Reading = 1, Answered = 2, Failed = 3 };
    static constexpr int kQueryTimeoutMs = 30'000;

    explicit PatternMemoryWindow(QWidget* parent = nullptr);
    ~PatternMemoryWindow() override;

    void query(const QString& symbol, qint64 tMs, const QString& label);
    void onAnswer(const QByteArray& body);
    void onQueryFailed(int status);
    QString statusWord() const;
    QString statLine(int row) const;
    bool replayMatch(int row);
    void setQueryForTest(const QString& symbol, qint64 tMs);
    int matchCount() const { return int(matchList.size()); }
    const QString& failureText() const { return failureText_; }
    // The self-tests' names: a query set without asking the backend, and the failure sentence.
    void primeForTest(const QString& symbol, qint64 tMs) { setQueryForTest(symbol, tMs); }
    const QString& detailText() const { return failureText_; }

    State currentState() const { return state; }
    const QString& querySymbol() const { return symbol; }
    qint64 queryTimeMs() const { return tMs; }
    int windowLength() const { return windowMinutes; }
    const QList<PatternMatch>& matches() const { return matchList; }
    const QList<PathPoint>& path() const { return fanPath; }
    int firstRow() const { return scrollRow; }

signals:
    // Both ends of the range are epoch milliseconds, and contextLine is already translated.
    void replayRequested(const QString& symbol, qint64 fromMs, qint64 toMs, const QString& contextLine);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    void paintAnswer(QPainter& painter, const QRect& rect, int y);
    void paintFan(QPainter& painter, const QRect& plot);

    // Created as a child of this widget, so Qt deletes it along with the panel.
    PanelDataFetcher* fetcher = nullptr;
    State state = Idle;
    QString symbol;
    QString label;
    QString failureText_;
    // Epoch milliseconds; while it is 0 the context line isn't drawn.
    qint64 tMs = 0;
    qint64 asOfSecs = 0;
    int windowMinutes = 30;
    double queryClose = 0;
    int coverageSessions = 0;
    QString coverageFirst;
    QString coverageLast;
    QList<PatternMatch> matchList;
    // Indexed by table row: +15 min, +60 min, best close, worst close. baseRate has the first two
    // only.
    std::array<OutcomeStats, 4> matchStats{};
    std::array<OutcomeStats, 2> baseRate{};
    QList<PathPoint> fanPath;
    // Index in matchList of the topmost painted row.
    int scrollRow = 0;
    // Element i here and in rowMatchIndex describe the same painted row, so the two must be
    // cleared and extended together.
    std::vector<QRect> rowRects;
    std::vector<int> rowMatchIndex;
};

} // namespace veltrane
