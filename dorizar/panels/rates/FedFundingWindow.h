// The overnight money market: reference rates with their 1st-99th percentile band and volume,
// the tri-party repo rate, and the Fed's SOMA holdings with their weekly and quarterly change.
#pragma once

#include "panels/framework/PolledPanel.h"

#include <QDate>

#include <vector>

namespace veltrane {

class EngineHandle;

inline constexpr char kFedFundingPath[] = "/api/panels/fed-funding";
// The status of a table whose date cannot be read: never "LIVE", which would call it fresh.
inline constexpr char kFundingUndated[] = "AS OF —";

struct FundingRateRow {
    QString label;
    double rate = 0;
    bool hasRate = false;
    double p1 = 0;
    double p99 = 0;
    bool hasBand = false;
    double volume = 0;
    bool hasVolume = false;
};

struct SomaHoldings {
    bool present = false;
    double totalB = 0;
    double treasuryB = 0;
    double mbsB = 0;
    double wowChangeB = 0;
    bool hasWow = false;
    double qtrChangeB = 0;
    bool hasQtr = false;
    QString asOf;
};

// "LIVE" for a date up to 3 days old, "AS OF <date>" in the language shown for an older or a
// future one, and "AS OF —" for an empty or unreadable one.
QString fundingDateStatus(const QString& date, const QDate& today = QDate::currentDate());

class FedFundingWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kRefreshIntervalMs = 900000;

    explicit FedFundingWindow(EngineHandle* engine, QWidget* parent = nullptr);

    const std::vector<FundingRateRow>& rows() const { return rows_; }
    const QString& latestEffectiveDate() const { return latestDate_; }
    const SomaHoldings& soma() const { return soma_; }

    void paintContent(QPainter& painter, const QRect& rect) override;

private:
    bool readAnswer(const QJsonObject& answer) override;
    void afterAnswer() override;
    int paintRates(QPainter& painter, const QRect& rect) const;

    std::vector<FundingRateRow> rows_;
    QString latestDate_;
    SomaHoldings soma_;
    double triPartyRate_ = 0;
    bool hasTriParty_ = false;
    QString triPartyDate_;
};

} // namespace veltrane
