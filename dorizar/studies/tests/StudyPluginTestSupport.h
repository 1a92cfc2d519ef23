/*
 * Gives a test a temporary work folder and points the process-wide plug-in trust store into it,
 * then detaches the store when the test ends. A test makes a place with folder(), copies a built
 * library there with placePlugin() and accepts its bytes with trust(), in that order. The library
 * constants are names supplied by the build and are resolved next to the test program when a
 * library is copied.
 */
#pragma once

// Input values and bar times the study tests share; for the plug-in tests a home of its
// own for each test, a trust store pointed into it, and the plug-in libraries built for them.

#include "studies/PluginTrustStore.h"
#include "studies/Study.h"

#include "IsolatedHomeFixture.h"
#include "TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>

namespace veltrane::testing_support {

// A day's 09:00:00 in epoch seconds (a whole hour).
inline constexpr int64_t kNineAm = 1'700'038'800;

inline studies::InputValue intValue(int64_t i)
{
    // Members not named here keep their default values.
    return {.kind = studies::InputKind::Int, .i = i};
}

// The build has to define each of these macros as a string; without one, no file including this
// header compiles.
inline const char* const kGoodPlugin = VELTRANE_TEST_PLUGIN_GOOD;
inline const char* const kFlowPlugin = VELTRANE_TEST_PLUGIN_FLOW;
inline const char* const kNoAbiPlugin = VELTRANE_TEST_PLUGIN_NO_ABI;
inline const char* const kAbiTwoPlugin = VELTRANE_TEST_PLUGIN_ABI_TWO;
inline const char* const kNoComputePlugin = VELTRANE_TEST_PLUGIN_NO_COMPUTE;
inline const char* const kEmptyIdPlugin = VELTRANE_TEST_PLUGIN_EMPTY_ID;
inline const char* const kMarkerPlugin = VELTRANE_TEST_PLUGIN_MARKER;
inline const char* const kOverrunPlugin = VELTRANE_TEST_PLUGIN_OVERRUN;
inline const char* const kNullCreatePlugin = VELTRANE_TEST_PLUGIN_NULL_CREATE;
inline const char* const kSegvPlugin = VELTRANE_TEST_PLUGIN_SEGV;
inline const char* const kSlowPlugin = VELTRANE_TEST_PLUGIN_SLOW;
inline const char* const kNoDestroyPlugin = VELTRANE_TEST_PLUGIN_NO_DESTROY;
inline const char* const kBuiltinIdPlugin = VELTRANE_TEST_PLUGIN_BUILTIN_ID;
inline const char* const kInputsPlugin = VELTRANE_TEST_PLUGIN_INPUTS;
inline const char* const kMarketPlugin = VELTRANE_TEST_PLUGIN_MARKET;
inline const char* const kAbiFaultPlugin = VELTRANE_TEST_PLUGIN_ABI_FAULT;
inline const char* const kDescribeFaultPlugin = VELTRANE_TEST_PLUGIN_DESCRIBE_FAULT;
inline const char* const kThrowsPlugin = VELTRANE_TEST_PLUGIN_THROWS;
inline const char* const kLongIdPlugin = VELTRANE_TEST_PLUGIN_LONG_ID;
inline const char* const kSwapV1Plugin = VELTRANE_TEST_PLUGIN_SWAP_V1;
inline const char* const kSwapV2Plugin = VELTRANE_TEST_PLUGIN_SWAP_V2;

inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    // An unreadable file and an empty one both give empty bytes, so compare the result with
    // content that is not empty.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Returns void because the ASSERT macros need it. A failed one ends this function but not the
// calling test.
inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    // Creates missing parents, so tests can write straight to nested paths such as
    // "/deep/er/file".
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_EQ(file.write(bytes), bytes.size());
}

class StudyPluginFixture : public IsolatedHomeFixture {
protected:
    void SetUp() override
    {
        IsolatedHomeFixture::SetUp();
        ASSERT_TRUE(work_.isValid());
        // Lies in the same "user" folder that tests fill with plug-ins. The file does not exist
        // yet, so the load that follows starts the store with nothing trusted.
        studies::pluginTrustStore().setPath(folder(QStringLiteral("user")) + QStringLiteral("/trusted.json"));
        studies::pluginTrustStore().load();
    }
    void TearDown() override
    {
        // Detached before the base class ends its part and before work_ is deleted with the
        // fixture, so the shared store keeps no path into a folder that is gone.
        studies::pluginTrustStore().setPath({});
        studies::pluginTrustStore().load();
        IsolatedHomeFixture::TearDown();
    }

    // A folder under the test's work folder, made on first use.
    QString folder(const QString& name) const
    {
        const QString path = work_.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Copies a test library into `folderPath` under `name`; the copy's path.
    static QString placePlugin(const char* library, const QString& folderPath, const QString& name)
    {
        const QString target = QDir(folderPath).filePath(name);
        // Copies the bytes only, and replaces a file already there, which tests use to change a
        // library after trusting it.
        writeBytes(target, fileBytes(besideTestProgram(library)));
        return target;
    }

    // Covers the bytes the file has at this moment, so call it after placePlugin.
    static void trust(const QString& libraryPath) { studies::pluginTrustStore().trust(libraryPath); }

    // The X's are replaced to give each fixture a folder of its own, which is deleted with its
    // contents when the fixture is destroyed.
    QTemporaryDir work_{QDir::tempPath() + QStringLiteral("/study-plugins-XXXXXX")};
};

} // namespace veltrane::testing_support
