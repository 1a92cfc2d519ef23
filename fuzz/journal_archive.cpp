// A journal archive as Journal > Backup & Export > choose archive proves it: the zip, its
// manifest, every entry's size and checksum. The bytes are also read as a manifest alone,
// which a fuzzer seldom reaches through a zip whose checksums hold.

#include "FuzzQt.h"

#include "journal/JournalArchive.h"

#include <QFile>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace veltrane;
    fuzz::ensureCoreApplication();
    const QByteArray bytes = fuzz::bytesOf(data, size);
    bool accepted = false;
    const JournalArchiveManifest manifest = readArchiveManifest(bytes, &accepted);
    if (accepted)
        describeArchive(manifest);

    const QString path = fuzz::scratchFolder() + QStringLiteral("/archive.zip");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
    file.close();
    const JournalArchiveReport report = verifyJournalArchive(path);
    if (report.ok)
        describeArchive(report.manifest);
    return 0;
}
