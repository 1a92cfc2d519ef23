// The broker orders of the shell's registry, kept on disk so that a restart still knows
// the orders it sent: the caps count them and the lockout cancels them as before. Every
// change of the registry hands the whole list to a writer thread; a new order's frame
// waits for its row to land (whenStored). The start reads the list back before anything
// else asks the registry, and the broker's own book, once it has answered after logon,
// confirms or ends what was read. A file that cannot be read is set aside and reported,
// and one that is gone after a list was written is reported: neither is taken for an
// empty book, which is a file with no rows.
#pragma once

#include "fix/FixSession.h"
#include "services/StateFileWriter.h"
#include "zorevav/OrdersModel.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace veltrane {

class OrderRegistry;

class OrderRegistryStore : public QObject {
    Q_OBJECT
public:
    enum class Restore : uint8_t {
        Fresh,     // no file, and none was written here before: nothing was stored yet
        Restored,  // the file was read; its rows are in the registry (maybe none)
        Missing,   // no file although a list was written here before; the registry starts empty
        Damaged,   // the file could not be read; it was set aside, the registry starts empty
        Locked,    // damaged and it could not be set aside: nothing in this run writes over it
    };

    // Where the list as it stood reached.
    enum class Landing : uint8_t {
        Landed,   // on disk
        Failed,   // the write failed; the file holds an older list
        NotKept,  // this run writes nothing (a damaged file that could not be set aside)
    };
    using LandingReport = std::function<void(Landing)>;

    // What the broker's answer did to the rows read at the start.
    struct Confirmation {
        QStringList confirmed;  // working at the broker; their terms are the broker's now
        QStringList ended;      // not working at the broker: taken off the registry
    };

    // Follows `registry` from restore() on; the registry outlives the store.
    OrderRegistryStore(OrderRegistry& registry, QString path, QObject* parent = nullptr);
    // Writes what is held and waits.
    ~OrderRegistryStore() override;

    // Appends the stored rows to the registry, then writes every change of it. Once only.
    Restore restore();
    // Why the file could not be read; empty unless restore() found it damaged.
    const QString& damageReason() const { return damageReason_; }
    // Where a damaged file was set aside; empty when it was not.
    const QString& setAsidePath() const { return setAsidePath_; }

    // The rows read at the start that the broker has not confirmed yet.
    const QSet<QString>& unconfirmed() const { return unconfirmed_; }
    // The broker's complete list of its working orders: a row read at the start that it
    // holds (by ClOrdID, or by the previous id of a replaced order) takes the broker's
    // quantity, leaves and price; one it does not hold is over and leaves the registry.
    Confirmation confirmWithBroker(const QList<FixSession::BrokerWorkingOrder>& brokerOrders);

    const QString& path() const { return path_; }
    // Waits until the newest list handed over is on disk (or failed).
    void flush();
    // Tells `then` where the list as it stands now got to, from the writer's completion on
    // the GUI thread (never from inside this call). Dropped when the store goes first.
    void whenStored(LandingReport then);

    // "order_registry.started" beside the file, written once after the first list landed.
    static QString markerPath(const QString& path);

    // "order_registry.json" in the application's data folder.
    static QString defaultPath();
    static QByteArray documentOf(const QList<OrderRow>& rows);
    // The rows of a document; nullopt with the reason when any part does not read cleanly.
    static std::optional<QList<OrderRow>> rowsOf(const QByteArray& document, QString* reason);

signals:
    // A list did not reach the disk; the file holds an older one.
    void writeFailed(const QString& path, const QString& reason);

private:
    void follow();
    void save();
    void onWritten(const StateFileWriter::Outcome& outcome);
    void tellLater(const LandingReport& then, Landing landing);
    Restore refuseDamaged(const QString& reason);
    Restore reportMissing();

    OrderRegistry& registry_;
    QString path_;
    bool restored_ = false;
    bool locked_ = false;
    QString damageReason_;
    QString setAsidePath_;
    QSet<QString> unconfirmed_;
    std::unique_ptr<StateFileWriter> writer_;
    // The serial of the newest list handed to the writer, of the newest one it answered
    // for, and whether that one landed.
    uint64_t handedSerial_ = 0;
    uint64_t answeredSerial_ = 0;
    bool lastLanded_ = true;
    struct Waiter {
        uint64_t serial = 0;
        LandingReport then;
    };
    QList<Waiter> waiters_;
};

} // namespace veltrane
