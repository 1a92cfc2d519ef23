#include "services/WriteLeftovers.h"

#include "services/StateFileWriter.h"

#include "AuthTestSupport.h"
#include "IsolatedHomeFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

class WriteLeftoversTest : public testing_support::IsolatedHomeFixture {
protected:
    WriteLeftoversTest() { auth_test::coreApp(); }

    QString place(const QString& name, const QByteArray& content = "x")
    {
        const QString path = temp_.filePath(QStringLiteral("state/") + name);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }

    static QByteArray contentOf(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
};

struct NameCase {
    const char* name;
    bool temporary; // of "live-fills.json"
};

// Only the store's own temporaries: another file's, a longer or shorter tail, a kept copy.
const NameCase kNames[] = {
    {"live-fills.json.AbCdEf", true},
    {"live-fills.json.a1b2c3", true},
    {"live-fills.json.AbCdE", false},
    {"live-fills.json.AbCdEfg", false},
    {"live-fills.json.Ab-dEf", false},
    {"live-fills.json.bak", false},
    {"live-fills.jsonAbCdEf", false},
    {"paper.json.AbCdEf", false},
    {"live-fills.json", false},
};

TEST_F(WriteLeftoversTest, AStoresOpeningRemovesOnlyItsOwnTemporaries)
{
    const QString store = place(QStringLiteral("live-fills.json"), "{}");
    for (const NameCase& c : kNames)
        place(QLatin1String(c.name));

    EXPECT_EQ(removeWriteLeftovers(store), 2);

    for (const NameCase& c : kNames) {
        SCOPED_TRACE(c.name);
        const QString path = temp_.filePath(QStringLiteral("state/") + QLatin1String(c.name));
        EXPECT_EQ(QFile::exists(path), !c.temporary);
        EXPECT_EQ(logged("files: removed " + path.toStdString() + ", a killed write's temporary"), c.temporary);
    }
}

// Every whole-file write of the terminal goes through one commit: a file nobody opened
// first loses a killed run's temporaries at its first write of the run, and the write lands.
TEST_F(WriteLeftoversTest, TheFirstWriteOfAFileSweepsWhatAKilledWriteLeftBesideIt)
{
    holdTerminalFiles();
    const QString target = temp_.filePath(QStringLiteral("state/workspace.json"));
    const QString leftover = place(QStringLiteral("workspace.json.QxZrWk"));
    const QString other = place(QStringLiteral("workspace.json.bak"));

    EXPECT_EQ(StateFileWriter::writeNow("test", target, "{\"v\":1}"), QString());

    EXPECT_FALSE(QFile::exists(leftover));
    EXPECT_TRUE(QFile::exists(other));
    EXPECT_EQ(contentOf(target), "{\"v\":1}");
    // Once per run: a later temporary is a write of this run's.
    const QString later = place(QStringLiteral("workspace.json.LtRwRk"));
    EXPECT_EQ(StateFileWriter::writeNow("test", target, "{\"v\":2}"), QString());
    EXPECT_TRUE(QFile::exists(later));
}

} // namespace
} // namespace veltrane
