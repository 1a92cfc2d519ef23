#pragma once

// The frame of the economic table panels (the global macro matrix, the EU macro panel, the
// leading indicators, the inflation monitor and the surprise panel): one backend path,
// a status word, rows replaced by every good answer and kept through failures. Each panel
// gives its own fetch rhythm and wording through its options.

#include "panels/framework/PolledPanel.h"
#include "ui/dense/DenseFormats.h"

#include <QJsonObject>
#include <QString>

class QTimer;

namespace veltrane {

class EngineHandle;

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

class MacroTableFrame : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRetryIntervalMs = 60000;
    static constexpr int kClockIntervalMs = 1000;

    const QString& status() const { return frame_.status; }
    // Null for the panels without a retry or a clock.
    const QTimer* retryTimer() const { return retryTimer_; }
    const QTimer* clockTimer() const { return clockTimer_; }
    using PolledPanel::fetcher;

    void paintContent(QPainter& painter, const QRect& rect) override = 0;

protected:
    // A panel's readAnswer replaces the rows with the answer's and returns whether any row
    // was kept.
    MacroTableFrame(EngineHandle* engine, const MacroTableOptions& options, QWidget* parent);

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
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;

    MacroTableOptions options_;
    QTimer* clockTimer_ = nullptr;
    QTimer* retryTimer_ = nullptr;
};

} // namespace veltrane
