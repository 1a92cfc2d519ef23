// The dockable order ticket: one hand-written order in a form, checked against the last
// trade and the trader's usual size, then handed to the shell's routing by signal. The
// ticket itself sends nothing; it logs what it built, and the FIX message the route sent
// when the route tells it.
#pragma once

#include "marketdata/InstrumentPriceBox.h"

#include <QByteArray>
#include <QDoubleSpinBox>
#include <QList>
#include <QSpinBox>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <optional>
#include <span>

class QButtonGroup;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace veltrane {

class EngineHandle;

// A price strictly more than `percent` away from a positive reference; no reference or
// no price is no verdict.
inline bool isFatFingerPrice(double price, double marketReference, double percent)
{
    if (!(marketReference > 0) || !(price > 0))
        return false;
    const double distance = price > marketReference ? price - marketReference : marketReference - price;
    return distance / marketReference * 100.0 > percent;
}

// A quantity at or above `multiple` times the usual clip; no median or no quantity is no verdict.
inline bool isOutsizedClip(int quantity, double medianClip, double multiple)
{
    return medianClip > 0 && quantity > 0 && quantity >= medianClip * multiple;
}

// The size guard as the preferences self-test names it.
inline bool isFatFingerQuantity(int quantity, double medianClip, double multiple)
{
    return isOutsizedClip(quantity, medianClip, multiple);
}

// One choice of a ticket combo: the English name is the phrase the combo shows
// translated; the order carries the wire text, kept as the item's data.
struct TicketChoice {
    const char* choiceText;
    const char* wire;
};

// In the combo's order: Market, Limit, Stop, Stop Limit.
std::span<const TicketChoice> orderTypeChoices();
// In the combo's order: DAY, GTC, IOC, FOK.
std::span<const TicketChoice> timeInForceChoices();
// The index of the choice whose English name or wire text is `text` (case folded), or -1.
int ticketChoiceIndex(std::span<const TicketChoice> choices, const QString& text);

class OrderEntryWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxQuantity = 9999;
    static constexpr int kEdgeRefreshDelayMs = 400;
    static constexpr int kMaxLogLines = 50;

    explicit OrderEntryWindow(EngineHandle* engine = nullptr, QWidget* parent = nullptr);

    // The symbols the ticket's symbol box offers.
    static const QStringList& symbolChoices();

    // Route state, written by the shell's route sync.
    void setRoute(bool carriesBrackets, const QString& note);
    void setLiveAccount(bool attached, const QString& note);
    void updatePlaceButton();
    void updateRouteHint();
    bool bracketFieldsEnabled() const;

    QString currentSymbol() const;
    // Every print of the ticket's symbol; a price not above 0 reads as "none".
    void noteLastTrade(double price);

    // Starts the edge timer unless it already runs, so a print stream refreshes at most once per 400 ms.
    void requestEdgeRefresh();
    void scheduleEdgeRefresh() { requestEdgeRefresh(); }
    void refreshEdgeHint();

    // A quantity from a sizing tool, capped by the quantity box; 0 or less is noted, not applied.
    void applySizedQuantity(int qty, const QString& source);
    // The route sent this FIX message for the ticket's order: logged as sent, with its own
    // order id and comp ids. A route that sends nothing says nothing, and nothing is logged.
    void noteOrderSent(const QByteArray& fixMessage);

    // The order as compact JSON with sorted keys, read from the form.
    QByteArray buildOrderSpec() const;
    // One clip per entry order of the symbol's journal trades (drill account and synthetic legs left out).
    static QList<int> entryClipSizes(const QString& symbol);
    // Fewer than 5 clips give 0: too thin to judge.
    static double medianClip(QList<int> clips);

    bool liveAccountAttached() const { return liveAccountAttached_; }
    const QString& liveAccountNote() const { return liveAccountNote_; }
    bool routeCarriesBrackets() const { return routeCarriesBrackets_; }
    const QString& routeNote() const { return routeNote_; }
    double lastTradePrice() const { return lastTradePrice_; }
    double edgePrice() const { return edgePrice_; }
    bool edgeFollowsMarket() const { return edgeFollowsMarket_; }
    int orderSeq() const { return orderSeq_; }

