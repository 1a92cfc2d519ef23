/*
 * Runs the macro sheet, sector and FRED shot modes inside a test application and checks what each
 * one leaves behind: its exit code, the text it prints and the PNG it saves. Each run gets its
 * input through an environment variable that points at a fixture, or at a path with nothing there
 * to exercise the missing-data route. Images and incomplete fixture folders live in a temporary
 * directory per test, and printed text is caught in a CapturedStream. The first two tests need no
 * window and pin only the parsing of the zoom and hover arguments and the naming of fixture files.
 */
#include "selftest/FredShotMode.h"

#include "SelftestTestApp.h"
#include "selftest/MacroSheetShotMode.h"
#include "selftest/SectorShotMode.h"
#include "selftest/ShotImageCheck.h"

#include "CapturedStream.h"
#include "services/tests/LogTestSupport.h"
#include "TestPaths.h"

#include "panels/economy/MacroSheetWindow.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace veltrane {
namespace {


// The fixtures CI hands the modes, beside this test's sources.
QString shotFixture(const QString& name)
{
    // The path starts at the folder of the wrapper beside the test program and climbs one level to
    // reach the sources, so it doesn't depend on the working directory.
    return QFileInfo(veltrane::testing_support::besideTestProgram(VELTRANE_SELFTEST_WRAPPER)).dir().absoluteFilePath(
        QStringLiteral("../dorizar/selftest/tests/fixtures/") + name);
}

// Runs every text through both parsers, because the separator alone tells them apart: "5:12" is a
// zoom and no hover, "5,12" the reverse. Hover takes fractions such as "1.5,2.5" but refuses
// "nan,1", and a third number, a lone number or an empty text is refused by both.
TEST(WindowShotModesTest, ZoomAndHoverTakeExactlyTwoNumbers)
{
    struct Case {
        const char* text;
        bool zoom;
        bool hover;
    };
    const Case cases[] = {
        {"5:12", true, false}, {"5,12", false, true},  {"5:12:3", false, false}, {"", false, false},
        {"a:b", false, false}, {"1.5,2.5", false, true}, {"nan,1", false, false}, {"7", false, false},
    };
    for (const Case& c : cases) {
        // Names the text under test in a failure message, since all cases share the same two
        // expectations.
        SCOPED_TRACE(c.text);
        EXPECT_EQ(fredShotZoom(QString::fromLatin1(c.text)).has_value(), c.zoom);
        EXPECT_EQ(fredShotHover(QString::fromLatin1(c.text)).has_value(), c.hover);
    }
    EXPECT_EQ(*fredShotZoom(QStringLiteral("5:12")), std::make_pair(5, 12));
}

TEST(WindowShotModesTest, MacroSheetFixtureIsNamedByThePathsLastSection)
{
    // Only "crude-imports" survives from the request path; the folder and the ".json" ending are
    // put around it.
    EXPECT_EQ(macroSheetFixturePath(QStringLiteral("/f"), QStringLiteral("/api/panels/crude-imports")),
              QStringLiteral("/f/crude-imports.json"));
}

// The same mode runs twice in separate blocks, so each run has its own folder setting and its own
// captured stream.
TEST(WindowShotModesTest, MacroSheetFedFromItsFixturesPassesAndWithoutThemFails)
{
    testing_support::selftestTestApp();
    QTemporaryDir temp;
    {
        const testing_support::ScopedEnv folder("VELTRANE_MACROSHEET_DIR", shotFixture(QStringLiteral("macrosheet")).toStdString());
        CapturedStream out;
        const QString path = temp.filePath(QStringLiteral("sheet.png"));
        EXPECT_EQ(runMacroSheetShotMode(&testing_support::selftestTestApp(), path, out.file()), 0) << out.text().constData();
        EXPECT_TRUE(out.text().startsWith("macrosheetshot: PASS fed=11 ")) << out.text().constData();
        // At least 4% of the picture must be ink against the given background colour. The exit
        // code and the PASS line alone would not show that the saved image is nearly empty.
        EXPECT_GE(shotCensus(QImage(path), qRgb(10, 10, 12)).inkFraction, 0.04);
    }
    {
        // Nothing creates "none" inside the temporary directory, so no series finds its fixture.
        const testing_support::ScopedEnv folder("VELTRANE_MACROSHEET_DIR", temp.filePath(QStringLiteral("none")).toStdString());
        CapturedStream out;
        EXPECT_EQ(runMacroSheetShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("empty.png")), out.file()), 1);
        const QByteArray text = out.text();
        // One line is expected for each of the 11 series, which together with "fed=0" accounts for
        // the whole sheet. Adding a series to the sheet means changing this count and the "fed=11"
        // above.
        EXPECT_EQ(text.count("macrosheetshot: MISSING "), 11) << text.constData();
        EXPECT_TRUE(text.contains("macrosheetshot: MISSING crude-production\n"));
        EXPECT_TRUE(text.contains("macrosheetshot: FAIL fed=0 ")) << text.constData();
        EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("empty.png")))) << "saved, and failed all the same";
    }
}

