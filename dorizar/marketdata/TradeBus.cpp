/*
 * Carries prints from one producer thread to the GUI thread through a ring without locks. publish
 * fills a slot and then moves the write index; drain copies slots out and moves the read index, so
 * each index has a single writer. What one drain leaves behind goes out through the follow-up
 * timer.
 */
#include "marketdata/TradeBus.h"

#include "ui/Fnv1a64.h"

#include <QTimer>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace veltrane {

namespace {

// One slot always stays empty. The largest capacity must not wrap to a ring of no slots.
uint64_t slotsFor(uint64_t capacity) {
    // Equal indices mean empty, and a write index one step behind the read index means full; the
    // spare slot keeps the two apart. A capacity of 4 takes 5 slots.
    return capacity == std::numeric_limits<uint64_t>::max() ? capacity : capacity + 1;
}

int drainIntervalMs(int drainRateHz) {
    // 60 gives 16 ms. The outer bound matters above 1000, where the division gives 0 and the timer
    // would fire at every turn of the loop.
    return std::max(1, 1000 / std::max(1, drainRateHz));
}

// Only one thread writes each counter, so a plain load and store suffices.
void bump(std::atomic<uint64_t>& counter, uint64_t by = 1) {
    counter.store(counter.load(std::memory_order_relaxed) + by, std::memory_order_relaxed);
}

}  // namespace

TradeBus::TradeBus(int drainRateHz, uint64_t capacity, QObject* parent)
    : QObject(parent)
    , records_(std::make_unique<Record[]>(slotsFor(capacity)))
    , slotCount_(slotsFor(capacity))
    , timer_(new QTimer(this))
    , followUp_(new QTimer(this)) {
    qRegisterMetaType<TradeTick>();
    qRegisterMetaType<QList<TradeTick>>("QVector<veltrane::TradeTick>");
    connect(timer_, &QTimer::timeout, this, &TradeBus::drain);
    timer_->start(drainIntervalMs(drainRateHz));
    // A timer, not a queued call: the loop serves what else is due before it.
    followUp_->setSingleShot(true);
    followUp_->setInterval(0);
    connect(followUp_, &QTimer::timeout, this, &TradeBus::drain);
}

TradeBus::~TradeBus() = default;

uint64_t TradeBus::nextIndex(uint64_t index) const {
    return index + 1 == slotCount_ ? 0 : index + 1;
}

bool TradeBus::publish(QStringView symbol, double price, double size, bool isBuy, int64_t timeUs) {
    Record record;
    record.price = price;
    record.size = size;
    record.timeUs = timeUs;
    record.isBuy = isBuy ? 1 : 0;
    // At most 23 characters leave the last byte of text zero, which ends the string for symbolFor.
    const qsizetype length = std::min<qsizetype>(symbol.size(), kSymbolChars);
    const char16_t* units = symbol.utf16();
    for (qsizetype i = 0; i < length; ++i)
        record.text[i] = static_cast<char>(units[i] & 0x7F);
    record.symbolHash = fnv1a64(std::string_view(record.text, static_cast<std::size_t>(length)));

    const uint64_t write = writeIndex_.load(std::memory_order_relaxed);
    const uint64_t next = nextIndex(write);
    // The acquire pairs with the release in drain: a slot is rewritten only after its print has
    // been copied out.
    if (next == readIndex_.load(std::memory_order_acquire)) {
        bump(dropped_);
        return false;
    }
    std::memcpy(&records_[write], &record, sizeof(Record));
    // Must follow the copy: the release makes the whole record visible to a drain that sees the
    // new index.
    writeIndex_.store(next, std::memory_order_release);
    bump(pushed_);
    return true;
}

void TradeBus::inject(const QString& symbol, double price, double size, bool isBuy) {
    // Carries time 0, keeps the symbol uncut and moves no counter.
    emit tradesReceived(QList<TradeTick>{TradeTick{symbol, price, size, isBuy, 0}});
}

// The cache is keyed by the hash alone: the first text seen names the hash for good.
const QString& TradeBus::symbolFor(const Record& record) {
    auto it = symbolCache_.find(record.symbolHash);
    if (it == symbolCache_.end()) {
        const auto length = static_cast<qsizetype>(qstrnlen(record.text, sizeof(record.text)));
        it = symbolCache_.insert(record.symbolHash, QString::fromLatin1(record.text, length));
    }
    return it.value();
}

void TradeBus::drain() {
    uint64_t read = readIndex_.load(std::memory_order_relaxed);
    const uint64_t write = writeIndex_.load(std::memory_order_acquire);
    // Once the write index has wrapped, the count runs over the end: 10 slots, read 8 and write 3
    // give 10 - 8 + 3 = 5.
    const uint64_t queued = write >= read ? write - read : slotCount_ - read + write;
    // With a capacity of 8192, 2047 queued prints send out 512, while 2048 count as deep and all
    // go at once.
    const bool deep = queued >= (slotCount_ - 1) / 4;
    const auto count = static_cast<qsizetype>(std::min<uint64_t>(queued, deep ? kMaxTradesPerDrain : kTradesPerSlice));
    if (count == 0)
        return;

    QList<TradeTick> batch;
    batch.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const Record& record = records_[read];
        batch.append(TradeTick{symbolFor(record), record.price, record.size, record.isBuy != 0, record.timeUs});
        read = nextIndex(read);
        // Released print by print, so publish can reuse slots while the batch is still being
        // built; the record must not be read after this.
        readIndex_.store(read, std::memory_order_release);
    }
    bump(delivered_, static_cast<uint64_t>(count));
    // Prints published since the write index was read are not in this count and wait for a later
    // drain.
    if (static_cast<uint64_t>(count) < queued)
        followUp_->start();
    emit tradesReceived(batch);
}

uint64_t TradeBus::dropped() const {
    return dropped_.load(std::memory_order_relaxed);
}

uint64_t TradeBus::pushed() const {
    return pushed_.load(std::memory_order_relaxed);
}

uint64_t TradeBus::delivered() const {
    return delivered_.load(std::memory_order_relaxed);
}

}  // namespace veltrane
