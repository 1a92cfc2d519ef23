// A journal archive as Journal > Backup & Export proves it: the zip, its manifest, every
// entry's size and checksum, read only (choose archive, verify) and, once proved, staged
// into a folder as a restore stages it. The bytes are also read as a manifest alone, which
// a fuzzer seldom reaches through a zip whose checksums hold.

#include "FuzzQt.h"

#include "journal/JournalArchive.h"

#include <QDir>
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

    fuzz::emptyScratchFolder();
    const QString path = fuzz::scratchFolder() + QStringLiteral("/archive.zip");
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        qFatal("fuzz: cannot write %s", qPrintable(path));
    file.close();
    const JournalArchiveReport report = verifyJournalArchive(path);
    if (!report.ok)
        return 0;
    describeArchive(report.manifest);

    // Only a proved archive goes on to staging, where it is read the same way again.
    ArchiveProofSteps staging;
    staging.writeInto = fuzz::scratchFolder() + QStringLiteral("/staged");
    staging.admit = [](const JournalArchiveManifest&) { return QString(); };
    if (!QDir().mkpath(staging.writeInto + QStringLiteral("/captures")))
        qFatal("fuzz: cannot make %s", qPrintable(staging.writeInto));
    verifyJournalArchive(path, staging);
    return 0;
}
