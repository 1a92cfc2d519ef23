/*
 * Keeps a set of SHA-256 digests in memory and mirrors it to a JSON file. Changes go through
 * trustDigest and revokeDigest, which save only when the set really changed; the path overloads
 * hash the file first. Loading and adopting replace the whole set without writing anything back.
 */
#include "studies/PluginTrustStore.h"

#include "services/GuiThreadWork.h"
#include "services/Logger.h"
#include "services/FileWriteBehind.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <utility>

namespace veltrane::studies {

namespace {
// Shared by reading and writing; changing it would make existing files read as empty.
const QString kTrustedKey = QStringLiteral("trusted");
} // namespace

QString sha256Hex(const QByteArray& bytes, const char* caller)
{
    // Reported before hashing starts, with the size that is about to be processed.
    noteGuiThreadWork(BlockingWork::Hash, bytes.size(), caller);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

QString fileSha256Hex(const QString& path, const char* caller)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    noteGuiThreadWork(BlockingWork::Hash, file.size(), caller);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // Hashes straight from the device, so a large library is never held in memory whole. The file
    // error is checked as well, so a partial read yields no digest.
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError)
        return {};
    return QString::fromLatin1(hash.result().toHex());
}

QSet<QString> PluginTrustStore::readDigests(const QString& path)
{
    QSet<QString> digests;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return digests;
    // Malformed JSON gives a null document, whose object and array are empty, so no separate error
    // branch is needed.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    // A non-string element becomes the empty digest, which matches no library.
    for (const QJsonValue& value : document.object().value(kTrustedKey).toArray())
        digests.insert(value.toString());
    return digests;
}

void PluginTrustStore::load()
{
    hashes_ = readDigests(path_);
}

void PluginTrustStore::adopt(const QString& path, QSet<QString> digests)
{
    path_ = path;
    hashes_ = std::move(digests);
}

void PluginTrustStore::save() const
{
    if (path_.isEmpty())
        return;
    QJsonArray digests;
    for (const QString& digest : hashes_)
        digests.append(digest);
    const QByteArray bytes = QJsonDocument(QJsonObject{{kTrustedKey, digests}}).toJson(QJsonDocument::Indented);
    // The set in memory holds at once; the file follows on the file writer's thread.
    writeFileBehind(path_, bytes, [path = path_](bool written) {
        if (!written)
            logFormat(LogLevel::Error, "plugin trust store: could not write {} — trusted for this run only",
                      path.toStdString());
    });
}

void PluginTrustStore::trust(const QString& libraryPath)
{
    trustDigest(fileSha256Hex(libraryPath));
}

void PluginTrustStore::revoke(const QString& libraryPath)
{
    // Works on the file as it is now: a digest recorded for earlier contents stays in the set.
    revokeDigest(fileSha256Hex(libraryPath));
}

void PluginTrustStore::trustDigest(const QString& digest)
{
    if (digest.isEmpty() || hashes_.contains(digest))
        return;
    hashes_.insert(digest);
    save();
}

void PluginTrustStore::revokeDigest(const QString& digest)
{
    // remove() returns false for an unknown digest, which spares a needless write.
    if (digest.isEmpty() || !hashes_.remove(digest))
        return;
    save();
}

PluginTrustStore& pluginTrustStore()
{
    // Created on first use with no path, so save() does nothing until setPath or adopt supplies
    // one.
    static PluginTrustStore store;
    return store;
}

} // namespace veltrane::studies
