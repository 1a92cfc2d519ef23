#pragma once

// What the shell keeps for orders, routing and live fills beside the window's named
// members: the options paper book, the order registry's object, the ClOrdID counter's file
// and how far it is stored, the risk clock, the fill clips, the modify price seam, the live
// fill book's keys and file, the last prints and the fill notifications' fallback. Held by
// the main window; read by its order, routing, risk, fill, position and paper sources.

#include "fix/StoredNumberFile.h"
#include "shell/FillClipTracker.h"
#include "shell/PositionBook.h"

#include <QDateTime>
#include <QHash>
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QThreadPool>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QPushButton;

namespace veltrane {

class LiveFillBookSaver;
class OrderRegistry;
class StateFileWriter;
class PaperZorevavEngine;
class RiskLockoutOverlay;

struct ShellOrderState {
    // The options paper book, made on first use; a child of the window.
    QPointer<PaperZorevavEngine> optionsPaperEngine;
    // Made on first use by orderRegistry(), a child of the window.
    QPointer<OrderRegistry> orderRegistryObject;
    // The ClOrdID counter's file; empty: "clordid_seq.dat" in the writable local data folder.
    QString clOrdNumberFile;
    // Numbers below this one are covered by what the file holds on disk.
    qint64 clOrdNumberStoredUpTo = 0;
    // The highest bound handed to the counter's writer; its landing moves the one above.
    qint64 clOrdNumberAskedUpTo = 0;
    bool clOrdNumberLoaded = false;
    // The counter's file is read once a run on its own thread; the orders asking for a number
    // meanwhile wait unnumbered, and are numbered in turn from the read.
    bool clOrdNumberLoading = false;
    std::shared_ptr<QThreadPool> clOrdNumberReader;
    std::shared_ptr<std::optional<StoredNumber>> clOrdNumberRead; // filled by the reader
    // Stores the counter's blocks ahead of use off the GUI thread; made on first use.
    std::shared_ptr<StateFileWriter> clOrdNumberWriter;
    QMap<uint64_t, qint64> clOrdBlocksInWrite; // serial -> bound, until its outcome
    // The counter's write itself, on the writer thread; unset: the stored-number file write.
    // Tests hold or fail it.
    std::function<QString(const QString& path, uint64_t value)> clOrdNumberCommit;
    // An order whose number the file does not cover yet: sent, or refused, from the writer's
    // completion, in the order the numbers were taken.
    struct ClOrdNumberWaiter {
        qint64 number = 0;
        std::function<void(qint64)> send;
        std::function<void()> refused;
    };
    std::deque<ClOrdNumberWaiter> clOrdNumberWaiters;
    // Broker orders whose registry row is on its way to the disk: their frame is not sent yet.
    QSet<QString> ticketsAwaitingDisk;
    // The lockout's clock; unset means the system clock. Tests pin it.
    std::function<QDateTime()> riskClock;
    // Both made on first use and kept: the lockout's full-window overlay and its status-strip
    // badge.
    QPointer<RiskLockoutOverlay> riskLockoutOverlay;
    QPointer<QPushButton> riskLockoutBadge;
    // How often the broker refused to cancel each order under the lockout; cleared on release.
    QHash<QString, int> lockoutCancelRefusals;
    // The last cumulative fill of every broker order still in the registry, so that a
    // repeated or stale fill report books nothing and none books more than the order filled.
    FillClipTracker fillClips;
    // Asks for a modify's new limit price; nullopt when the user cancels. Tests answer it.
    std::function<std::optional<double>(const QString& orderId, double startPrice)> askModifyPrice;
    // The keys (liveFillKey) of the live fills the live fill book took, saved with it.
    LiveFillKeys liveFillKeys;
    // Where the live fill book is kept; empty: the default file in the data folder.
    QString liveFillBookPath;
    // Writes the live fill book off the GUI thread; made on first use.
    std::shared_ptr<LiveFillBookSaver> liveFillBookSaver;
    // The last traded price per upper-cased symbol, from the coalesced tick feed.
    QHash<QString, double> lastTradePrices;
    // The system notification failed once this run: fills use the tray balloon from then on.
    bool fillNotificationFailed = false;
    // Whether the main window counts as in the background; unset asks the desktop shell.
    std::function<bool()> inBackgroundProbe;
};

} // namespace veltrane
