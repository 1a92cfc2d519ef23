// The lines the terminal called out in this run (session marks, narration, duza read-backs),
// newest at the back, at most 500. Memory only: every start begins empty.
#pragma once

#include <QObject>
#include <QString>

#include <deque>
#include <functional>

namespace veltrane {

class CalloutLog : public QObject {
    Q_OBJECT
public:
    struct Entry {
        qint64 atMs = 0;  // wall clock, ms since the epoch
        QString symbol;   // trimmed, upper-cased; may be empty
        double price = 0.0;  // 0 when there is none
        QString lane;
        QString text;     // trimmed, never empty
    };
    static constexpr int kMaxEntries = 500;
    static constexpr qint64 kEchoMs = 2000;

    static CalloutLog& instance();

    // A blank text is refused; the newest line said again for the same symbol within
    // two seconds is an echo and dropped.
    void append(const QString& lane, const QString& symbol, double price, const QString& text);
    int count() const { return int(entries_.size()); }
    // Oldest first.
    const Entry& entry(int index) const { return entries_.at(std::size_t(index)); }
    const std::deque<Entry>& entries() const { return entries_; }

    // Test seam: the wall clock in ms since the epoch.
    void setClock(std::function<qint64()> nowMs) { clock_ = std::move(nowMs); }

signals:
    void appended();

private:
    CalloutLog() = default;

    std::deque<Entry> entries_;
    std::function<qint64()> clock_;
};

} // namespace veltrane
