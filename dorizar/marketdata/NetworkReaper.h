// Deleting a QNetworkAccessManager waits for its HTTP thread to end, several ms on a busy
// machine. A manager the GUI thread lets go of is moved to a thread of its own and
// deleted there, so the wait holds up nothing a trader sees.
#pragma once

class QNetworkAccessManager;

namespace veltrane {

// Takes ownership of a manager with no parent and no replies, owned by the calling thread.
void deleteNetworkOffThread(QNetworkAccessManager* network);

// Returns once every manager handed over so far is deleted; for the process's exit, so no
// HTTP thread outlives Qt's network statics.
void finishNetworkDeletions();

} // namespace veltrane