// The size check in the first block pins the exact 960 by 340 picture. The second block checks the
// message and the saved file, and leaves the exit code open.
TEST(WindowShotModesTest, SectorShotWithAFixturePassesAndWithoutOneSaysSo)
{
    testing_support::selftestTestApp();
    QTemporaryDir temp;
    {
        const testing_support::ScopedEnv fixture("VELTRANE_SECTORSHOT_JSON", shotFixture(QStringLiteral("sector-rotation.json")).toStdString());
        CapturedStream out;
        EXPECT_EQ(runSectorShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("s.png")), out.file()), 0)
            << out.text().constData();
        EXPECT_EQ(QImage(temp.filePath(QStringLiteral("s.png"))).size(), QSize(960, 340));
    }
    {
        // The file name is never created in the temporary directory, so opening it has to fail.
        const testing_support::ScopedEnv fixture("VELTRANE_SECTORSHOT_JSON", temp.filePath(QStringLiteral("missing.json")).toStdString());
        CapturedStream out;
        runSectorShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("m.png")), out.file());
        EXPECT_TRUE(out.text().startsWith("sectorshot: fixture open FAILED: ")) << out.text().constData();
        EXPECT_TRUE(QFile::exists(temp.filePath(QStringLiteral("m.png"))));
    }
}

TEST(WindowShotModesTest, FredShotDrawsTheFixturesSeries)
{
    testing_support::selftestTestApp();
    QTemporaryDir temp;
    const testing_support::ScopedEnv fixture("VELTRANE_FREDSHOT_JSON", shotFixture(QStringLiteral("fred-heavy-truck-sales.json")).toStdString());
    CapturedStream out;
    const QString path = temp.filePath(QStringLiteral("f.png"));
    EXPECT_EQ(runFredShotMode(&testing_support::selftestTestApp(), path, out.file()), 0);
    // The whole output is compared, not just its start, so an extra line or a state other than
    // "live" fails the test. The first line carries the full path and the second only the file
    // name.
    EXPECT_EQ(out.text(), QByteArray("fredshot: saved -> ") + path.toUtf8() + "\nshotcontent: f.png state=live\n");
    const QImage image(path);
    // Stops the test on a wrong size or an unreadable image, before the ink of that image is
    // measured.
    ASSERT_EQ(image.size(), QSize(360, 150));
    EXPECT_GE(shotCensus(image).inkFraction, 0.05);
}

// Guards against values being assigned by order of arrival: with the first series gone, the second
// series' value must not slide up into row 0.
TEST(WindowShotModesTest, AMissingMacroFixtureLeavesTheNextSeriesOnItsOwnRow)
{
    testing_support::selftestTestApp();
    QTemporaryDir temp;
    const QDir source(shotFixture(QStringLiteral("macrosheet")));
    // Builds a folder that lacks just one fixture, which leaves 10 of the 11 series to be fed.
    for (const QString& name : source.entryList(QDir::Files)) {
        if (name != QLatin1String("crude-production.json"))
            QFile::copy(source.filePath(name), temp.filePath(name));
    }
    const testing_support::ScopedEnv folder("VELTRANE_MACROSHEET_DIR", temp.path().toStdString());
    CapturedStream out;
    // Filled by the callback during the run, so the rows can be checked after the mode has
    // returned.
    QList<MacroSeriesRow> rows;
    EXPECT_EQ(runMacroSheetShotMode(&testing_support::selftestTestApp(), temp.filePath(QStringLiteral("sheet.png")), out.file(),
                                    [&rows](MacroSheetWindow& sheet) { rows = sheet.series(); }),
              0);
    EXPECT_TRUE(out.text().startsWith("macrosheetshot: MISSING crude-production\n")) << out.text().constData();
    EXPECT_TRUE(out.text().contains("macrosheetshot: PASS fed=10 ")) << out.text().constData();
    // The rows are indexed below, so a wrong count has to end the test here.
    ASSERT_EQ(rows.size(), 11);
    EXPECT_FALSE(rows[0].hasValue) << "the missing series shows no value";
    EXPECT_TRUE(rows[1].hasValue);
    EXPECT_EQ(rows[1].path, QStringLiteral("/api/panels/crude-imports"));
    // The expected number is read from the source fixture itself, so editing that fixture's value
    // doesn't break the test.
    QFile imports(source.filePath(QStringLiteral("crude-imports.json")));
    ASSERT_TRUE(imports.open(QIODevice::ReadOnly));
    EXPECT_DOUBLE_EQ(rows[1].value, QJsonDocument::fromJson(imports.readAll()).object().value(QStringLiteral("value")).toDouble())
        << "the imports fixture landed on the imports row";
}

} // namespace
} // namespace veltrane
