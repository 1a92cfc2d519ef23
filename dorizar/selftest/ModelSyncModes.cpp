/*
 * Runs the two hosted-model installers through a fixed series of archives and checks the files on
 * disk, the return value and the ready signal. Every install uses a new installer object, so the
 * steps are linked through the hosted folder. That makes the order significant: a good install
 * comes first, the rejected ones must leave it intact, and the folder is emptied before the
 * incomplete archive. The voice run adds an offline start and, if a path is given, a real archive.
 * Both modes collect their results in one report type that also gives the exit count.
 */
#include "selftest/ModelSyncModes.h"

#include "selftest/CheckReporter.h"
#include "selftest/HarnessSandbox.h"
#include "selftest/ModelArchiveFixtures.h"
#include "voice/AsrModelSync.h"
#include "voice/VoiceModelSync.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <memory>

namespace veltrane {
namespace {

// "<tag>: PASS|FAIL <label>", a failed check with " — " and its detail; every check counted.
class ModelSyncReport {
public:
    ModelSyncReport(const QString& tag, std::FILE* out) : report_(tag, out) { report_.keepLinesIn(&lines_); }

    // The detail describes a failure, so a passing line never shows it, and an empty one adds no
    // dash.
    bool check(bool passed, const QString& label, const QString& detail = QString())
    {
        ++total_;
        return report_.check(passed, passed || detail.isEmpty() ? label : label + QStringLiteral(" — ") + detail);
    }
    void note(const QString& line) { report_.note(line); }

