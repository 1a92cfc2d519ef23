#pragma once

#include <QByteArray>
#include <QSet>
#include <QString>

namespace veltrane::studies {

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
// `caller` names who hashed, for the GUI-thread watch.
QString sha256Hex(const QByteArray& bytes, const char* caller = __builtin_FUNCTION());
// The digest of a file's whole content; empty when it can't be opened or read.
QString fileSha256Hex(const QString& path, const char* caller = __builtin_FUNCTION());

// The digests of the plug-in libraries the user trusts, kept in "trusted.json" in the
// user's studies folder. GUI thread only.
class PluginTrustStore {
public:
    void setPath(const QString& path) { path_ = path; }
    const QString& path() const { return path_; }

    // Replaces the set with the file's "trusted" array; a missing or malformed file
    // leaves it empty.
    void load();
    // Writes the set; nothing while there is no path. A failed write keeps the old file
    // and logs an error: the digests stay trusted for this run only.
    void save() const;
    // Trusts the library's current bytes; writes only when the set changed.
    void trust(const QString& libraryPath);
    // Forgets the library's current bytes; writes only when the set changed.
    void revoke(const QString& libraryPath);
    // The same for bytes hashed already (off the GUI thread); an empty digest changes nothing.
    void trustDigest(const QString& digest);
    void revokeDigest(const QString& digest);
    bool contains(const QString& digest) const { return hashes_.contains(digest); }
    const QSet<QString>& digests() const { return hashes_; }
    // The set as read ahead from the file at `path` (readDigests, on any thread).
    void adopt(const QString& path, QSet<QString> digests);

    // The "trusted" array of the file at `path`; empty when missing or malformed. Any thread.
    static QSet<QString> readDigests(const QString& path);

private:
    QString path_;
    QSet<QString> hashes_;
};

// The process-wide store.
PluginTrustStore& pluginTrustStore();

} // namespace veltrane::studies
