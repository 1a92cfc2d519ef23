// The automated duza: made once, fed the day's gamma levels, the backend's reference ranges,
// the live prints and the futures paper book; its words go to the call-out log, the speech
// queue and the chat, its closed trades to the journal.
#include "shell/MainShellWindow.h"
#include "shell/ShellAutoDuzaState.h"
#include "shell/ShellGammaState.h"
#include "shell/ShellOrderHelpers.h"
#include "shell/ShellPanelHelpers.h"
#include "shell/ShellPanelState.h"

#include "journal/TradeStore.h"
#include "marketdata/MarketRoot.h"
#include "marketdata/PanelDataFetcher.h"
#include "marketdata/TradeBus.h"
#include "marketdata/TradeTick.h"
#include "panels/duzatools/AutoDuzaWindow.h"
#include "paper/AutoDuza.h"
#include "paper/PaperZorevavEngine.h"
#include "ui/Translate.h"
#include "voice/CalloutLog.h"
#include "voice/SquawkEngine.h"

#include <DockAreaWidget.h>
#include <DockManager.h>
#include <DockWidget.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>
#include <cmath>
#include <optional>

namespace veltrane {
namespace {
constexpr int kSessionRangeTimeoutMs = 12000;
// Notes kept for journal trades not told yet; a fill the journal refused leaves one behind.
constexpr qsizetype kNotesAwaitingJournal = 32;

constexpr char kAutoDuzaLane[] = "duza";
constexpr char kSessionRangePath[] = "/api/live/session-range?symbol=%1&date=%2";
constexpr char kAutoDuzaEntrySubject[] = "Auto Duza entry";

bool closedByFill(const JournalTrade& trade, const QString& fillKey)
{
    return std::any_of(trade.exitFills.cbegin(), trade.exitFills.cend(),
                       [&fillKey](const JournalFill& fill) { return fill.importKey == fillKey; });
}

// The note of the duza trade whose exit fill closed this journal trade, taken from those awaiting.
std::optional<QString> takeNoteFor(QList<std::pair<QString, QString>>& awaiting, const JournalTrade& trade)
{
    for (qsizetype i = 0; i < awaiting.size(); ++i) {
        if (closedByFill(trade, awaiting.at(i).first))
            return awaiting.takeAt(i).second;
    }
    return std::nullopt;
}

} // namespace

AutoDuza* MainShellWindow::ensureAutoDuza()
{
    if (autoDuzaState->autoDuza)
        return autoDuzaState->autoDuza;
    auto* duza = new AutoDuza(this);
    autoDuzaState->autoDuza = duza;
    duza->levelsSource = [this](const QString& symbol) { return daySnapshotFor(symbol); };
    // The duza trades the user's paper book: its entries pass the user's own lockout and caps.
    duza->entryGate = [this](const QString& symbol, bool buy, int qty) {
        return !refuseEntry(this, translate(QString::fromLatin1(kAutoDuzaEntrySubject)), symbol, buy, qty);
    };

    if (!autoDuzaFetcher) {
        autoDuzaFetcher = new PanelDataFetcher(this);
        connect(autoDuzaFetcher, &PanelDataFetcher::fetched, this, &MainShellWindow::onSessionRangeFetched);
        connect(autoDuzaFetcher, &PanelDataFetcher::failed, this, [](const QString& reason) {
            qInfo().noquote() << "autodesk: session-range fetch failed:" << reason;
        });
    }
    duza->rangeRequest = [this](const QString& symbol, const QString& date) {
        if (autoDuzaFetcher)
            autoDuzaFetcher->fetch(QString::fromLatin1(kSessionRangePath)
                                       .arg(QString::fromLatin1(QUrl::toPercentEncoding(symbol)),
                                            QString::fromLatin1(QUrl::toPercentEncoding(date))),
                                   kSessionRangeTimeoutMs);
    };
    if (tradeBus)
        connect(
            tradeBus, &TradeBus::tradesReceived, duza,
            [this](const QList<TradeTick>& batch) {
                for (const TradeTick& print : batch) {
                    if (!autoDuzaState->autoDuza)
                        return;
                    autoDuzaState->autoDuza->onPrint(print, print.price);
                }
            },
            Qt::QueuedConnection);
    connect(duza, &AutoDuza::speak, this, [](const QString& line) {
        CalloutLog::instance().append(QString::fromLatin1(kAutoDuzaLane), QString(), 0.0, line);
        SquawkEngine::instance().readBack(line);
    });
    connect(duza, &AutoDuza::logLine, this, [this](const QString& line) {
        appendVoiceLogLine(QStringLiteral("Duza: ") + line, true);
        qInfo().noquote() << "autodesk:" << line;
    });
    connect(&TradeStore::instance(), &TradeStore::tradeClosed, this, [this](qint64 tradeId) {
        QList<std::pair<QString, QString>>& awaiting = autoDuzaState->notesAwaitingJournal;
        JournalTrade trade;
        if (awaiting.isEmpty() || !TradeStore::instance().tradeById(tradeId, trade))
            return;
        if (const std::optional<QString> note = takeNoteFor(awaiting, trade))
            TradeStore::instance().setRatingNote(tradeId, *note);
    });
    connect(duza, &AutoDuza::tradeClosed, this, &MainShellWindow::onAutoDuzaTradeClosed);
    duza->attachPaperEngine(ensurePaperEngine());
    return duza;
}

DaySnapshot MainShellWindow::daySnapshotFor(const QString& symbol) const
{
    DaySnapshot snapshot;
    const QString root = canonicalMarketSymbol(symbol);
    if (root.isEmpty())
        return snapshot;
    snapshot.regime = gammaState->gexFeedByRoot.value(root).summary.regime.trimmed().toLower();
    const QString flip = QStringLiteral("the gamma flip");
    for (const DorizarGexLevel& level : gammaState->gexLevelCache.value(root)) {
        if (!(level.price > 0.0))
            continue;
        switch (level.type) {
        case DorizarGexLevel::CallWall:
            snapshot.levels.append({QStringLiteral("call_wall"), QStringLiteral("the call wall"), level.price, false});
            break;
        case DorizarGexLevel::PutWall:
            snapshot.levels.append({QStringLiteral("put_wall"), QStringLiteral("the put wall"), level.price, true});
            break;
        case DorizarGexLevel::GammaFlip:
            snapshot.levels.append({QStringLiteral("gex_flip_buy"), flip, level.price, true});
            snapshot.levels.append({QStringLiteral("gex_flip_sell"), flip, level.price, false});
            break;
        default:
            break;
        }
    }
    return snapshot;
}

void MainShellWindow::onSessionRangeFetched(const QByteArray& body)
{
    if (!autoDuzaState->autoDuza)
        return;
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    if (!doc.isObject())
        return;
    const QJsonObject reply = doc.object();
    const QString date = reply.value(QLatin1String("date")).toString();
    // An answer for another day than the one the duza asked for is stale.
    if (date.isEmpty() || !autoDuzaState->autoDuza->rangeAskedFor.startsWith(date + u':'))
        return;
    const QJsonObject overnight = reply.value(QLatin1String("overnight")).toObject();
    const QJsonObject asia = reply.value(QLatin1String("asia")).toObject();
    const QJsonObject yesterday = reply.value(QLatin1String("yesterday")).toObject();
    // A price that is not finite or not above 0 counts as not arrived.
    const auto price = [](const QJsonObject& o, const char* key) {
        const double v = o.value(QLatin1String(key)).toDouble();
        return std::isfinite(v) && v > 0.0 ? v : 0.0;
    };
    autoDuzaState->autoDuza->rangesIn = true;
    autoDuzaState->autoDuza->overnightHigh = price(overnight, "high");
    autoDuzaState->autoDuza->overnightLow = price(overnight, "low");
    autoDuzaState->autoDuza->asiaHigh = price(asia, "high");
    autoDuzaState->autoDuza->asiaLow = price(asia, "low");
    autoDuzaState->autoDuza->yesterdayHigh = price(yesterday, "high");
    autoDuzaState->autoDuza->yesterdayLow = price(yesterday, "low");
    autoDuzaState->autoDuza->yesterdayClose = price(yesterday, "close");
}

void MainShellWindow::onAutoDuzaTradeClosed(const DuzaTrade& trade, const QString& exitFillKey)
{
    TradeStore& store = TradeStore::instance();
    // The journal books the exit fill in the same turn and tells its trade once that is on
    // disk; only the trade that fill closed takes the note.
    if (!exitFillKey.isEmpty()) {
        const QList<JournalTrade>& closed = store.closedTrades();
        const auto told = std::find_if(closed.crbegin(), closed.crend(),
                                       [&exitFillKey](const JournalTrade& t) { return closedByFill(t, exitFillKey); });
        if (told != closed.crend()) {
            store.setRatingNote(told->id, trade.note);
        } else {
            QList<std::pair<QString, QString>>& awaiting = autoDuzaState->notesAwaitingJournal;
            awaiting.append({exitFillKey, trade.note});
            if (awaiting.size() > kNotesAwaitingJournal)
                awaiting.removeFirst();
        }
    }
    const QDate day = QDate::fromString(trade.date, Qt::ISODate);
    if (!day.isValid())
        return;
    const QString line = QStringLiteral("%1 — %2").arg(
        QDateTime::fromMSecsSinceEpoch(trade.exitAt).toLocalTime().toString(QStringLiteral("HH:mm")), trade.note);
    // Read and appended on the journal's writer, after the trade's own writes.
    store.editDayNote(day,
                      [line](DayNote& page) { page.note = page.note.isEmpty() ? line : page.note + u'\n' + line; });
}

void MainShellWindow::onAddAutoDuzaPanel()
{
    openSingletonPanel(
        this, QStringLiteral("autoDuza"), QStringLiteral("Auto Duza"),
        [this](ads::CDockWidget* dock) -> QWidget* {
            autoDuzaState->autoDuzaDock = dock;
            autoDuzaState->autoDuzaWindow = new AutoDuzaWindow(ensureAutoDuza(), dock);
            return autoDuzaState->autoDuzaWindow;
        },
        [this](ads::CDockWidget* dock) {
            const ads::CDockWidget* journal = panelState->singletonDocks.value(QStringLiteral("journal"));
            if (ads::CDockAreaWidget* area = journal ? journal->dockAreaWidget() : nullptr)
                dockManager->addDockWidgetTabToArea(dock, area);
            else
                dockManager->addDockWidget(ads::BottomDockWidgetArea, dock);
        });
}

} // namespace veltrane
