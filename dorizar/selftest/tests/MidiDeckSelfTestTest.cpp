/*
 * Runs the MIDI deck's self-test with its own token parser, next to a planted bindings file that
 * must survive, and then with parsers that each misread tokens in one way. The first run shows
 * that the rules hold and that the environment is left as found; the others show that the checks
 * notice a wrong parser.
 */
#include "selftest/MidiDeckSelfTest.h"

#include "CapturedStream.h"
#include "PaintRecording.h"
#include "services/tests/LogTestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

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
        // The block closes the file, so its bytes are on disk before the self-test starts.
        QFile file(planted);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(plantedText);
    }
    const QByteArray deckFileBefore = qgetenv("VELTRANE_MIDIDECK_FILE");

    const CapturedStream out;
    int failures = -1;
    {
        // Qt takes its temporary folder from TMPDIR on Unix, so within this block the folder with
        // the planted file is the shared one.
        const testing_support::ScopedEnv temp("TMPDIR", shared.path().toStdString());
        failures = midiDeckSelfTest(out.file());
    }
    const QByteArray text = out.text();
    EXPECT_EQ(failures, 0) << text.toStdString();
    EXPECT_EQ(text.count("mideck: PASS "), 17) << text.toStdString();
    EXPECT_TRUE(text.endsWith("mideck: ALL PASS (0 failures)\n")) << text.toStdString();

    QFile file(planted);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Comparing the bytes also catches a file that was rewritten, not just one that was removed.
    EXPECT_EQ(file.readAll(), plantedText);
    EXPECT_EQ(qgetenv("VELTRANE_MIDIDECK_FILE"), deckFileBefore);
}

// Token parsers that read a token otherwise: the check of what each misreads fails with its
// own line, and the failures are the result.
TEST(MidiDeckSelfTestTest, AParserThatMisreadsATokenFailsTheChecksOfThePadsItBinds)
{
    testing_support::panelTestApp();
    struct Case {
        const char* name;
        MidiTokenParser parse;
        const char* failure;
        int failures;
    };
    const Case cases[] = {
        {"clamps an out-of-range value",
         [](const QString& text, bool* ok) {
             // Tokens the real parser accepts pass through unchanged, as do refused ones that are
             // not "cc:" tokens. Only a refused "cc:" token is turned into a fixed signal with ok
             // set, which is why a single check fails.
             const MidiSignal signal = parseMidiSignal(text, ok);
             if (*ok || !text.startsWith(QLatin1String("cc:")))
                 return signal;
             *ok = true;
             return MidiSignal{MidiSignal::Cc, 15, 127};
         },
         "mideck: FAIL out-of-range token is rejected, not guessed\n", 1},
        {"takes every channel for any channel",
         [](const QString& text, bool* ok) {
             MidiSignal signal = parseMidiSignal(text, ok);
             // The channel named in the token is lost here, so the signal can no longer give back
             // the token it came from.
             signal.channel = -1;
             return signal;
         },
         "mideck: FAIL token round-trips\n", 1},
        {"counts channels from zero",
         [](const QString& text, bool* ok) {
             MidiSignal signal = parseMidiSignal(text, ok);
             // A token for channel 1 now yields 2, so a pad bound through it no longer answers to
             // its own channel; that upsets five checks rather than one.
             ++signal.channel;
             return signal;
         },
         "mideck: FAIL dead-man press holds\n", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CapturedStream out;
        const int failures = midiDeckSelfTest(c.parse, out.file());
        const QByteArray text = out.text();
        // The exact number matters: it shows that the checks the misreading does not touch still
        // pass.
        EXPECT_EQ(failures, c.failures) << text.constData();
        EXPECT_TRUE(text.contains(c.failure)) << text.constData();
        EXPECT_TRUE(text.endsWith("mideck: FAILED (" + QByteArray::number(failures) + " failures)\n")) << text.constData();
    }
}

} // namespace
} // namespace veltrane
