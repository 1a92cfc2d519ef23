#pragma once

// The frame of the four live dashboards (chokepoints, housing, Brazil focus, metrics):
// polled panels of one backend path that flash a row or cell for 120 ms when its value
// changes between two answers. A dashboard gives its texts, reads its rows, says what
// flashes and paints its body between the frame's header and footer.

#include "panels/framework/PolledPanel.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QHash>
#include <QJsonObject>
#include <QString>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;

// A footer whose caption and legend were filled in the language shown is drawn as it is.
struct LiveDashboardFooter {
    QString caption;
    std::vector<dense::LegendItem> legend;
    bool translated = false;
};

struct LiveDashboardTexts {
    const char* path;
    const char* title;
    const char* connecting;
    const char* awaiting;
    FailureWording wording;
};

class LiveDashboardFrame : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kFlashMs = 120;
    static constexpr int kFlashTickMs = 33;

    ~LiveDashboardFrame() override;

    EngineHandle* context() const { return engine(); }
    const QString& statusText() const { return frame_.status; }
    const QString& path() const { return path_; }
    const QTimer* flashTimer() const { return flashTimer_; }
    const QHash<QString, std::int64_t>& flashUntil() const { return flashUntil_; }
    const QHash<QString, int>& flashDir() const { return flashDir_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

protected:
    // refreshIntervalMs of 0 or less: no refresh timer (the dashboard polls some other way).
    LiveDashboardFrame(EngineHandle* context, const LiveDashboardTexts& texts, const QString& path,
                       int refreshIntervalMs, QWidget* parent);

    // Replaces the rows with the answer's and marks the changes to flash; returns the row count.
    virtual int readRows(const QJsonObject& answer, std::int64_t nowMs) = 0;
    virtual void noteFailure(const QString& reason) { Q_UNUSED(reason); }
    virtual bool holdsRows() const = 0;
    // Whether the body has what it needs to draw; else the empty state shows.
    virtual bool hasBody() const { return holdsRows(); }
    // The status word the frame set after an answer with rows.
    virtual QString liveWord() const { return QString::fromLatin1(kFrameLive); }
    virtual dense::ColoredText headerStatus(std::int64_t nowMs) const;
    virtual QColor fillColor() const;
    virtual QString headerTitle() const { return QString::fromUtf8(texts_.title); }
    // Draws between the header (ending at top) and the footer; the frame then draws the footer.
    virtual void paintBody(QPainter& painter, int top, std::int64_t nowMs) = 0;
    virtual LiveDashboardFooter footer() const = 0;

    // The body's section band under the header; returns its bottom.
    int drawBand(QPainter& painter, int top, const QString& text) const;

    void flash(const QString& key, int direction, std::int64_t nowMs);
    std::int64_t flashDeadline(const QString& key) const { return flashUntil_.value(key, 0); }

private:
    bool readAnswer(const QJsonObject& answer) final;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    void onFlashTick();

    LiveDashboardTexts texts_;
    QString path_;
    QTimer* flashTimer_ = nullptr;
    QHash<QString, std::int64_t> flashUntil_;
    QHash<QString, int> flashDir_;
};

} // namespace veltrane
