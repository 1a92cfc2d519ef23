// Gamma by expiry as the shell docks it: how the chain's dealer gamma spreads over the
// expiries of one market, with each expiry's own walls and flip.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace veltrane {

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

// Rows with a positive expiry and a finite share, ascending by expiry.
QList<GexExpiryRow> parseGexExpiries(const QByteArray& body);
// "MMM d" in New York, with " · 0DTE" when the expiry falls on today's New York date.
QString formatExpiryLabel(std::int64_t expiryMs, std::int64_t nowMs);
// The request path for a market; empty for a symbol with control bytes or none at all.
QString gexExpiriesPath(const QString& symbol);

class GexExpiriesWindow : public PolledPanel {
    Q_OBJECT
public:
    explicit GexExpiriesWindow(QWidget* parent = nullptr);

    const QString& symbol() const { return symbol_; }
    const QList<GexExpiryRow>& rows() const { return rows_; }
    bool hasData() const { return frame_.hasData; }
    std::int64_t lastOkMs() const { return frame_.lastOkMs; }
    const QString& lastError() const { return frame_.errorText; }
    const QString& statusText() const { return frame_.status; }

public slots:
    void setSymbol(const QString& symbol);

protected:
    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    QString requestPath() const override { return gexExpiriesPath(symbol_); }
    bool readAnswer(const QJsonObject& answer) override;

    QString symbol_ = QString::fromLatin1(kGexExpiriesDefaultSymbol);
    QList<GexExpiryRow> rows_;
};

// One line per row, "EXPIRY | SHARE% | SIGN | CW .. | PW .. | FLIP ..", for the self-test mode.
QStringList gexExpiryRowsText(const GexExpiriesWindow& panel);

} // namespace veltrane
