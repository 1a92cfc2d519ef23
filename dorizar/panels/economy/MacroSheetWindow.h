// The generic macro sheet: one row per economic series, grouped in sections, with the
// latest print, its changes, its place in a range and its age. Rows come either one series
// at a time from their own paths, in list order, or all at once from one sheet path.
#pragma once

#include "panels/economy/MacroSeriesRow.h"
#include "panels/framework/PerfPanel.h"

#include <QByteArray>
#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QRect>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

class MacroSheetWindow : public PerfPanel {
    Q_OBJECT
public:
    // Stale or offline once a series failed; loading until every series answered.
    PanelDataState dataState() const override;
    static constexpr int kRefreshIntervalMs = 21600000;
    static constexpr int kRetryIntervalMs = 90000;
    static constexpr int kSeriesTimeoutMs = 12000;
    static constexpr int kSheetTimeoutMs = 25000;

    // The smallest base a percentage is read from, as a share of the largest size the
    // series' history shows.
    static constexpr double kReadablePercentBase = 0.1;
    // Whether a move from `base` to `current` reads as a percentage: a base of the same sign,
    // not near zero beside the series' history.
    static bool percentChangeReadable(const MacroSeriesRow& row, double base, double current);

    struct MonthChange {
        double change = 0;
        bool inPoints = false;
        bool valid = false;
    };

    // Per-series mode: the specs are fetched one after another, in list order.
    MacroSheetWindow(EngineHandle* engine, const QString& title, const QString& source,
                     QList<MacroSheetSeries> series, QWidget* parent = nullptr);
    // Sheet mode: one reply carries every row; the sheet starts with none.
    MacroSheetWindow(EngineHandle* engine, const QString& title, const QString& source, const QString& sheetPath,
                     QWidget* parent = nullptr);
    ~MacroSheetWindow() override;

    EngineHandle* engine() const { return engine_; }
    const QString& title() const { return title_; }
    const QString& englishTitle() const { return title_; }
    const QString& source() const { return source_; }
    const QString& sheetPath() const { return sheetPath_; }
    const QString& endpoint() const { return sheetPath_; }
    const QList<MacroSeriesRow>& series() const { return series_; }
    const QString& commonRangeLabel() const { return commonRangeLabel_; }
    const QString& commonAvgLabel() const { return commonAvgLabel_; }
    std::size_t fetchCursor() const { return fetchCursor_; }
    std::int64_t lastUpdatedMs() const { return lastUpdatedMs_; }
    int failures() const { return failures_; }
    const QList<QRect>& rowRects() const { return rowRects_; }
    int hoverIndex() const { return hoverIndex_; }
    const QTimer* refreshTimer() const { return refreshTimer_; }
    const QTimer* retryTimer() const { return retryTimer_; }

    // Fills the row from one series object; false (row untouched) unless it is live.
    bool parseMacroSeries(const QJsonObject& object, MacroSeriesRow& row);
    // Rebuilds the rows from a reply's "rows" array; an empty array keeps the old rows.
    void applySheetRows(const QJsonObject& object);

    // `prefix` and the number with the row's decimals, grouped in threes; no unit.
    static QString formatSeriesValue(const MacroSeriesRow& row, double number);
    // "+1.5", "+0.0", "−1.5" (a typographic minus).
    static QString formatSignedFixed(double number, int precision);
    // The change of `value` against the history point nearest `months` before the last one.
    static MonthChange changeOverMonths(const MacroSeriesRow& row, int months);
    // "yyyy-MM-dd", "yyyy-MM" (last day of the month) or "yyyy" (31 December); else invalid.
    static QDate parseObservationDate(const QString& text);

    // As a left click on the row does.
    void activateRow(int row);

    void paintContent(QPainter& painter, const QRect& rect) override;

signals:
    void seriesActivated(const QString& catalogKey);

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void showEvent(QShowEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct PaintCache;

    MacroSheetWindow(EngineHandle* engine, const QString& title, const QString& source, QWidget* parent);
    // `today` is the local date ages are counted to.
    bool readSeries(const QJsonObject& object, MacroSeriesRow& row, const QDate& today);
    void fetchNextSeries();
    void failCurrentSeries(const QString& error);
    void failSheet(const QString& reason);
    void noteCommonLabel(const QString& text, QString& common, bool& mixed);
    int rowAt(const QPoint& at) const;
    // The rows changed: the next paint formats and measures them again.
    void contentChanged();
    PaintCache& paintCacheFor(const QPainter& painter, const QFont& rowFont);

    EngineHandle* engine_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QString title_;
    QString source_;
    QString sheetPath_;
    QString commonRangeLabel_;
    QString commonAvgLabel_;
    bool rangeLabelMixed_ = false;
    bool avgLabelMixed_ = false;
    QList<MacroSeriesRow> series_;
    std::size_t fetchCursor_ = 0;
    std::int64_t lastUpdatedMs_ = 0;
    int failures_ = 0;
    QList<QRect> rowRects_;
    int hoverIndex_ = -1;
    // A sheet-mode failure while no rows are held: the feed is down, not merely undated.
    bool sheetDown_ = false;
    // Row texts, their widths and shaped texts, kept between paints while the rows, the
    // font and the language stay the same: a hover repaint reshapes nothing.
    std::uint64_t dataSerial_ = 0;
    std::unique_ptr<PaintCache> paintCache_;
};

// The sheet's footer: how many series it holds and where they come from.
QString macroSeriesLine(int series, const QString& source);

} // namespace veltrane