    // The summary, the report file (a value other than "1"), the failure count.
    int finish(const QString& summary, const QString& selectorValue)
    {
        // Passed and total fill %1 and %2: 15 checks with one failure read 14/15. This is noted
        // before the file is written, since the file holds the lines collected up to then.
        note(summary.arg(QString::number(total_ - report_.failures()), QString::number(total_)));
        if (selectorValue != QLatin1String("1")) {
            QFile file(selectorValue);
            if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
                file.write(lines_.join(QLatin1Char('\n')).toUtf8() + '\n');
        }
        return report_.failures();
    }

private:
    CheckReporter report_;
    QStringList lines_;
    int total_ = 0;
};

// One install by a fresh installer, with what its modelReady said.
struct Install {
    bool returned = false;
    QString reason;
    // A count and not a flag, so that a signal sent twice fails the checks for exactly one.
    int ready = 0;
    QString readyDir;
};

// The result is declared before the installer and so outlives it, which the handler needs because
// it writes through a reference. The checks read the result right after the call, so the install
// and its signal have to finish within it.
template <typename Installer>
Install install(const QByteArray& manifest, const QByteArray& archive)
{
    Install result;
    Installer installer;
    QObject::connect(&installer, &Installer::modelReady, &installer, [&result](const QString& dir) {
        ++result.ready;
        result.readyDir = dir;
    });
    result.returned = installer.installFromManifest(manifest, archive, &result.reason);
    return result;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

QString readyDetail(int count, const QString& dir)
{
    return QStringLiteral("count=%1 dir=%2").arg(QString::number(count), dir);
}

// As long as a hex SHA-256: 32 bytes at two digits each.
const QString kZeroSha(64, QLatin1Char('0'));

} // namespace

int runAsrModelSyncTestMode(QCoreApplication* app, const QString& selectorValue, std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    enterHarnessSandbox(app, QStringLiteral("asrmodelsync"));
    // Must come after entering the sandbox, because the folder named here is emptied next.
    const QString hosted = AsrModelSync::hostedDir();
    // Only the sandbox's own hosted folder is ever emptied.
    removeSandboxedFolder(hosted);
    ModelSyncReport report(QStringLiteral("asrmodelsynctest"), out);
    const QString name = QString::fromLatin1(kAsrDefaultModelDirName);
    // Where foo/../../evil.txt lands if it is resolved from the hosted folder: foo/.. cancels out
    // and the last .. steps above it.
    const QString escape = QDir::cleanPath(hosted + QStringLiteral("/../evil.txt"));

    const QByteArray good = writeFakeAsrModel(name);
    const QByteArray manifest = writeModelManifest(name, good);
    auto first = install<AsrModelSync>(manifest, good);
    // Asked for after the install, because the path can be empty while no model is installed; the
    // last check allows for that.
    const QString model = AsrModelSync::hostedModelPath();
    report.check(first.returned, QStringLiteral("good-archive-extracts"), first.reason);
    report.check(QFileInfo::exists(model + QStringLiteral("/tokens.txt")), QStringLiteral("tokens.txt-present"));
    report.check(QFileInfo::exists(model + QStringLiteral("/encoder.onnx")), QStringLiteral("encoder.onnx-present"));
    report.check(first.ready == 1 && first.readyDir == model, QStringLiteral("modelReady-fired"),
                 readyDetail(first.ready, first.readyDir));
    report.check(model == hosted + QLatin1Char('/') + name, QStringLiteral("synced-dir-matches-resolver-path"));

    // This file is not in the archive, so it survives only if the second install leaves the
    // existing folder alone.
    const QString sentinel = model + QStringLiteral("/.harness-sentinel");
    writeFile(sentinel, "keep");
    auto again = install<AsrModelSync>(manifest, good);
    report.check(again.returned, QStringLiteral("idempotent-returns-ok"), again.reason);
    report.check(QFileInfo::exists(sentinel), QStringLiteral("idempotent-no-reextract"),
                 QStringLiteral("sentinel wiped — tree re-extracted"));
    report.check(again.ready == 1, QStringLiteral("idempotent-still-emits-ready"), readyDetail(again.ready, again.readyDir));
    QFile::remove(sentinel);

    // Marks the earlier copy: if the rejected install had cleared or replaced the folder, this
    // file would be gone.
    const QString witness = model + QStringLiteral("/.prior-witness");
    writeFile(witness, "prior");
    // The archive is the one accepted above; the digest in the manifest is the sole difference.
    auto mismatch = install<AsrModelSync>(writeModelManifest(name, good, kZeroSha), good);
    report.check(!mismatch.returned, QStringLiteral("sha-mismatch-rejected"));
    report.check(mismatch.ready == 0, QStringLiteral("sha-mismatch-no-modelReady"));
    report.check(QFileInfo::exists(witness), QStringLiteral("sha-mismatch-prior-copy-intact"));
    QFile::remove(witness);

    const QByteArray climbing = writeAsrTraversalFixture(name);
    auto slip = install<AsrModelSync>(writeModelManifest(name, climbing), climbing);
    report.check(!slip.returned, QStringLiteral("zip-slip-rejected"));
    report.check(!QFileInfo::exists(escape), QStringLiteral("zip-slip-no-escape-file"), escape);

    // The good model from above has tokens.txt too, and left in place it would make the last check
    // fail.
    removeSandboxedFolder(hosted);
    const QByteArray incomplete = writeIncompleteAsrModel(name);
    auto partial = install<AsrModelSync>(writeModelManifest(name, incomplete), incomplete);
    const QString after = AsrModelSync::hostedModelPath();
    report.check(!partial.returned, QStringLiteral("no-encoder-rejected"));
    // Two outcomes are accepted: no installed model at all, or a path without the tokens file,
    // which is the one file this archive holds.
    report.check(after.isEmpty() || !QFileInfo::exists(after + QStringLiteral("/tokens.txt")),
                 QStringLiteral("no-encoder-not-installed"));

    return report.finish(QStringLiteral("ASRMODELSYNCTEST: %1/%2"), selectorValue);
}

int runVoiceModelSyncTestMode(QCoreApplication* app, const QString& selectorValue, const QString& realZip,
                              std::FILE* out)
{
    qputenv("VELTRANE_SILENT", "1");
    enterHarnessSandbox(app, QStringLiteral("voicemodelsync"));
    const QString hosted = VoiceModelSync::hostedDir();
    removeSandboxedFolder(hosted);
    ModelSyncReport report(QStringLiteral("voicemodelsynctest"), out);
    const QString name = QStringLiteral("vits-piper-en_US-libritts-high");
    // Used for the checks throughout this run, including those made while nothing is installed.
    const QString model = VoiceModelSync::hostedModelDir();
    // The climbing entry reaches one of these two places, depending on the unpack root: from the
    // hosted folder itself it lands above, from a folder directly inside it lands in the hosted
    // folder.
    const QString escapeInside = QDir::cleanPath(hosted + QStringLiteral("/evil.txt"));
    const QString escapeAbove = QDir::cleanPath(hosted + QStringLiteral("/../evil.txt"));
    const auto removeEscapes = [&] {
        QFile::remove(escapeInside);
        QFile::remove(escapeAbove);
    };

    const QByteArray good = writeFakeTtsModel(name);
    const QByteArray manifest = writeModelManifest(name, good);
    auto first = install<VoiceModelSync>(manifest, good);
    report.check(first.returned, QStringLiteral("good-archive-extracts"), first.reason);
    report.check(QFileInfo::exists(model + QStringLiteral("/tokens.txt")), QStringLiteral("tokens.txt-present"));
    report.check(QFileInfo::exists(model + QStringLiteral("/en_US-libritts-high.onnx")), QStringLiteral("onnx-present"));
    report.check(QFileInfo::exists(model + QStringLiteral("/espeak-ng-data/en_dict")),
                 QStringLiteral("espeak-ng-data-present"));
    report.check(first.ready == 1 && first.readyDir == model, QStringLiteral("modelReady-fired"),
                 readyDetail(first.ready, first.readyDir));
    report.check(hosted + QLatin1Char('/') + name == model, QStringLiteral("synced-dir-matches-resolver-path"));

    const QString sentinel = model + QStringLiteral("/.harness-sentinel");
    writeFile(sentinel, "keep");
    auto again = install<VoiceModelSync>(manifest, good);
    report.check(again.returned, QStringLiteral("idempotent-returns-ok"), again.reason);
    report.check(QFileInfo::exists(sentinel), QStringLiteral("idempotent-no-reextract"),
                 QStringLiteral("sentinel was wiped — tree got re-extracted"));
    report.check(again.ready == 1, QStringLiteral("idempotent-still-emits-ready"), readyDetail(again.ready, again.readyDir));
    QFile::remove(sentinel);

    const QString witness = model + QStringLiteral("/.prior-witness");
    writeFile(witness, "prior");
    auto mismatch = install<VoiceModelSync>(writeModelManifest(name, good, kZeroSha), good);
    report.check(!mismatch.returned, QStringLiteral("sha-mismatch-rejected"));
    report.check(mismatch.ready == 0, QStringLiteral("sha-mismatch-no-modelReady"));
    report.check(QFileInfo::exists(witness), QStringLiteral("sha-mismatch-prior-copy-intact"));
    QFile::remove(witness);
    // Clears both places so that a file found after the next install can only come from that
    // install.
    removeEscapes();

    const QString witness2 = model + QStringLiteral("/.prior-witness2");
    writeFile(witness2, "prior");
    const QByteArray climbing = writeTraversalFixture(name);
    auto slip = install<VoiceModelSync>(writeModelManifest(name, climbing), climbing);
    report.check(!slip.returned, QStringLiteral("zip-slip-rejected"));
    report.check(!QFileInfo::exists(escapeInside) && !QFileInfo::exists(escapeAbove), QStringLiteral("zip-slip-no-escape"),
                 QStringLiteral("evil.txt materialized at %1 / %2").arg(escapeInside, escapeAbove));
    report.check(slip.ready == 0, QStringLiteral("zip-slip-no-modelReady"));
    report.check(QFileInfo::exists(witness2), QStringLiteral("zip-slip-prior-copy-intact"));
    QFile::remove(witness2);
    removeEscapes();

    removeSandboxedFolder(hosted);
    const QByteArray incomplete = writeIncompleteTtsModel(name);
    auto partial = install<VoiceModelSync>(writeModelManifest(name, incomplete), incomplete);
    report.check(!partial.returned, QStringLiteral("no-tokens-rejected"));
    report.check(!QFileInfo::exists(model + QStringLiteral("/tokens.txt")), QStringLiteral("no-tokens-nothing-committed"));
    report.check(partial.ready == 0, QStringLiteral("no-tokens-no-modelReady"));

    {
        // Nothing listens on port 1: the start must neither block nor claim a model.
        const QByteArray previous = qgetenv("VELTRANE_BACKEND_URL");
        qputenv("VELTRANE_BACKEND_URL", "http://127.0.0.1:1");
        int ready = 0;
        {
            VoiceModelSync offline;
            QObject::connect(&offline, &VoiceModelSync::modelReady, &offline, [&ready] { ++ready; });
            offline.checkForUpdates();
            QElapsedTimer waited;
            waited.start();
            // Each call handles pending events for at most 50 ms and may return early, so the
            // clock decides when to stop. Without this pumping a queued reply would not be
            // delivered and the check would prove little.
            while (waited.elapsed() < 600)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        report.check(ready == 0, QStringLiteral("offline-no-spurious-ready"));
        report.note(QStringLiteral("voicemodelsynctest: offline start() did not crash or block"));
        // A null value means the variable was unset; one set to empty text is not null and is put
        // back.
        if (previous.isNull())
            qunsetenv("VELTRANE_BACKEND_URL");
        else
            qputenv("VELTRANE_BACKEND_URL", previous);
    }

    if (realZip.isEmpty()) {
        report.note(QStringLiteral("voicemodelsynctest: real-zip extract test SKIPPED (set VELTRANE_VOICEEXTRACT_ZIP)"));
    } else {
        // Installed only through the installer, which checks the digest before it unpacks
        // anything, into this run's sandboxed hosted folder.
        removeSandboxedFolder(hosted);
        QFile file(realZip);
        const QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        report.check(!bytes.isEmpty(), QStringLiteral("real-zip-readable"), realZip);
        // The manifest is computed from the same bytes, so the digest agrees by construction and
        // this install exercises the unpacking.
        auto real = install<VoiceModelSync>(writeModelManifest(name, bytes), bytes);
        report.check(real.returned, QStringLiteral("real-zip-installs"), real.reason);
        // A missing file has size 0 and so fails the next check.
        const qint64 onnx = QFileInfo(model + QStringLiteral("/en_US-libritts-high.onnx")).size();
        // The bound is 100 * 1048576 and must be exceeded; exactly 104857600 bytes would fail.
        report.check(onnx > 104857600, QStringLiteral("real-zip-onnx-full-size"),
                     QStringLiteral("onnx=%1 bytes (expected >100MB)").arg(onnx));
        // Whole megabytes, rounded down: 114000000 bytes print as 108MB.
        report.note(QStringLiteral("voicemodelsynctest: real-zip onnx=%1MB").arg(onnx / 1048576));
    }

    return report.finish(QStringLiteral("VOICEMODELSYNCTEST: %1/%2"), selectorValue);
}

} // namespace veltrane
