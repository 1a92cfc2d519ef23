#pragma once

// The window's helpers of its feeds and strips: news, alerts, gamma, baskets and the voice,
// the print consumers and the market docks' inputs.
// Each takes the window whose state it reads; none of them is named on the window itself.

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

class QByteArray;
class QJsonObject;
class QLabel;
class QLineEdit;
class QMenu;
class QTextBrowser;
class QToolButton;
class QWidget;

namespace veltrane {

class MainShellWindow;
class WsStreamClient;
struct DepthBook;
struct TickEvent;
struct TradeTick;

// The fallback of a notification the desktop refused; icon as QSystemTrayIcon::MessageIcon.
void showTrayBalloon(MainShellWindow* win, const QString& title, const QString& body, int icon, int ms);
// The snapshot folder's volume histories into the snapshot store, logged with their count.
void loadDemoSnapshots();
// Saved alerts start their evaluator with the alerts panel built but hidden.
void startHeadlessAlertsEvaluator(MainShellWindow* win);
// The persona button of the status strip is `assistantButton` (the strip's name for it).
// Restyles it for an assistant state (0 idle, 1 thinking, 2 speaking) and minimal mode.
void restylePersonaButton(MainShellWindow* win, int assistantState);
// The persona button's sheet for an assistant state (0 idle, 1 thinking, 2 speaking).
QString styleAssistantButton(int assistantState, bool minimal);
// Clicks and right-click menus of the sound and persona buttons; each starts painted.
void wireAudioToggles(MainShellWindow* win);
// The audio buttons' right-click menus, built afresh each time; the caller owns and shows them.
QMenu* buildUiSoundMenu(MainShellWindow* win);
QMenu* buildTapeAudioMenu(MainShellWindow* win);
QMenu* buildAssistantMenu(MainShellWindow* win);
void startBasketBackfill(MainShellWindow* win);
QWidget* buildVoiceDockBody(MainShellWindow* win, QWidget* parent);
// The chat window's body; without a shell (the screenshot mode) it is built and nothing is wired.
QWidget* buildChatBody(MainShellWindow* shell, QTextBrowser** transcript, QLineEdit** input, QToolButton** voiceToggle,
                       QLabel** status);
// Replaces the queue with `roots`, drops the pictures of roots that left, and fetches
// unless a request is out; that request's end goes on with the new queue.
void startGexCycle(MainShellWindow* win, const QStringList& roots);
// The dealer-gamma answer of one root: stored, fanned out to every chart, then the next
// root (also known as decodeGexPayload).
void onGexFetched(MainShellWindow* win, const QByteArray& body);
void wireStreamLiveness(MainShellWindow* win, WsStreamClient* client);
// One live price on a gamma window: its trail, then its displayed spot when it moved.
void followGammaSpot(class GexProfileWindow& window, double price);
// Made on first use; its answers go to onHeadlinesFetched.
void ensureHeadlinesFetcher(MainShellWindow* win);
// Asks "/api/news" for the narration and the news panel.
void fetchHeadlines(MainShellWindow* win);
// A readable answer replaces the panel's headlines; anything else keeps them.
void feedNewsPanel(MainShellWindow* win, const QByteArray& body);
// The session clock's now: the liveness clock when a test set it, else the trade-day clock.
int64_t sessionClockNowMs(const MainShellWindow* win);
// Hands the assistant to the narration made after the voice set-up.
void linkAssistantToNarration(MainShellWindow* win);

// The voice chain's part of the voice preferences; nothing before the set-up.
void applyVoiceEnginePreferences(MainShellWindow* win);
// The talk button's menu action: `wasOn` is the setting when the menu opened.
void toggleVoiceFromMenu(MainShellWindow* win, bool wasOn);
void followStreamSymbol(MainShellWindow* win, const QString& follower, const QString& symbol);
void wireBasketTrackers(MainShellWindow* win);
// The market ticker's count of one batch against the active symbol.
struct MarketTicks {
    int upticks = 0;
    int downticks = 0;
    double intensity = 0.0;  // largest counted size / 20, at most 1
};
MarketTicks countMarketTicks(MainShellWindow* win, const QString& activeSymbol, const QList<TradeTick>& batch);
// The batch and book consumers of the start-up wiring, connected in their order.
void wirePrintConsumers(MainShellWindow* win, WsStreamClient& client);
// The options chain follows its link group; the expiry picked for a symbol comes back with it.
void switchOptionsChainSymbol(MainShellWindow* win, const QString& symbol);
void onQuoteDepthBook(MainShellWindow* win, const QString& symbol, std::shared_ptr<const DepthBook> book);
void onTimeSalesTrades(MainShellWindow* win, const QList<TradeTick>& batch);
void onGammaSpotTrades(class GexProfileWindow* window, const QList<TradeTick>& batch);
// The roots a gamma cycle asks for, in order, without empty roots or duplicates: the bus,
// every chart (grid cells too), ladder, gamma, footprint and TPO window, armed gamma alerts.
QStringList gexRootSet(MainShellWindow* win);
void onTalkLatchTimeout(MainShellWindow* win);
// A synthetic burst through the ticker: 24 steps of 100 ms, or until it falls silent.
void startTapeTest(MainShellWindow* win);
void stepTapeTest(MainShellWindow* win);
void onCoalescerBatchDrained(MainShellWindow* win, int eventsDrained, int microsElapsed);
void onStreamConnectionChanged(MainShellWindow* win, bool connected);
void onStreamDataFlowing(MainShellWindow* win, bool active);
// A broker's book to every ladder of its symbol.
void onBrokerDepth(MainShellWindow* win, const QString& symbol, const QJsonObject& depth);
// Keeps every cached picture and says why in the status word; a refused token is
// refreshed once per episode; then the seed of the active market and the next root.
void onGammaLevelsFailed(MainShellWindow* win, const QString& reason);
// Broker option chains go to the snapshot store; an unnamed chain is dropped.
void onOptionChainReceived(const QString& symbol, const QByteArray& chainJson);
void onScanHit(MainShellWindow* win, const QString& symbols, const QString& label);
void onEconCalendarReset(MainShellWindow* win);
// TickCoalescer::tick: price ticks mark the watchlist and positions rows.
void onCoalescedTick(MainShellWindow* win, const TickEvent& event);
// The mark of the paper book's open position in `symbol` (its last print), shared by every
// figure of that position; 0 when the book holds none there.
double paperPositionMark(const MainShellWindow* win, const QString& symbol);
// The open P&L of the live book's broker position in `symbol` (upper case) by the positions
// panel's rule, every figure of that position reads it; false when the broker gave none.
bool brokerOpenPnlOf(const MainShellWindow* win, const QString& symbol, double* pnl);
// Marks the positions table's row and the journal's open paper trip of `symbol` with the
// paper book's mark.
void markPaperPositionRow(MainShellWindow* win, const QString& symbol);
// TradeBus::tradesReceived: the alerts panel's and the level touch engine's checks.
void onTradesForAlerts(MainShellWindow* win, const QList<TradeTick>& batch);
void onTradesForLevelTouches(const QList<TradeTick>& batch);

} // namespace veltrane
