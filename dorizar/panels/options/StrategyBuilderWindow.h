// The multi-leg option strategy panel: five presets around a centre strike, each leg
// priced at the live chain mid of the symbol's options underlying (or Black-Scholes when
// the chain cannot price them all), the expiry payoff with its statistics, and Submit,
// which sends every leg to the paper route as a LIMIT order at its mid.
#pragma once

#include "panels/framework/PolledPanel.h"
#include "panels/options/ChainMidTable.h"
#include "panels/options/StrategyLeg.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <vector>

class QComboBox;
class QGridLayout;
class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;
class QTimer;

namespace veltrane {

class InstrumentPriceBox;

class PnlCurveWidget;
class SymbolBus;

class StrategyBuilderWindow : public PolledPanel {
    Q_OBJECT
public:
    static constexpr int kTickIntervalMs = 1000;
    static constexpr int kChainIntervalMs = 30000;
    static constexpr int kChainTimeoutMs = 25000;
    static constexpr int kPayoffPoints = 120;

    explicit StrategyBuilderWindow(EngineHandle* engine = nullptr, SymbolBus* symbolBus = nullptr,
                                   QWidget* parent = nullptr);

    // For the order wiring: the live mid of a leg submitted from here, 0 when there is none.
    double liveChainMid(const QString& legSymbol) const;
    void forgetLeg(const QString& legSymbol);

    void ingestChain();
    void rebuildLegs();
    void recomputePayoff();
    void refreshPricingBanner();
    bool isChainStale() const;
    // The frame's words over the chain: "LIVE", "NO DATA", "OFFLINE — …", "STALE — …".
    QString chainStatusText() const;
    PanelDataState dataState() const override;

    QString symbol() const { return symbol_; }
    double spot() const { return spot_; }
    const std::vector<StrategyLeg>& legs() const { return legs_; }
    const QList<double>& breakevens() const { return breakevens_; }
    const ChainMidTable& chainMidTable() const { return chain_; }
    ChainMidTable& chainMidTable() { return chain_; }

    // The centre strike is seeded from a spot once per process; tests start over here.
    static void clearCentreSeeded();

signals:
    void legSubmitted(const QString& symbol, const QString& side, int qty, double price, const QString& orderType,
                      const QString& tif, double tpPrice, double slPrice);
    void chainMidsRefreshed();

protected:
    // The chain of the symbol's options underlying; nothing while hidden with no legs to
    // price.
    QString requestPath() const override;
    void afterAsking(const QString& path) override;
    // The body goes to the shared chain store as it came; the legs follow its ingest.
    bool readRawAnswer(const QByteArray& body) override;
    void afterAnswer() override;
    void afterFailure(const QString& reason) override;
    // The form draws itself over the frame.
    void paintContent(QPainter& /*painter*/, const QRect& /*rect*/) override {}
    void showEvent(QShowEvent* event) override;

private slots:
    void onStrategyChanged();
    void onSymbolChanged(const QString& s);
    void onTick();
    void onSubmitClicked();
    void onChainIngested(const QString& sym);

private:
    void buildUi();
    void addStatCell(QGridLayout* grid, int column, const QString& caption, QLabel*& value);
    void addLeg(const QString& side, const QString& type, double strike);
    void fillLegsTable();
    static void setMoneyStat(QLabel* label, double value);
    void showChainStatus();

    SymbolBus* symbolBus_ = nullptr;
    QString symbol_ = QStringLiteral("ES");
    uint64_t seriesId_ = 0;
    double spot_ = 0.0;
    std::vector<StrategyLeg> legs_;
    QList<double> payoffPrices_;
    QList<double> payoffValues_;
    double maxProfit_ = 0.0;
    double maxLoss_ = 0.0;
    QList<double> breakevens_;
    double netDebit_ = 0.0;
    ChainMidTable chain_;

    QTimer* tickTimer_ = nullptr;

    QLabel* status_ = nullptr;
    QLabel* chainStatus_ = nullptr;
    QComboBox* strategy_ = nullptr;
    InstrumentPriceBox* center_ = nullptr;
    QDoubleSpinBox* width_ = nullptr;
    QSpinBox* contracts_ = nullptr;
    QSpinBox* dte_ = nullptr;
    QDoubleSpinBox* iv_ = nullptr;
    QPushButton* submit_ = nullptr;
    QLabel* banner_ = nullptr;
    QLabel* maxProfitValue_ = nullptr;
    QLabel* maxLossValue_ = nullptr;
    QLabel* breakevenValue_ = nullptr;
    QLabel* netDebitValue_ = nullptr;
    QTableWidget* legsTable_ = nullptr;
    PnlCurveWidget* curve_ = nullptr;
};

} // namespace veltrane
