/*
 * Checks the two dock-state modes and the helpers under them, from small pieces to whole runs. One
 * XML sample feeds the summary tests directly and compressed, and is then written to a temporary
 * file for the repair run. The mode tests hand over a captured stream and compare its text with
 * the returned failure count, so wording, order of lines and exit value are pinned together. The
 * rename run needs no input file.
 */
#include "selftest/DockStateModes.h"

#include "CapturedStream.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace veltrane {
namespace {

// The outer splitter holds just one child, the inner one two, so one single-child splitter is
// expected. The second container floats with a geometry but no area, which makes it the one empty
// float. The tab names appear in the order b, a, B.
const QByteArray kWrappedWithEmptyFloat = R"(<?xml version="1.0"?>
<QtAdvancedDockingSystem Version="1" UserVersion="0" Containers="2">
 <Container Floating="0">
  <Splitter Orientation="|" Count="1">
   <Splitter Orientation="-" Count="2">
    <Area Tabs="1" Current="b"><Widget Name="b" Closed="0"/></Area>
    <Area Tabs="2" Current="a"><Widget Name="a" Closed="0"/><Widget Name="B" Closed="1"/></Area>
   </Splitter>
  </Splitter>
 </Container>
 <Container Floating="1"><Geometry>AAAA</Geometry></Container>
</QtAdvancedDockingSystem>
)";

TEST(DockXmlSummaryTest, CountsNamesEmptyFloatsAndSingleChildSplitters)
{
    const DockXmlSummary summary = dockXmlSummary(kWrappedWithEmptyFloat);
    ASSERT_TRUE(summary.parsed);
    // The names come back sorted by character code, not in document order: capital B precedes a
    // and b. B is listed although its Closed flag is 1.
    EXPECT_EQ(summary.widgetNames, (QStringList{"B", "a", "b"}));
    EXPECT_EQ(summary.emptyFloatingContainers, 1);
    EXPECT_EQ(summary.singleChildSplitters, 1);
}

TEST(DockXmlSummaryTest, ReadsTheCompressedFormAndRefusesWhatIsNotADockState)
{
    const DockXmlSummary plain = dockXmlSummary(kWrappedWithEmptyFloat);
    // qCompress puts a four-byte length ahead of the zlib data, so this input does not begin with
    // an XML prolog and has to be unpacked before it can be read.
    const DockXmlSummary compressed = dockXmlSummary(qCompress(kWrappedWithEmptyFloat, 9));
    ASSERT_TRUE(compressed.parsed);
    EXPECT_EQ(compressed.widgetNames, plain.widgetNames);
    EXPECT_EQ(compressed.emptyFloatingContainers, 1);

    // The four inputs fail in different ways: no bytes, plain text, XML with mismatched tags, and
    // a length header announcing 16 bytes followed by data that is not zlib. The last needs its
    // explicit length of 11 (4 + 7), since a QByteArray built from the bare literal would end at
    // the first zero byte.
    for (const QByteArray& bad : {QByteArray(), QByteArray("not a dock state"), QByteArray("<?xml version=\"1.0\"?><a><b></a>"),
                                  QByteArray("\x00\x00\x00\x10garbage", 11)}) {
        SCOPED_TRACE(bad.toStdString());
        const DockXmlSummary summary = dockXmlSummary(bad);
        EXPECT_FALSE(summary.parsed);
        // A refused input must leave no names behind, so a caller cannot take a partial read of
        // the broken XML for a result.
        EXPECT_TRUE(summary.widgetNames.isEmpty());
    }
}

TEST(DockXmlFixtureTest, IsTheFifteenLineLayoutWithTheGivenTabs)
{
    const QByteArray xml = makeDockXmlFixture("one", "two", "two");
    const QList<QByteArray> lines = xml.split('\n');
    // The size is asserted before the indexed lines below are read; a shorter list would make
    // those accesses invalid.
    ASSERT_EQ(lines.size(), 16); // fifteen lines, each ended by a newline
    EXPECT_TRUE(lines.last().isEmpty());
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    EXPECT_EQ(lines[4], "   <Area Tabs=\"2\" Current=\"two\">");
    EXPECT_EQ(lines[5], "    <Widget Name=\"one\" Closed=\"0\"/>");
    EXPECT_EQ(lines[11], "   <Sizes>900 500 </Sizes>");
    EXPECT_EQ(lines[14], "</QtAdvancedDockingSystem>");
    const DockXmlSummary summary = dockXmlSummary(xml);
    ASSERT_TRUE(summary.parsed);
    EXPECT_EQ(summary.widgetNames, (QStringList{"dom-v2-panel", "one", "two"}));
}

TEST(DockSanModeTest, RepairsAndPassesEveryCheckWithTheLogBesideTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath("state.xml");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kWrappedWithEmptyFloat);
    // Closing flushes the bytes to disk before the mode opens the same path by itself.
    file.close();
    CapturedStream out;

    EXPECT_EQ(runDockSanMode(path, out.file()), 0);

    const QByteArray text = out.text();
    // The match stops at "collapsed=", so the number of collapsed splitters is left open while
    // parsed and changed are pinned to 1.
    EXPECT_TRUE(text.contains("docksan: stats parsed=1 changed=1 collapsed="));
    EXPECT_TRUE(text.contains("droppedFloats=1 "));
    EXPECT_TRUE(text.contains("docksan: PASS idempotent (second pass is a byte-identical no-op)\n"));
    EXPECT_FALSE(text.contains("FAIL"));
    EXPECT_TRUE(text.endsWith("docksan: RESULT ALL PASS (0 failure(s))\n"));
    QFile log(path + ".docksan.txt");
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    // The log must equal the stream byte for byte, so a line sent to just one of the two fails
    // here.
    EXPECT_EQ(log.readAll(), text);
}

TEST(DockSanModeTest, AnUnreadableFileStopsWithOneAndABlobThatIsNoStateFailsItsChecks)
{
    QTemporaryDir folder;
    CapturedStream missing;
    EXPECT_EQ(runDockSanMode(folder.filePath("absent.xml"), missing.file()), 1);
    EXPECT_TRUE(missing.text().startsWith("docksan: FAIL cannot open "));
    // An input that cannot be opened ends the run before a log appears beside it.
    EXPECT_FALSE(QFile::exists(folder.filePath("absent.xml.docksan.txt")));

    const QString path = folder.filePath("junk.bin");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a dock state");
    file.close();
    CapturedStream out;
    // Here the return value is the number of failed checks, not a plain error flag: the run goes
    // on after the input check fails and counts the later ones too.
    const int failures = runDockSanMode(path, out.file());
    EXPECT_EQ(failures, 3); // input, sanitizer and output parse checks
    EXPECT_TRUE(out.text().contains("docksan: FAIL input parses as an ADS dock state\n"));
    EXPECT_TRUE(out.text().endsWith("docksan: RESULT FAILED (3 failure(s))\n"));
}

TEST(DockRenameModeTest, EveryCaseHoldsAgainstTheRealRename)
{
    CapturedStream out;
    EXPECT_EQ(runDockRenameMode(out.file()), 0);
    const QByteArray text = out.text();
    EXPECT_EQ(text.count("dockrename: PASS "), 10);
    EXPECT_TRUE(text.endsWith("dockrename: PASSED (0 failure(s))\n"));
}

} // namespace
} // namespace veltrane
