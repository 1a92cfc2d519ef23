// The hosted recognition model: a manifest and deterministic generated files, laid out
// as the terminal fetches them file by file ("/models/asr/<folder>/<name>").
#pragma once

#include "HttpMessage.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace veltrane::standin {

struct AsrModelFile {
    QString name;
    QByteArray bytes;
    QString sha256;
};

inline constexpr char kAsrModelFolder[] = "sherpa-onnx-streaming-zipformer-en-2023-06-26";
// The same model as one zip archive, served at "/models/asr/<name>".
inline constexpr char kAsrModelArchive[] = "sherpa-onnx-streaming-zipformer-en-2023-06-26.zip";

// Which of its two forms "/models/asr/manifest.json" describes: the folder's files one by
// one, or the one archive of the same model.
enum class AsrModelForm { Files, Archive };

// One entry of a zip made for the terminal to read; a link entry holds its target.
struct ZipEntrySpec {
    QString name;
    QByteArray bytes;
    bool symlink = false;
};

// tokens.txt and one encoder, decoder and joiner file, over 40 MiB in all; made once.
const QList<AsrModelFile>& asrModelFiles();
// {"sha256", "unpackDir", "bytes", "files": [{"name", "sha256", "bytes"}]}.
QJsonObject asrModelManifest();
// {"sha256" of the archive, "archive", "bytes"}: the archive mode of the same model.
QJsonObject asrArchiveManifest();
// The model's files under "<folder>/" in one zip; made once.
const QByteArray& asrModelArchive();
// A zip of the entries in order, made as a Unix zip tool makes it; empty on failure.
QByteArray zipArchiveBytes(const QList<ZipEntrySpec>& entries);
// Deterministic filler of a given size, different per seed.
QByteArray asrFillerBytes(qint64 size, quint32 seed);
// The manifest of `form`; the archive and the files are served whichever form it names.
HttpReply asrModelReply(const HttpRequest& request, AsrModelForm form = AsrModelForm::Files);

}  // namespace veltrane::standin
