// A model folder the local recognizer accepts: the four files it looks for, empty, since
// the helper stand-in reads none of them.
#pragma once

#include <QDir>
#include <QFile>
#include <QString>

namespace veltrane::testing_support {

inline bool writeStandInAsrModel(const QString& dir)
{
    if (!QDir().mkpath(dir))
        return false;
    for (const char* name : {"tokens.txt", "encoder.onnx", "decoder.onnx", "joiner.onnx"}) {
        QFile file(dir + QLatin1Char('/') + QLatin1String(name));
        if (!file.open(QIODevice::WriteOnly))
            return false;
    }
    return true;
}

} // namespace veltrane::testing_support
