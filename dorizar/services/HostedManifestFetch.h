#pragma once

// The manifest of a hosted model or asset set, read from the backend as a JSON object.
// What it lists is run or played from disk and its digests come from the same server, so
// only an authenticated (https) or loopback source is asked.

#include <QJsonObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QObject;

namespace veltrane {

struct HostedManifest {
    // Why no manifest came (the source refused, the network, the cap); empty when one did.
    QString problem;
    // The reply read as a JSON object; empty when it was none.
    QJsonObject manifest;
};

inline constexpr char kManifestSourceRefused[] = "backend address is neither https nor loopback";

// GETs `path` under the backend's address; `done` runs once, on `receiver`'s thread and never
// before this returns, unless `receiver` has gone.
void fetchHostedManifest(QNetworkAccessManager* network, const QString& path, int timeoutMs, QObject* receiver,
                         std::function<void(const HostedManifest&)> done);

} // namespace veltrane
