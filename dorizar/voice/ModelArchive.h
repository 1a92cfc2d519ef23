// Model archives are unpacked in process, never by an outside program: one zip reader
// that refuses what could write outside the target folder or fill the disk.
#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

namespace veltrane {

// Extracts the zip staged at `zipPath` (whose bytes are `bytes`) below `root`. Absolute,
// climbing and symbolic-link entries, more than 10,000 entries and more than 1 GiB actually
// inflated are refused; a bad CRC fails the whole; `cancel` is read between entries.
// Returns why it failed, or an empty text once every entry is written.
QString extractModelZip(const QString& zipPath, const QByteArray& bytes, const QString& root,
                        const std::atomic_bool* cancel);
// The same for a zip whose bytes are only on disk.
QString extractModelZip(const QString& zipPath, const QString& root, const std::atomic_bool* cancel);

} // namespace veltrane
