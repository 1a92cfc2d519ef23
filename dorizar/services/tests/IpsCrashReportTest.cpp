/*
 * Checks how convertIpsCrashReport turns a macOS .ips report, one line of JSON metadata followed
 * by a JSON body, into a plain text crash log. The free helpers build valid parts, the fixture
 * joins them into an input file in a temporary folder, and each test reads back the returned path
 * or the output folder. An empty path means that nothing was written. The log is named by the
 * crash time alone, so tests that convert several reports with the same time stamp must mind which
 * folder they write to.
 */
#include "services/IpsCrashReport.h"

#include "LogTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace veltrane {
namespace {

// Compact output has no line feed, which the format relies on: the first line feed in a file ends
// the metadata.
QByteArray ipsJson(const QJsonObject& object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

// The defaults describe a report that is accepted, so a test overrides just the field it is about.
// The time stamp carries a fraction and a zone offset after its first 19 characters, and neither
// reaches the log.
QJsonObject ipsMeta(const QString& app = QStringLiteral("veltrane-desktop"),
                    const QString& timestamp = QStringLiteral("2026-09-10 06:59:26.00 +0200"))
{
    return {{QStringLiteral("app_name"), app},
            {QStringLiteral("timestamp"), timestamp},
            {QStringLiteral("app_version"), QStringLiteral("1.10.234")},
            {QStringLiteral("os_version"), QStringLiteral("macOS 26.4 (25E253)")},
            {QStringLiteral("bug_type"), QStringLiteral("309")}};
}

// Without a symbol both symbol keys are left out, and the converter then prints the image offset
// in hexadecimal instead.
QJsonObject ipsFrame(qint64 imageIndex, qint64 offset, const QString& symbol = {}, qint64 location = 0)
{
    QJsonObject frame{{QStringLiteral("imageIndex"), imageIndex}, {QStringLiteral("imageOffset"), offset}};
    if (!symbol.isEmpty()) {
        frame.insert(QStringLiteral("symbol"), symbol);
        frame.insert(QStringLiteral("symbolLocation"), location);
    }
    return frame;
}

// There is one thread and there are two images, so 0 is the only valid faultingThread and 0 and 1
// are the only valid image indexes. Tests step outside these on purpose.
QJsonObject ipsBody(const QJsonArray& frames, const QJsonObject& exception, const QJsonObject& termination = {},
                    int faultingThread = 0)
{
    return {{QStringLiteral("exception"), exception},
            {QStringLiteral("termination"), termination},
            {QStringLiteral("cpuType"), QStringLiteral("ARM-64")},
            {QStringLiteral("faultingThread"), faultingThread},
            {QStringLiteral("threads"), QJsonArray{QJsonObject{{QStringLiteral("frames"), frames}}}},
            {QStringLiteral("usedImages"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("veltrane-desktop")}},
                                                      QJsonObject{{QStringLiteral("name"), QStringLiteral("libskia.dylib")}}}}};
}

// The three texts end up in the reason as "type (signal) subtype".
QJsonObject ipsSegvException(const QString& subtype = QStringLiteral("KERN_PROTECTION_FAILURE at 0x000000016f2b7ff0"))
{
    return {{QStringLiteral("type"), QStringLiteral("EXC_BAD_ACCESS")},
            {QStringLiteral("signal"), QStringLiteral("SIGSEGV")},
            {QStringLiteral("subtype"), subtype}};
}

