#pragma once

// Model archives for the model installers' self-tests, built in memory: zip files of
// stored entries, and the manifest the backend publishes beside an archive.

#include <QByteArray>
#include <QList>
#include <QString>

namespace veltrane {

struct ZipFixtureEntry {
    QString path;
    QByteArray bytes;
};

// A zip of stored (uncompressed) entries, in order, names taken as given (climbing ones too).
QByteArray storedZipArchive(const QList<ZipFixtureEntry>& entries);

QString sha256Hex(const QByteArray& bytes);

// {"version": 1, "archive": folder + ".zip", "sha256", "unpackDir": folder, "bytes"}; the
// SHA-256 is the archive's unless `sha256` gives another.
QByteArray writeModelManifest(const QString& folder, const QByteArray& archive, const QString& sha256 = QString());

// The neural voice model: tokens, weights, their settings and the phoneme data.
QByteArray writeFakeTtsModel(const QString& folder);
// Weights only, no tokens.
QByteArray writeIncompleteTtsModel(const QString& folder);
// Tokens under the folder and an entry that climbs out of it.
QByteArray writeTraversalFixture(const QString& folder);

// The recognition model: tokens, encoder, decoder and joiner.
QByteArray writeFakeAsrModel(const QString& folder);
// Tokens only.
QByteArray writeIncompleteAsrModel(const QString& folder);
// Tokens and an encoder under the folder, and an entry that climbs out of it.
QByteArray writeAsrTraversalFixture(const QString& folder);

} // namespace veltrane
