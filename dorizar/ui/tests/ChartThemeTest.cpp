/*
 * Checks the chart theme code from outside: its fingerprint, its JSON form, its colour text and
 * its presets. Most tests start from ChartTheme{}, the house theme, change it or feed input to a
 * reader, and compare the outcome with an expected theme. Reading is covered at three levels, a
 * JSON object, a text and a file, which differ in how a refusal is reported. The theme mode is
 * state shared by the whole process and decides what chartThemeForId returns, so the fixture sets
 * it back after each test.
 */
#include "ui/ChartTheme.h"
#include "ui/UiPalette.h"

#include "StyleTestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <functional>
#include <vector>

namespace veltrane {
namespace {

// Builds a heat ramp with one stop per position. The stops share the channels 1, 2, 3, so a ramp
// from here can be refused only for its positions or its number of stops.
QJsonArray rampJson(std::initializer_list<double> positions)
{
    QJsonArray ramp;
    for (const double p : positions)
        ramp.append(QJsonObject{{"p", p}, {"r", 1}, {"g", 2}, {"b", 3}});
    return ramp;
}

// Entry i carries its own index in the blue byte, padded to two digits, so entry 6 is "#FF000006"
// and a reader that mixes up the order shows. The index is written in decimal but read back as
// hex, so the two agree only for 0 to 9.
QJsonArray climaxJson(int entries)
{
    QJsonArray climax;
    for (int i = 0; i < entries; ++i)
        climax.append(QStringLiteral("#FF0000%1").arg(i, 2, 10, QLatin1Char('0')));
    return climax;
}

class ChartThemeTest : public test::StyleFixture {
protected:
    // Runs even when an ASSERT ends a test early. Without it the mode 1 set by the preset test
    // would leak into later tests, where every id would give the light theme.
    ~ChartThemeTest() override { setThemeMode(0); }
};

TEST_F(ChartThemeTest, HouseFingerprintFollowsTheByteOrder)
{
    // Worked out by hand over the house values: colours low byte first, the six alphas,
    // each ramp stop's float bits then r, g, b, the reference line last.
    EXPECT_EQ(chartThemeFingerprint(ChartTheme{}), 0x90475B7F97287528ull);
    // Comparing addresses shows that the function hands out one lasting object, not a fresh copy
    // for each call.
    EXPECT_EQ(&defaultChartTheme(), &defaultChartTheme());
    EXPECT_EQ(defaultChartTheme(), ChartTheme{});
}

TEST_F(ChartThemeTest, EveryLookFieldMovesTheFingerprintButTheNamesDoNot)
{
    // A new look field needs a row with moves set to true; a field that only labels the theme
    // needs one with false.
    struct Case {
        const char* name;
        std::function<void(ChartTheme&)> change;
        bool moves;
    };
    // A row that expects a move must write a value different from the house one, or it fails. The
    // alpha row flips a bit with XOR, so it differs whatever the house value is.
    const std::vector<Case> cases = {
        {"bg", [](ChartTheme& t) { t.bg = 0xFF020203; }, true},
        {"alpha byte of a colour", [](ChartTheme& t) { t.haNeutralDownWick ^= 0x01000000; }, true},
        {"climax tier 6", [](ChartTheme& t) { t.climax[6] = 0; }, true},
        {"bubble rim", [](ChartTheme& t) { t.bubbleSellRim = 0; }, true},
        {"eth shade alpha", [](ChartTheme& t) { t.ethShadeAlpha = 17; }, true},
        {"ramp position", [](ChartTheme& t) { t.heatRamp[2].p = 0.75f; }, true},
        {"ramp blue", [](ChartTheme& t) { t.heatRamp[3].b = 0; }, true},
        {"reference line", [](ChartTheme& t) { t.heatRefLine = 0; }, true},
        {"id", [](ChartTheme& t) { t.id = QStringLiteral("mine"); }, false},
        {"name", [](ChartTheme& t) { t.name = QStringLiteral("Mine"); }, false},
    };
    const uint64_t house = chartThemeFingerprint(ChartTheme{});
    for (const Case& c : cases) {
        ChartTheme theme;
        // Each case changes a fresh house theme, so one case can't hide or cause the result of the
        // next.
        c.change(theme);
        EXPECT_EQ(chartThemeFingerprint(theme) != house, c.moves) << c.name;
    }
}

TEST_F(ChartThemeTest, JsonRoundTripKeepsTheTheme)
{
    // These ids resolve only in theme mode 0, which lets the optional be dereferenced without a
    // check.
    for (const char* id : {"veltrane", "classic", "monochrome", "crt"}) {
        const ChartTheme theme = *chartThemeForId(QString::fromLatin1(id));
        const QJsonObject json = chartThemeToJson(theme);
        EXPECT_EQ(json.value("schema").toInt(), 1) << id;
        EXPECT_EQ(json.value("bg").toString(), QStringLiteral("#FF020202")) << id;
        const auto back = chartThemeFromJson(json);
        ASSERT_TRUE(back.has_value()) << id;
        // Equality is asked for besides the fingerprint because the fingerprint ignores id and
        // name, so a name lost on the way would not show there.
        EXPECT_EQ(*back, theme) << id;
        EXPECT_EQ(chartThemeFingerprint(*back), chartThemeFingerprint(theme)) << id;
    }
}

TEST_F(ChartThemeTest, JsonReadTakesValidFieldsAndRefusesMalformedOnes)
{
    // The check may be left empty in a refused case, since it runs only after an accepted read;
    // calling an empty std::function throws.
    struct Case {
        const char* name;
        QJsonObject json;
        bool accepted;
        std::function<bool(const ChartTheme&)> check;
    };
    // Builds a check that compares the whole theme with the house theme plus one change, so a
    // reader that also disturbs another field fails. The expected theme is captured by value, as
    // the local one is gone when the check runs.
    const auto houseBut = [](std::function<void(ChartTheme&)> change) {
        ChartTheme expected;
        change(expected);
        return [expected](const ChartTheme& t) { return t == expected; };
    };
    // Eight digits put alpha first, so "00FF00FF" is a fully transparent green and blue, while six
    // digits such as "#00ff00" become 0xFF00FF00. A ramp needs four stops that start at 0, rise
    // strictly and end at 1: 0, 0.25, 0.75, 1 passes, but 0, 0.5, 0.5, 1 does not. One malformed
    // field refuses the whole theme.
    const std::vector<Case> cases = {
        {"six digits get alpha FF", {{"up", "#00ff00"}}, true, houseBut([](ChartTheme& t) { t.up = 0xFF00FF00; })},
        {"eight digits without hash", {{"up", "00FF00FF"}}, true, houseBut([](ChartTheme& t) { t.up = 0x00FF00FF; })},
        {"white space trimmed", {{"heatRefLine", "  #80102030 "}}, true,
         houseBut([](ChartTheme& t) { t.heatRefLine = 0x80102030; })},
        {"non-string id ignored, name taken", {{"id", 5}, {"name", "Mine"}}, true,
         houseBut([](ChartTheme& t) { t.name = QStringLiteral("Mine"); })},
        {"seven climax colours", {{"climax", climaxJson(7)}}, true,
         [](const ChartTheme& t) { return t.climax[0] == 0xFF000000 && t.climax[6] == 0xFF000006; }},
        {"ramp replaced", {{"heatRamp", rampJson({0, 0.25, 0.75, 1})}}, true,
         [](const ChartTheme& t) { return t.heatRamp[1].p == 0.25f && t.heatRamp[3].b == 3; }},
        {"alpha 0 and 255", {{"bubbleRimA", 0}, {"bubbleLabelA", 255}}, true,
         houseBut([](ChartTheme& t) {
             // Both ends of the range are accepted; the refused cases 256 and -1 lie one step
             // outside it.
             t.bubbleRimA = 0;
             t.bubbleLabelA = 255;
         })},
        {"three digits", {{"up", "#0f0"}}, false, {}},
        {"non-hex digit", {{"down", "#GG0000"}}, false, {}},
        {"two hashes", {{"down", "##FF0000"}}, false, {}},
        {"colour as number", {{"bg", 16777215}}, false, {}},
        {"bubble colour malformed", {{"bubbleBuyRim", "blue"}}, false, {}},
        {"six climax colours", {{"climax", climaxJson(6)}}, false, {}},
        {"climax not an array", {{"climax", "#FF000000"}}, false, {}},
        {"ramp with equal positions", {{"heatRamp", rampJson({0, 0.5, 0.5, 1})}}, false, {}},
        {"ramp ending at 0.99", {{"heatRamp", rampJson({0, 0.5, 0.8, 0.99})}}, false, {}},
        {"ramp starting above 0", {{"heatRamp", rampJson({0.1, 0.5, 0.8, 1})}}, false, {}},
        {"ramp of three stops", {{"heatRamp", rampJson({0, 0.5, 1})}}, false, {}},
        {"ramp channel above 255",
         {{"heatRamp", QJsonArray{QJsonObject{{"p", 0}, {"r", 256}, {"g", 0}, {"b", 0}},
                                  QJsonObject{{"p", 0.5}, {"r", 0}, {"g", 0}, {"b", 0}},
                                  QJsonObject{{"p", 0.8}, {"r", 0}, {"g", 0}, {"b", 0}},
                                  QJsonObject{{"p", 1}, {"r", 0}, {"g", 0}, {"b", 0}}}}},
         false, {}},
        {"alpha 256", {{"bubbleRimA", 256}}, false, {}},
        {"alpha as string", {{"bubbleRimA", "95"}}, false, {}},
        {"alpha negative", {{"ethShadeAlpha", -1}}, false, {}},
    };
    for (const Case& c : cases) {
        const auto theme = chartThemeFromJson(c.json);
        // An ASSERT, because the next step dereferences the optional. It ends the whole test, so
        // later cases are not tried after a mismatch.
        ASSERT_EQ(theme.has_value(), c.accepted) << c.name;
        if (c.accepted) {
            EXPECT_TRUE(c.check(*theme)) << c.name;
        }
    }
}

TEST_F(ChartThemeTest, JsonTextGivesATheme_OrSaysWhyNot)
{
    // The start of the error is compared for refused texts only, so accepted cases can leave it
    // null.
    struct Case {
        const char* name;
        QByteArray text;
        bool accepted;
        const char* errorStart;
    };
    // The oversized text is one byte over the limit and all spaces. It would also fail as JSON, so
    // getting the size message shows that the length is tested before the text is parsed.
    const std::vector<Case> cases = {
        {"empty object is the house theme", "{}", true, nullptr},
        {"missing keys keep the house values", R"({"up": "#FF00FF00"})", true, nullptr},
        {"unknown keys are not read", R"({"schema": 9, "kind": 5, "extra": [1, 2]})", true, nullptr},
        {"truncated text", R"({"up": "#FF00FF00")", false, "Not a chart-theme JSON file: "},
        {"empty text", "", false, "Not a chart-theme JSON file: "},
        {"not-a-number literal", R"({"bubbleRimA": NaN})", false, "Not a chart-theme JSON file: "},
        {"number beyond double range", R"({"bubbleRimA": 1e999})", false, "Not a chart-theme JSON file: "},
        {"array at the top", R"([{"up": "#FF00FF00"}])", false,
         "Not a chart-theme JSON file: top level is not an object"},
        {"colour of the wrong type", R"({"up": 65280})", false, "A color value failed to parse"},
        {"ramp position as text", R"({"heatRamp": [{"p": "0", "r": 0, "g": 0, "b": 0}]})", false,
         "A color value failed to parse"},
        {"fractional alpha", R"({"bubbleFillA": 70.5})", false, "A color value failed to parse"},
        {"oversized text", QByteArray(kMaxChartThemeJsonBytes + 1, ' '), false, "Chart theme too large: "},
    };
    for (const Case& c : cases) {
        const ChartThemeRead read = chartThemeFromJsonText(c.text);
        ASSERT_EQ(read.theme.has_value(), c.accepted) << c.name;
        if (c.accepted)
            EXPECT_TRUE(read.error.isEmpty()) << c.name;
        else
            EXPECT_TRUE(read.error.startsWith(QLatin1String(c.errorStart))) << c.name << ": " << read.error.toStdString();
    }
    // The loop looks only at acceptance and errors, so this line proves that the value itself
    // arrives.
    EXPECT_EQ(chartThemeFromJsonText(R"({"up": "#FF00FF00"})").theme->up, 0xFF00FF00u);
    // The number in "up" refuses the theme, yet the parsed object must still carry "kind", a key
    // the theme reader doesn't use.
    const ChartThemeRead refused = chartThemeFromJsonText(R"({"kind": "k", "up": 65280})");
    EXPECT_EQ(refused.object.value(QStringLiteral("kind")).toString(), QStringLiteral("k"))
        << "a refused object is still handed back for the caller's own keys";
}

TEST_F(ChartThemeTest, ThemeFileIsReadWithinItsBoundAndLeftAlone)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The QFile is local to the lambda, so it is closed and its bytes are flushed before the
    // returned path is read.
    const auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(dir.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return file.fileName();
    };
    ChartTheme crt = *chartThemeForId(QStringLiteral("crt"));
    const QByteArray exported = QJsonDocument(chartThemeToJson(crt)).toJson(QJsonDocument::Indented);
    const ChartThemeRead good = readChartThemeFile(write(QStringLiteral("crt.velttheme"), exported));
    ASSERT_TRUE(good.theme.has_value()) << good.error.toStdString();
    EXPECT_EQ(chartThemeFingerprint(*good.theme), chartThemeFingerprint(crt));

    const QString missing = dir.filePath(QStringLiteral("none.velttheme"));
    EXPECT_EQ(readChartThemeFile(missing).error, QStringLiteral("Could not read %1").arg(missing));

    // Well-formed JSON, 12 bytes over the limit: 10 before the run of x and 2 after it. Only the
    // size can be the reason to refuse it.
    const QByteArray huge = "{\"name\": \"" + QByteArray(kMaxChartThemeJsonBytes, 'x') + "\"}";
    const QString hugePath = write(QStringLiteral("huge.velttheme"), huge);
    const ChartThemeRead refused = readChartThemeFile(hugePath);
    EXPECT_FALSE(refused.theme.has_value());
    EXPECT_TRUE(refused.error.startsWith(QLatin1String("Chart theme too large: "))) << refused.error.toStdString();
    // The size is taken from the disk after the refusal, so a reader that truncated or rewrote the
    // file would be caught.
    EXPECT_EQ(QFile(hugePath).size(), huge.size()) << "a refused file is never touched";
}

TEST_F(ChartThemeTest, ColourTextParsesAndFormats)
{
    EXPECT_EQ(colorToThemeText(0x0000ABCD), QStringLiteral("#0000ABCD"));
    EXPECT_EQ(colorToThemeText(0xFFFF6B35), QStringLiteral("#FFFF6B35"));
    // A marker value that no parse below should produce. It must survive the three refusals, for
    // five digits, seven digits and a null string.
    uint32_t out = 0x12345678;
    EXPECT_FALSE(parseThemeColor(QStringLiteral("#12345"), out));
    EXPECT_FALSE(parseThemeColor(QStringLiteral("#1234567"), out));
    EXPECT_FALSE(parseThemeColor(QString(), out));
    EXPECT_EQ(out, 0x12345678u) << "a refused text leaves the output alone";
    // The hash is optional and letter case doesn't matter; six digits again get alpha FF.
    EXPECT_TRUE(parseThemeColor(QStringLiteral("aBcDeF"), out));
    EXPECT_EQ(out, 0xFFABCDEFu);
}

TEST_F(ChartThemeTest, PresetsByExactIdAndLightOverridesEveryId)
{
    // Presets are looked up by id only in this mode, so it is set before the first lookup.
    // "Classic" is the display name of "classic" and finds nothing.
    setThemeMode(0);
    EXPECT_FALSE(chartThemeForId(QStringLiteral("Classic")).has_value());
    EXPECT_FALSE(chartThemeForId(QStringLiteral("unknown")).has_value());
    const ChartTheme classic = *chartThemeForId(QStringLiteral("classic"));
    EXPECT_EQ(classic.name, QStringLiteral("Classic"));
    EXPECT_EQ(classic.up, 0xFF16A34Au);
    EXPECT_EQ(classic.down, ChartTheme{}.down) << "a preset changes only its own fields";
    const ChartTheme crt = *chartThemeForId(QStringLiteral("crt"));
    EXPECT_EQ(crt.name, QStringLiteral("CRT Phosphor"));
    EXPECT_EQ(crt.bg, 0xFF020202u);
    EXPECT_EQ(crt.gridLine, 0x2EFF9E3Du);

    // From here the id no longer matters: even "anything", unknown in mode 0, gives the light
    // theme instead of an empty optional.
    setThemeMode(1);
    for (const char* id : {"veltrane", "Classic", "anything"}) {
        const auto theme = chartThemeForId(QString::fromLatin1(id));
        ASSERT_TRUE(theme.has_value()) << id;
        EXPECT_EQ(*theme, lightChartTheme()) << id;
    }
    const ChartTheme light = lightChartTheme();
    EXPECT_EQ(light.id, QStringLiteral("veltrane-light"));
    EXPECT_EQ(light.bg, 0xFFFFFFFFu);
    EXPECT_EQ(light.haNeutralDownWick, 0xFFB5BEC9u);
    EXPECT_EQ(light.climax, ChartTheme{}.climax) << "climax colours keep the house values";
}

TEST_F(ChartThemeTest, BlendWeighsTheFirstColourThreeFifths)
{
    // Per channel, three fifths of the first and two fifths of the second: black with white gives
    // 255 * 2 / 5 = 102, which is 0x66. Below, red keeps 255 * 3 / 5 = 153, or 0x99, and blue gets
    // 0x66, so swapped weights would show.
    EXPECT_EQ(blendThemeColors(0xFF000000, 0xFFFFFFFF), 0xFF666666u);
    EXPECT_EQ(blendThemeColors(0x00FF0000, 0x000000FF), 0xFF990066u) << "alpha is always FF";
}

} // namespace
} // namespace veltrane
