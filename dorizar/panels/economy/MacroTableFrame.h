#pragma once

// The frame of the economic table panels (the global macro matrix, the EU macro panel, the
// leading indicators, the inflation monitor and the surprise panel): one backend path,
// a status word, rows replaced by every good answer and kept through failures. Each panel
// gives its own fetch rhythm and wording through its options.

#include "panels/framework/PerfPanel.h"
#include "panels/framework/PanelFrame.h"
#include "ui/dense/DenseFormats.h"

#include <QJsonObject>
#include <QString>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct MacroTableOptions {
    const char* path;
    int timeoutMs;
    int refreshIntervalMs;
    // Fetches only while shown, and at every show.
    bool fetchWhileShown;
    // A 60 s retry after a failure and a 1 s repaint of the header's age.
    bool retryAndClock;
    FailureWording wording;
    // The message for a 502 from the backend; null: the fetcher's reason.
    const char* upstreamDown;
};

// Rows of 16 px from firstY down to 17 px above the bottom, shrunk to no less than 13 px
// before rows are left out; there is no scrolling.
struct MacroRowFit {
    int firstY = 0;
    int rowHeight = 16;
    int visible = 0;
};
MacroRowFit fitMacroRows(int y0, int height, int rowCount);
// "showing %d/%d - " when rows were left out, else nothing.
QString macroShowingPrefix(const MacroRowFit& fit, int rowCount);

class MacroTableFrame : public PerfPanel {
    Q_OBJECT
public:
    static constexpr int kRetryIntervalMs = 60000;
    static constexpr int kClockIntervalMs = 1000;

    EngineHandle* engine() const { return engine_; }
    const QString& status() const { return status_; }
    const QTimer* refreshTimer() const { return refreshTimer_; }
    // Null for the panels without a retry or a clock.
    const QTimer* retryTimer() const { return retryTimer_; }
    const QTimer* clockTimer() const { return clockTimer_; }
    PanelDataFetcher* fetcher() const { return fetcher_; }

    void paintContent(QPainter& painter, const QRect& rect) override = 0;

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    MacroTableFrame(EngineHandle* engine, const MacroTableOptions& options, QWidget* parent);

    // Replaces the rows with the answer's; returns whether any row was kept.
    virtual bool readRows(const QJsonObject& answer) = 0;
    virtual bool holdsRows() const = 0;
    // After every good answer with rows (true) and at every show with rows (false).
    virtual void onRowsShown(bool firstAnswer) { Q_UNUSED(firstAnswer); }

    void showEvent(QShowEvent* event) override;
    void repaintContent();
    // The status text itself when it starts with "OFFLINE", else the waiting text.
    QString emptyMessage(const QString& waitingText) const;
    // The live pill with the data's age while rows are held and live, else the status word
    // in the muted colour.
    dense::ColoredText headerStatus(qint64 asOfMs) const;

private:
    EngineHandle* engine_;
    MacroTableOptions options_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* clockTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
    QString status_;
};

} // namespace veltrane
