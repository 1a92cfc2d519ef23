// The followed company beside the other SEC filers of its SIC code: the company, the peer
// medians and up to ten peers in one table, as the backend chooses and orders them.
#pragma once

#include "panels/fundamentals/CompanyPanelFrame.h"

#include <QList>

#include <optional>

namespace veltrane {

struct PeerRow {
    QString symbol;
    QString name;
    bool isSubject = false;
    bool isMedian = false;
    std::optional<double> revenue;
    std::optional<double> gross_margin;
    std::optional<double> rev_growth;
    std::optional<double> cash_conversion;
    std::optional<double> f_score;
    std::optional<double> z_double_prime;
    bool financial = false;
};

// "2.5B", "-3.20T", "999999"; no currency sign.
QString formatPeerRevenue(double revenue);

class PeerComparisonWindow : public CompanyPanelFrame {
    Q_OBJECT
public:
    explicit PeerComparisonWindow(EngineHandle* engine, SymbolBus* symbolBus, QWidget* parent = nullptr);
    ~PeerComparisonWindow() override;

    void paintContent(QPainter& painter, const QRect& rect) override;

    QList<PeerRow> rows;
    QString peerBasis;
    QString notice;

public slots:
    void setSymbol(const QString& symbol);

protected:
    bool takeAnswer(const QJsonObject& answer) override;
    void dropBusData() override;

private:
    void paintRow(QPainter& painter, const PeerRow& row, int y, int index);
};

// The median row's name: how many peers it is the median of.
QString peerMedianText(int peers);

} // namespace veltrane
