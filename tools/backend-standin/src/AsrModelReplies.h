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

// tokens.txt and one encoder, decoder and joiner file, over 40 MiB in all; made once.
const QList<AsrModelFile>& asrModelFiles();
// {"sha256", "unpackDir", "bytes", "files": [{"name", "sha256", "bytes"}]}.
QJsonObject asrModelManifest();
// Deterministic filler of a given size, different per seed.
QByteArray asrFillerBytes(qint64 size, quint32 seed);
HttpReply asrModelReply(const HttpRequest& request);

}  // namespace veltrane::standin
