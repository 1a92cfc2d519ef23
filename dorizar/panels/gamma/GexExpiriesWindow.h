// Gamma by expiry as the shell docks it: how the chain's dealer gamma spreads over the
// expiries of one market, with each expiry's own walls and flip.
#pragma once

#include "panels/framework/PerfPanel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

class QTimer;

namespace veltrane {

class PanelDataFetcher;

// One expiry of the answer's "expiries" array; walls and flip are 0 when absent.
struct GexExpiryRow {
    std::int64_t expMs = 0;
    double netGex = 0.0;
    double sharePct = 0.0;
    double callWall = 0.0;
    double putWall = 0.0;
    double flip = 0.0;
};

inline constexpr const char* kGexExpiriesDefaultSymbol = "ES";
inline constexpr int kGexExpiriesRefreshMs = 60000;
inline constexpr int kGexExpiriesTimeoutMs = 9000;
// Wide enough for the three wall columns at their 60-px floor.
inline constexpr int kGexExpiriesMinWidth = 420;
inline constexpr int kGexExpiriesMinHeight = 220;

inline constexpr const char* kGexExpiriesLoading = "Loading…";
inline constexpr const char* kGexExpiriesNoData = "NO DATA";
inline constexpr const char* kGexExpiriesBadJson = "bad json";

// Rows with a positive expiry and a finite share, ascending by expiry.
QList<GexExpiryRow> parseGexExpiries(const QByteArray& body);
// "MMM d" in New York, with " · 0DTE" when the expiry falls on today's New York date.
QString formatExpiryLabel(std::int64_t expiryMs, std::int64_t nowMs);
// The request path for a market; empty for a symbol with control bytes or none at all.
QString gexExpiriesPath(const QString& symbol);

class GexExpiriesWindow : public PerfPanel {
    Q_OBJECT
public:
    PanelDataState dataState() const override { return panelDataStateOf(lastOkMs_ > 0, hasData_, !lastError_.isEmpty()); }
    explicit GexExpiriesWindow(QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    const QList<GexExpiryRow>& rows() const { return rows_; }
    bool hasData() const { return hasData_; }
    std::int64_t lastOkMs() const { return lastOkMs_; }
    const QString& lastError() const { return lastError_; }
    const QString& statusText() const { return statusText_; }

public slots:
    void setSymbol(const QString& symbol);
    void refresh();
    void onFetched(const QByteArray& body);
    void onFetchFailed(const QString& reason);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    PanelDataFetcher* fetcher_ = nullptr;
    QTimer* refreshTimer_ = nullptr;
    QString symbol_ = QString::fromLatin1(kGexExpiriesDefaultSymbol);
    QList<GexExpiryRow> rows_;
    bool hasData_ = false;
    std::int64_t lastOkMs_ = 0;
    QString lastError_;
    QString statusText_ = QString::fromUtf8(kGexExpiriesLoading);
};

// One line per row, "EXPIRY | SHARE% | SIGN | CW .. | PW .. | FLIP ..", for the self-test mode.
QStringList gexExpiryRowsText(const GexExpiriesWindow& panel);

} // namespace veltrane