class IpsCrashReportTest : public ::testing::Test {
protected:
    // Opening for writing truncates, so a loop may reuse one name. The file is closed as it leaves
    // scope, which puts the bytes on disk before the caller converts them. The check is an EXPECT
    // because ASSERT cannot be used in a function that returns a value.
    QString writeIps(const QString& name, const QByteArray& bytes)
    {
        const QString path = temp_.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QString writeIps(const QString& name, const QJsonObject& meta, const QJsonObject& body)
    {
        return writeIps(name, ipsJson(meta) + '\n' + ipsJson(body));
    }

    // Only a path: the converter has to create the folder. It is apart from the input files, so a
    // listing of it counts output alone.
    QString logs() const { return temp_.path() + QStringLiteral("/logs"); }

    // Each test gets a new fixture object and with it an empty folder, removed at its end.
    QTemporaryDir temp_;
};

TEST_F(IpsCrashReportTest, ASegmentationFaultBecomesAReportNamedByTheCrashTime)
{
    // One frame of each kind: the first has a symbol, so its offset 4242 is not shown, and the
    // second has none, so 8192 appears as +0x2000.
    const QJsonArray frames{ipsFrame(0, 4242, QStringLiteral("veltrane::monoTypeface()"), 20), ipsFrame(1, 8192)};
    const QString input = writeIps(QStringLiteral("veltrane-desktop-2026-09-10-065926.ips"), ipsMeta(),
                                   ipsBody(frames, ipsSegvException()));

    const QString written = convertIpsCrashReport(input, logs());

    // The time is taken as written, without applying +0200, and its colons become hyphens in the
    // file name: 06:59:26 gives 06-59-26.
    EXPECT_EQ(written, logs() + QStringLiteral("/crash-2026-09-10T06-59-26.log"));
    EXPECT_EQ(testing_support::readFileLines(written),
              (std::vector<std::string>{"Veltrane Dorizar crash report", "timestamp: 2026-09-10T06:59:26",
                                        "reason: EXC_BAD_ACCESS (SIGSEGV) KERN_PROTECTION_FAILURE at 0x000000016f2b7ff0",
                                        "version: 1.10.234", "os: macOS 26.4 (25E253) ARM-64",
                                        "source: macOS crash report veltrane-desktop-2026-09-10-065926.ips",
                                        "stack (faulting thread):", "  #00 veltrane-desktop veltrane::monoTypeface() + 20",
                                        "  #01 libskia.dylib +0x2000"}));
}

TEST_F(IpsCrashReportTest, ReasonAndStackFollowTheReportsFields)
{
    // Each frame's offset is its own index, so the printed offsets show which frames were kept and
    // in what order.
    QJsonArray twenty;
    for (int i = 0; i < 20; ++i)
        twenty.append(ipsFrame(0, i));
    const QJsonObject dyld{{QStringLiteral("namespace"), QStringLiteral("DYLD")},
                           {QStringLiteral("indicator"), QStringLiteral("Library missing")},
                           {QStringLiteral("reasons"),
                            QJsonArray{QStringLiteral("Library not loaded: @rpath/QtCore.framework/Versions/A/QtCore"),
                                       QStringLiteral("built for macOS 26.0 which is newer than running OS")}}};
    // No reasons here, so the expected text stops after the indicator.
    const QJsonObject signal{{QStringLiteral("namespace"), QStringLiteral("SIGNAL")},
                             {QStringLiteral("indicator"), QStringLiteral("Abort trap: 6")}};
    // An empty reason means the reason is not checked in that case. The stack is always compared,
    // so an empty one demands that no frame is printed.
    struct Case {
        const char* name;
        QJsonObject body;
        std::string reason;
        std::vector<std::string> stack;
    };
    // "EXC_BAD_ACCESS (SIGSEGV) " takes 25 characters and counts towards the limit, so 375 of
    // these 500 remain in the expected 400.
    const std::string longSubtype(500, 's');
    // Indexes -1 and 2 lie on either side of the two images. The empty frame object shows that a
    // missing index is not taken as image 0, while a missing offset prints as 0x0.
    const Case cases[] = {
        {"a DYLD termination joins its reasons", ipsBody({}, {}, dyld),
         "DYLD: Library missing: Library not loaded: @rpath/QtCore.framework/Versions/A/QtCore; built for macOS "
         "26.0 which is newer than running OS",
         {}},
        {"no exception: the termination's namespace and indicator", ipsBody({}, {}, signal), "SIGNAL: Abort trap: 6",
         {}},
        {"line breaks and runs of blanks collapse",
         ipsBody({}, ipsSegvException(QStringLiteral("  KERN_INVALID_ADDRESS\n\n at   0x0 "))),
         "EXC_BAD_ACCESS (SIGSEGV) KERN_INVALID_ADDRESS at 0x0", {}},
        {"a long reason is cut at 400", ipsBody({}, ipsSegvException(QString::fromStdString(longSubtype))),
         ("EXC_BAD_ACCESS (SIGSEGV) " + longSubtype).substr(0, 400), {}},
        {"offsets in hexadecimal, symbols with their location",
         ipsBody({ipsFrame(0, 4242), ipsFrame(1, 0, QStringLiteral("S"), 20)}, ipsSegvException()), "",
         {"  #00 veltrane-desktop +0x1092", "  #01 libskia.dylib S + 20"}},
        {"an image index outside the list is ?",
         ipsBody({ipsFrame(-1, 16), ipsFrame(2, 32), QJsonObject{}}, ipsSegvException()), "",
         {"  #00 ? +0x10", "  #01 ? +0x20", "  #02 ? +0x0"}},
        {"at most 14 frames", ipsBody(twenty, ipsSegvException()), "",
         {"  #00 veltrane-desktop +0x0", "  #01 veltrane-desktop +0x1", "  #02 veltrane-desktop +0x2",
          "  #03 veltrane-desktop +0x3", "  #04 veltrane-desktop +0x4", "  #05 veltrane-desktop +0x5",
          "  #06 veltrane-desktop +0x6", "  #07 veltrane-desktop +0x7", "  #08 veltrane-desktop +0x8",
          "  #09 veltrane-desktop +0x9", "  #10 veltrane-desktop +0xa", "  #11 veltrane-desktop +0xb",
          "  #12 veltrane-desktop +0xc", "  #13 veltrane-desktop +0xd"}},
        {"a faulting thread past the list gives no stack", ipsBody(twenty, ipsSegvException(), {}, 1), "", {}},
        {"a negative faulting thread gives no stack", ipsBody(twenty, ipsSegvException(), {}, -1), "", {}},
        {"a symbol cannot forge a line",
         ipsBody({ipsFrame(0, 0, QStringLiteral("f\nreason: forged"), 1)}, ipsSegvException()), "",
         {"  #00 veltrane-desktop f reason: forged + 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs a folder of its own (logs0, logs1 and so on): they share a time stamp
        // and so a file name, and a second conversion into one folder writes nothing. The loop
        // variable must stay a reference, as its address gives the case's index.
        const QString folder = logs() + QString::number(&c - cases);
        const QString written = convertIpsCrashReport(writeIps(QStringLiteral("r.ips"), ipsMeta(), c.body), folder);
        const std::vector<std::string> lines = testing_support::readFileLines(written);
        // Six lines and the stack heading come before the frames. Stopping here keeps the indexing
        // below within the vector.
        ASSERT_GE(lines.size(), 7u);
        if (!c.reason.empty()) {
            EXPECT_EQ(lines[2], "reason: " + c.reason);
        }
        EXPECT_EQ(lines[6], "stack (faulting thread):");
        // Comparing everything to the end also catches an extra line, such as a fifteenth frame or
        // one split off by a symbol's line feed.
        EXPECT_EQ(std::vector<std::string>(lines.begin() + 7, lines.end()), c.stack);
    }
}

TEST_F(IpsCrashReportTest, WritesNothingForReportsItCannotOrMustNotConvert)
{
    // A body that converts with good metadata, so the cases that use it can be refused only for
    // what comes before it.
    const QByteArray body = ipsJson(ipsBody({}, ipsSegvException()));
    QJsonObject byName = ipsMeta();
    // Replaces the accepted name with a number. The other program's name under "name" must then
    // decide, and the report is refused.
    byName.insert(QStringLiteral("app_name"), 7);
    byName.insert(QStringLiteral("name"), QStringLiteral("SomethingElse"));
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    // The path in the last case is 20 characters long, so a check for 19 characters alone would
    // let it through: the form of the time stamp has to be checked too.
    const Case cases[] = {
        {"another program's report", ipsJson(ipsMeta(QStringLiteral("SomethingElse"))) + '\n' + body},
        {"a name that is not a text falls back to name", ipsJson(byName) + '\n' + body},
        {"no metadata line", body},
        {"a line feed as the first byte", '\n' + body},
        {"metadata that is not JSON", "not json\n" + body},
        {"a body that is not JSON", ipsJson(ipsMeta()) + "\n{"},
        {"an empty body", ipsJson(ipsMeta()) + "\n{}"},
        {"a time stamp under 19 characters", ipsJson(ipsMeta(QStringLiteral("veltrane-desktop"),
                                                             QStringLiteral("2026-09-10 06:59"))) + '\n' + body},
        {"a time stamp that would leave the folder",
         ipsJson(ipsMeta(QStringLiteral("veltrane-desktop"), QStringLiteral("../../../../etc/pwnd"))) + '\n' + body},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(convertIpsCrashReport(writeIps(QStringLiteral("r.ips"), c.bytes), logs()).isEmpty());
        // Looks at the disk as well as the returned path, since a file could be left behind by a
        // conversion that reports nothing.
        EXPECT_TRUE(QDir(logs()).entryList(QDir::Files).isEmpty());
    }
    EXPECT_TRUE(convertIpsCrashReport(temp_.path() + QStringLiteral("/missing.ips"), logs()).isEmpty());

    // An output folder that cannot be made.
    const QString good = writeIps(QStringLiteral("good.ips"), ipsMeta(), ipsBody({}, ipsSegvException()));
    // A plain file stands where a parent folder would have to be, so the folder below it cannot be
    // created. The report itself is good, which leaves the folder as the cause.
    QFile blocker(temp_.path() + QStringLiteral("/blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_TRUE(convertIpsCrashReport(good, blocker.fileName() + QStringLiteral("/logs")).isEmpty());
}

TEST_F(IpsCrashReportTest, ConvertingTheSameReportTwiceWritesItOnce)
{
    const QString input = writeIps(QStringLiteral("veltrane-desktop-2026-09-07-101500.ips"),
                                   ipsMeta(QStringLiteral("veltrane-desktop"), QStringLiteral("2026-09-07 10:15:00.00 -0500")),
                                   ipsBody({ipsFrame(0, 1)}, ipsSegvException()));
    const QString first = convertIpsCrashReport(input, logs());
    ASSERT_EQ(first, logs() + QStringLiteral("/crash-2026-09-07T10-15-00.log"));
    const std::vector<std::string> before = testing_support::readFileLines(first);

    // An empty result here means that the log already exists, not that the report is bad.
    EXPECT_TRUE(convertIpsCrashReport(input, logs()).isEmpty());
    EXPECT_EQ(testing_support::readFileLines(first), before);
    // Rules out a second copy under another name, which comparing the first file would not show.
    EXPECT_EQ(QDir(logs()).entryList(QDir::Files).size(), 1);
}

TEST_F(IpsCrashReportTest, ReportsPastTheSizeBoundsAreNotRead)
{
    const QByteArray meta = ipsJson(ipsMeta());
    const QByteArray body = ipsJson(ipsBody({}, ipsSegvException()));
    // Blanks are valid JSON padding, so only the size can refuse these.
    const QByteArray longHeader = meta + QByteArray(kIpsMaxHeaderBytes, ' ') + '\n' + body;
    // Over the limit by the length of the metadata, the line feed and the body.
    const QByteArray hugeBody = meta + '\n' + body + QByteArray(kIpsMaxReportBytes, ' ');
    // The padding is what the limit leaves after the metadata, one line feed and the body, so the
    // file is exactly as long as allowed.
    const QByteArray atTheBound = meta + '\n' + body + QByteArray(kIpsMaxReportBytes - meta.size() - 1 - body.size(), ' ');
    ASSERT_EQ(atTheBound.size(), kIpsMaxReportBytes);

    EXPECT_TRUE(convertIpsCrashReport(writeIps(QStringLiteral("header.ips"), longHeader), logs()).isEmpty());
    EXPECT_TRUE(convertIpsCrashReport(writeIps(QStringLiteral("huge.ips"), hugeBody), logs()).isEmpty());
    EXPECT_TRUE(QDir(logs()).entryList(QDir::Files).isEmpty());
    // The limit itself is still accepted. This has to come last: all three reports share a time
    // stamp, so a log written earlier would fail the empty folder check and could make the
    // oversized ones return nothing for the wrong reason.
    EXPECT_FALSE(convertIpsCrashReport(writeIps(QStringLiteral("bound.ips"), atTheBound), logs()).isEmpty());
}

} // namespace
} // namespace veltrane
