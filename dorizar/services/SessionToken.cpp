/*
 * One mutex guards one shared token, held for every read and write.
 */
#include "services/SessionToken.h"

#include <QMutex>
#include <QMutexLocker>

namespace veltrane {
namespace {

struct SessionTokenSlot {
    QMutex mutex;
    QString token;
};

SessionTokenSlot& slot()
{
    // Built on first use, once even if threads race.
    static SessionTokenSlot instance;
    return instance;
}

} // namespace

void setSessionToken(const QString& token)
{
    SessionTokenSlot& s = slot();
    const QMutexLocker lock(&s.mutex);
    s.token = token;
}

QString sessionToken()
{
    SessionTokenSlot& s = slot();
    const QMutexLocker lock(&s.mutex);
    // Copied before the lock is released.
    return s.token;
}

} // namespace veltrane
