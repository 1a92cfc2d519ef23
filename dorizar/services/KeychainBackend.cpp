#include "services/KeychainBackend.h"

#include <qt6keychain/keychain.h>

namespace veltrane {
namespace {

KeychainBackend* currentBackend = nullptr;

QKeychain::Job* makeJob(KeychainOperation operation, const QString& service, const QString& value)
{
    switch (operation) {
    case KeychainOperation::Write: {
        auto* job = new QKeychain::WritePasswordJob(service);
        job->setTextData(value);
        return job;
    }
    case KeychainOperation::Read:
        return new QKeychain::ReadPasswordJob(service);
    case KeychainOperation::Delete:
        return new QKeychain::DeletePasswordJob(service);
    }
    return nullptr;
}

} // namespace

void QtKeychainBackend::start(KeychainOperation operation, const QString& service, const QString& key,
                              const QString& value, Done done)
{
    QKeychain::Job* job = makeJob(operation, service, value);
    job->setAutoDelete(true);
    job->setKey(key);
    QObject::connect(job, &QKeychain::Job::finished, job, [done = std::move(done)](QKeychain::Job* finished) {
        KeychainResult result;
        result.error = static_cast<int>(finished->error());
        result.errorText = finished->errorString();
        if (auto* read = qobject_cast<QKeychain::ReadPasswordJob*>(finished))
            result.value = read->textData();
        done(result);
    });
    job->start();
}

KeychainBackend& keychainBackend()
{
    static QtKeychainBackend qtKeychain;
    return currentBackend ? *currentBackend : qtKeychain;
}

void setKeychainBackend(KeychainBackend* backend)
{
    currentBackend = backend;
}

} // namespace veltrane
