// A home of its own with the backend stand-in on a real socket, and the hosted folder
// the recognition model sync installs into.
#pragma once

#include "voice/AsrModelSync.h"

#include "BackendStandin.h"
#include "IsolatedHomeFixture.h"
#include "VoiceTestApp.h"
#include "StandinOnLoopback.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

namespace veltrane::testing_support {

class AsrModelFixture : public IsolatedHomeFixture, protected testing_support::StandinOnLoopback {
protected:
    AsrModelFixture() { voiceTestApp(); }

    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(startStandin());
        hosted = AsrModelSync::hostedDir();
        QDir().mkpath(hosted);
    }

    static void writeFile(const QString& path, const QByteArray& bytes)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // A small model folder that passes the validity check.
    void writeOldModel(const QString& folder)
    {
        for (const char* name : {"tokens.txt", "encoder.int8.onnx", "decoder.onnx", "joiner-epoch-99-avg-1.onnx"})
            writeFile(hosted + QLatin1Char('/') + folder + QLatin1Char('/') + QLatin1String(name), "old");
    }

    // Staging folders of either install mode.
    QStringList stagingFolders() const
    {
        return QDir(hosted).entryList({QStringLiteral(".tmp-*")}, QDir::Dirs | QDir::Hidden);
    }

    QString hosted;
};

} // namespace veltrane::testing_support
