#pragma once

// The frame of the four live dashboards (chokepoints, housing, Brazil focus, metrics):
// plain widgets that paint directly, fetch one backend path, and flash a row or cell for
// 120 ms when its value changes between two answers. A dashboard gives its texts, reads
// its rows, says what flashes and paints its body between the frame's header and footer.

#include "panels/framework/PanelFrame.h"
#include "ui/dense/DenseFormats.h"
#include "ui/dense/DenseKit.h"

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

class QTimer;

namespace veltrane {

class EngineHandle;
class PanelDataFetcher;

struct LiveDashboardFooter {
    QString caption;
    std::vector<dense::LegendItem> legend;
};

struct LiveDashboardTexts {
    const char* path;
    const char* title;
    const char* connecting;
    const char* awaiting;
    FailureWording wording;
};

class LiveDashboardFrame : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFetchTimeoutMs = 9000;
    static constexpr int kFlashMs = 120;
    static constexpr int kFlashTickMs = 33;

    ~LiveDashboardFrame() override;

    EngineHandle* context() const { return context_; }
    const QString& statusText() const { return statusText_; }
    const QString& path() const { return path_; }
    const QTimer* refreshTimer() const { return refreshTimer_; }
    const QTimer* flashTimer() const { return flashTimer_; }
    const QHash<QString, std::int64_t>& flashUntil() const { return flashUntil_; }
    const QHash<QString, int>& flashDir() const { return flashDir_; }

public slots:
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    // refreshIntervalMs of 0 or less: no refresh timer (the dashboard polls some other way).
    LiveDashboardFrame(EngineHandle* context, const LiveDashboardTexts& texts, const QString& path,
                       int refreshIntervalMs, QWidget* parent);

    // Replaces the rows with the answer's and marks the changes to flash; returns the row count.
    virtual int readAnswer(const QJsonObject& answer, std::int64_t nowMs) = 0;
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
    void paintEvent(QPaintEvent* event) override;

private:
    void onFlashTick();

    EngineHandle* context_;
    LiveDashboardTexts texts_;
    QString path_;
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QTimer* flashTimer_ = nullptr;
    QString statusText_;
    QHash<QString, std::int64_t> flashUntil_;
    QHash<QString, int> flashDir_;
};

} // namespace veltrane
