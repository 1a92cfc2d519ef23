#include "selftest/MidiDeckSelfTest.h"

#include "CapturedStream.h"
#include "PaintRecording.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Points the temporary folder (TMPDIR) somewhere else while alive.
class TempFolderOverride {
public:
    explicit TempFolderOverride(const QString& path) : had_(qEnvironmentVariableIsSet("TMPDIR")), before_(qgetenv("TMPDIR"))
    {
        qputenv("TMPDIR", path.toUtf8());
    }
    ~TempFolderOverride()
    {
        if (had_)
            qputenv("TMPDIR", before_);
        else
            qunsetenv("TMPDIR");
    }

private:
    bool had_;
    QByteArray before_;
};

// Every pad rule holds, and the deck's bindings never reach a file planted under the fixed
// name in the shared temporary folder (deck bindings run trading commands).
TEST(MidiDeckSelfTestTest, PadRulesHoldAndAPlantedSharedFileIsNeverWritten)
{
    testing_support::panelTestApp();
    const QTemporaryDir shared;
    ASSERT_TRUE(shared.isValid());
    const QString planted = QDir(shared.path()).filePath(QStringLiteral("veltrane-mideck-selftest.json"));
    const QByteArray plantedText = R"({"bindings":[{"token":"note:1:36","command":"trade.flatten"}]})";
    {
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plantedText);
    }
    const QByteArray deckFileBefore = qgetenv("VELTRANE_MIDIDECK_FILE");

    const CapturedStream out;
    int failures = -1;
    {
        const TempFolderOverride temp(shared.path());
        failures = midiDeckSelfTest(out.file());
    }
    const QByteArray text = out.text();
    EXPECT_EQ(failures, 0) << text.toStdString();
    EXPECT_EQ(text.count("mideck: PASS "), 17) << text.toStdString();
    EXPECT_TRUE(text.endsWith("mideck: ALL PASS (0 failures)\n")) << text.toStdString();

    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), plantedText);
    EXPECT_EQ(qgetenv("VELTRANE_MIDIDECK_FILE"), deckFileBefore);
}

} // namespace
} // namespace veltrane
