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

struct HostedManifestSource {
    QString path; // under the backend's address
    int timeoutMs = 15000;
    // Who asks, and what it keeps using when no manifest comes: the log line's words.
    const char* owner = "";
    const char* kept = "";
};

inline constexpr char kManifestSourceRefused[] = "backend address is neither https nor loopback";

// GETs the manifest; on `receiver`'s thread, either `onManifest` gets the reply read as a JSON
// object (empty when it was none), or the reason none came (the source refused, the network,
// the cap) is logged and `onUnavailable` gets it: a refused source before this returns.
void fetchHostedManifest(QNetworkAccessManager* network, const HostedManifestSource& source, QObject* receiver,
                         std::function<void(const QJsonObject&)> onManifest,
                         std::function<void(const QString& problem)> onUnavailable);

} // namespace veltrane
