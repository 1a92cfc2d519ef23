#pragma once

#include "services/KeychainBackend.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>

namespace veltrane {

// Writes and deletes credential entries without waiting for the keychain: each job's answer
// is handled when it comes, as keychainWrite and keychainDelete would (the fallback file when
// the job failed, hung or ran under Wine, with the same log lines). Per name one job runs at
// a time, and the newest operation waiting behind it replaces an older one, so the last
// write or delete of a name is what stays whatever order the keychain answers in.
// What the fallback file must take is written by the fallback file's thread, in the order the
// answers came. At quit it waits a bounded time for what is still out. GUI thread.
class KeychainWriter final : public QObject {
    Q_OBJECT
public:
    explicit KeychainWriter(QObject* parent = nullptr);
    // What is still unanswered goes where a failed job would put it, without waiting.
    ~KeychainWriter() override;

    void write(const QString& name, const QString& value);
    void remove(const QString& name);

    // Waits, with clicks and keys held back, until every operation has settled or `timeoutMs`
    // has passed; what is left then is settled as unanswered. Runs at quit.
    void finish(int timeoutMs);
    // No job out and nothing left for the fallback file.
    bool isIdle() const { return entries_.empty() && fileWorkPending_.load() == 0; }

signals:
    // The last operation handed over has settled.
    void drained();

private:
    struct Operation {
        KeychainOperation kind = KeychainOperation::Write;
        QString value;
    };
    struct Entry {
        std::optional<Operation> running;  // its job has not answered yet
        std::optional<Operation> waiting;  // the newest one handed over since
        uint64_t job = 0;                  // the running job's number
    };

    void enqueue(const QString& name, Operation operation);
    void startNext(const QString& name);
    bool isRunning(const QString& name, uint64_t job) const;
    void onAnswered(const QString& name, uint64_t job, const KeychainResult& result);
    void settle(const QString& name, const Operation& operation, const KeychainResult& result);
    void settleUnanswered();
    void emitDrainedWhenIdle();

    std::map<QString, Entry> entries_;
    uint64_t lastJob_ = 0;
    // Settlements handed to the file thread and not finished yet.
    std::atomic<int> fileWorkPending_{0};
};

} // namespace veltrane