    EngineHandle* engine() const { return engine_; }
    QComboBox* symbolBox() const { return symbolBox_; }
    QRadioButton* buyButton() const { return buyButton_; }
    QRadioButton* sellButton() const { return sellButton_; }
    QComboBox* orderTypeBox() const { return orderTypeBox_; }
    QSpinBox* quantityBox() const { return quantityBox_; }
    QDoubleSpinBox* limitBox() const { return limitBox_; }
    QDoubleSpinBox* stopBox() const { return stopBox_; }
    QDoubleSpinBox* takeProfitBox() const { return takeProfitBox_; }
    QDoubleSpinBox* stopLossBox() const { return stopLossBox_; }
    QComboBox* timeInForceBox() const { return tifBox_; }
    QPushButton* placeButton() const { return placeButton_; }
    QPushButton* cancelButton() const { return cancelButton_; }
    QLabel* edgeHeadlineLabel() const { return edgeHeadline_; }
    QLabel* edgeDetailLabel() const { return edgeDetail_; }
    QLabel* routeHintLabel() const { return routeHint_; }
    QPlainTextEdit* logView() const { return log_; }
    QTimer* edgeRefreshTimer() const { return edgeTimer_; }
    // The log's lines, oldest first.
    QStringList logLines() const;
    int edgeRefreshes() const { return edgeRefreshes_; }

signals:
    void orderSubmitted(const QString& symbol, const QString& side, int qty, double limitPrice, double stopPrice,
                        const QString& orderType, const QString& tif, double tpPrice, double slPrice);

public slots:
    void onOrderTypeChanged(int idx);
    void onSideChanged();
    void onPlaceOrder();
    void onCancel();

private:
    // What one placement reads from the form, once.
    struct OrderFields {
        QString symbol; // trimmed, upper-cased
        bool buy = true;
        int typeIndex = 0;
        int quantity = 0;
        double limitPrice = 0; // 0 unless the type uses it
        double stopPrice = 0;
        QString tif;
        double takeProfit = 0;
        double stopLoss = 0;
    };
    // A check the trader answers before the order goes: the dialog's words and the log
    // line when held.
    struct Question {
        QString title;
        QString text;
        QString heldLine;
    };

    void buildForm();
    void connectForm();
    void applyPriceStep(const QString& symbol);
    void restartEdgeTimer();
    void appendLog(const QString& line);

    OrderFields readOrderFields() const;
    bool refuseUnpricedOrder(const OrderFields& order);
    std::optional<Question> farPriceQuestion(const OrderFields& order) const;
    std::optional<Question> outsizedClipQuestion(const OrderFields& order) const;
    // Each check asks without a nested loop; the order goes once every question was
    // answered yes, with the fields as they were when Place was pressed.
    void placeAfterFarPriceCheck(const OrderFields& order, const QByteArray& spec);
    void placeAfterClipCheck(const OrderFields& order, const QByteArray& spec);
    void askThenPlace(const Question& question, std::function<void()> place);
    void submitOrder(const OrderFields& order, const QByteArray& spec);

    EngineHandle* engine_ = nullptr;

    QComboBox* symbolBox_ = nullptr;
    QButtonGroup* sideGroup_ = nullptr;
    QRadioButton* buyButton_ = nullptr;
    QRadioButton* sellButton_ = nullptr;
    QComboBox* orderTypeBox_ = nullptr;
    QSpinBox* quantityBox_ = nullptr;
    InstrumentPriceBox* limitBox_ = nullptr;
    InstrumentPriceBox* stopBox_ = nullptr;
    InstrumentPriceBox* takeProfitBox_ = nullptr;
    InstrumentPriceBox* stopLossBox_ = nullptr;
    QComboBox* tifBox_ = nullptr;
    QLabel* edgeHeadline_ = nullptr;
    QLabel* edgeDetail_ = nullptr;
    QLabel* routeHint_ = nullptr;
    QPushButton* placeButton_ = nullptr;
    QPushButton* cancelButton_ = nullptr;
    QPlainTextEdit* log_ = nullptr;
    QTimer* edgeTimer_ = nullptr;

    bool liveAccountAttached_ = false;
    QString liveAccountNote_;
    bool routeCarriesBrackets_ = true;
    QString routeNote_;
    double lastTradePrice_ = 0;
    double edgePrice_ = 0;
    bool edgeFollowsMarket_ = false;
    int orderSeq_ = 0;
    // What the route sent while orderSubmitted was being handled, logged after the order's line.
    bool placing_ = false;
    QStringList sentWhilePlacing_;

    int edgeRefreshes_ = 0;
};

// The median clip the size guard rests on (fewer than 5 entries give 0), by the name the
// preferences self-test reads.
inline double medianClipSize(const QList<int>& clips)
{
    return OrderEntryWindow::medianClip(clips);
}

} // namespace veltrane
