/*
 * Checks the application-wide look: what applyApplicationStyle() leaves on the QApplication, and
 * the sheets, texts and sizes that the widget helpers produce. The theme mode, the VELTRANE_THEME
 * variable, the log sink and the application's style sheet outlive a single test, so the fixture
 * resets them around each one. Tests that need a theme set the mode or the variable first and call
 * the style function after. Log lines gather in the fixture, while Qt's own warnings go to a
 * file-level list.
 */
#include "ui/ApplicationStyle.h"

#include "StyleTestSupport.h"
#include "ui/UiPalette.h"
#include "ui/UiPrefs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QImage>
#include <QPainter>
#include <QStyleOption>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStringList>
#include <QTableWidget>

#include <memory>

namespace veltrane {
namespace {

// Global because qInstallMessageHandler() takes a plain function pointer, which cannot carry a
// fixture or a local list with it.
QStringList g_warnings;

void collectWarnings(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    // Warnings, critical and fatal messages are kept; debug and info chatter would otherwise fail
    // the empty-list check.
    if (type != QtDebugMsg && type != QtInfoMsg)
        g_warnings << message;
}

class ApplicationStyleTest : public test::StyleFixture {
protected:
    ApplicationStyleTest()
    {
        // The sink holds this fixture's address, so the destructor has to replace it before the
        // object goes away.
        setStyleLogSink([this](const QString& line) { logged << line; });
        // A value inherited from the shell that runs the tests would otherwise pick the theme.
        qunsetenv("VELTRANE_THEME");
    }
    ~ApplicationStyleTest() override
    {
        setStyleLogSink({});
        qunsetenv("VELTRANE_THEME");
        // Mode 0 is the dark theme in these tests and mode 1 the light one.
        setThemeMode(0);
        // The sheet belongs to the application, so left in place it would style the widgets of
        // later tests.
        test::styleTestApp().setStyleSheet(QString());
    }

    QStringList logged;
};

TEST_F(ApplicationStyleTest, InstallsFusionCaretsAndNinePointFont)
{
    // A null application is accepted and logs nothing.
    applyApplicationStyle(nullptr);
    EXPECT_TRUE(logged.isEmpty());

    applyApplicationStyle(&test::styleTestApp());
    // The style sheet wraps the installed style, so the carets are checked by what it paints.
    QImage image(30, 30, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared before the caret is painted on it.
    image.fill(Qt::transparent);
    QStyleOption option;
    option.rect = image.rect();
    option.state = QStyle::State_Enabled | QStyle::State_Sunken;
    QPainter painter(&image);
    QApplication::style()->drawPrimitive(QStyle::PE_IndicatorSpinUp, &option, &painter);
    painter.end();
    // The probed pixel must be opaque #ff6b35, the accent colour that the primary button and the
    // caps label also use.
    EXPECT_EQ(image.pixel(14, 15), 0xffff6b35u);
    EXPECT_EQ(QApplication::font().pointSize(), 9);
    EXPECT_EQ(QApplication::font().families().value(0), QStringLiteral("Tahoma"));

    ASSERT_EQ(logged.size(), 1);
    // The family found depends on the machine, so got= accepts any text and both flags accept
    // either value; only the shape of the line is fixed.
    static const QRegularExpression line(
        QStringLiteral("^ui font: req=Tahoma\\.\\.\\. got=.+ tabular=(true|false) signFixed=(true|false)$"));
    EXPECT_TRUE(line.match(logged.front()).hasMatch()) << logged.front().toStdString();
}

TEST_F(ApplicationStyleTest, ClosedLogSkipsTheFontLine)
{
    // Replaces the sink the fixture installed, so the style has to be applied with nowhere to log
    // to.
    setStyleLogSink({});
    applyApplicationStyle(&test::styleTestApp());
    EXPECT_TRUE(logged.isEmpty());
}

// One value of the theme variable and whether the light theme must follow from it.
struct ThemeCase {
    const char* name;
    const char* value; // nullptr: unset
    bool light;
};

TEST_F(ApplicationStyleTest, ThemeVariableSwitchesToLightOnlyWhenItSaysLight)
{
    const ThemeCase cases[] = {
        {"unset", nullptr, false},
        {"upper-case light", "LIGHT", true},
        {"lower-case light", "light", true},
        {"dark", "dark", false},
        {"other", "lite", false},
    };
    for (const ThemeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A light choice from an earlier round would stick, since a "dark" value does not undo it;
        // without this reset the "dark" and "other" rounds would inherit light from "light".
        setThemeMode(0);
        if (c.value)
            qputenv("VELTRANE_THEME", c.value);
        else
            qunsetenv("VELTRANE_THEME");
        applyApplicationStyle(&test::styleTestApp());
        EXPECT_EQ(isLightTheme(), c.light);
        const QColor window = QApplication::palette().color(QPalette::Window);
        // Checks the installed palette as well as the flag, so a theme that is switched but not
        // applied fails.
        EXPECT_EQ(window, c.light ? QColor(250, 248, 245) : QColor(2, 2, 2));
    }
}

// The variable can turn the light theme on but not off: mode 1 set beforehand survives "dark".
TEST_F(ApplicationStyleTest, DarkVariableLeavesAnEarlierLightChoiceAlone)
{
    setThemeMode(1);
    qputenv("VELTRANE_THEME", "dark");
    applyApplicationStyle(&test::styleTestApp());
    EXPECT_TRUE(isLightTheme());
}

TEST_F(ApplicationStyleTest, PointSizesFollowTheTextScale)
{
    // Stored before the style is applied, because the sheet is built with the scale read then. The
    // 2.0 is held to 1.6, so 9 x 1.6 = 14.4 becomes 14pt; without the cap it would be 18pt.
    testing_support::TestSettings().setValue(QLatin1String(kTextScaleKey), 2.0);
    applyApplicationStyle(&test::styleTestApp());
    const QString sheet = test::styleTestApp().styleSheet();
    EXPECT_TRUE(sheet.contains(QLatin1String("font-size: 14pt"))) << "9 pt at the 1.6 cap, whole points";
    EXPECT_FALSE(sheet.contains(QLatin1String("font-size:9pt")));
    EXPECT_TRUE(sheet.contains(QLatin1String("font-size:10px"))) << "pixel sizes are not scaled";
}

// Builds the sheets in both themes and lets Qt parse them on several kinds of widget, with any
// complaint caught by the message handler.
TEST_F(ApplicationStyleTest, StyleSheetsParseWithoutWarnings)
{
    for (const int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        setThemeMode(mode);
        // Each mode starts with an empty list, so a failure is reported under the theme that
        // caused it.
        g_warnings.clear();
        const QtMessageHandler previous = qInstallMessageHandler(collectWarnings);
        applyApplicationStyle(&test::styleTestApp());
        QWidget window;
        window.setStyleSheet(dialogStyleSheet());
        // Nothing is shown here, so polishing is forced by hand; that makes Qt apply the sheets
        // while the handler is still in place.
        for (QWidget* child : std::initializer_list<QWidget*>{
                 new QPushButton(&window), new QSpinBox(&window), new QComboBox(&window), new QLineEdit(&window),
                 new QCheckBox(&window), new QTableWidget(2, 2, &window), makeBracketButton(QStringLiteral("ok"))})
            child->ensurePolished();
        window.ensurePolished();
        // Put back before the check, so messages from later tests do not land in this list.
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_warnings.isEmpty()) << g_warnings.join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(ApplicationStyleTest, BracketButtonShowsTheUpperCasedTextInBrackets)
{
    // The button comes without a parent, so the test owns and deletes it. The second argument,
    // left out here, picks the accent colour over the grey.
    const std::unique_ptr<QPushButton> plain(makeBracketButton(QStringLiteral("save")));
    EXPECT_EQ(plain->text(), QStringLiteral("[ SAVE ]"));
    EXPECT_EQ(plain->minimumHeight(), 24);
    EXPECT_TRUE(plain->styleSheet().contains(QLatin1String("color:#a0a5aa;")));

    const std::unique_ptr<QPushButton> primary(makeBracketButton(QStringLiteral("Send"), true));
    EXPECT_EQ(primary->text(), QStringLiteral("[ SEND ]"));
    EXPECT_TRUE(primary->styleSheet().contains(QLatin1String("color:#ff6b35;")));
}

// A connection state word and the colour its chip must take.
struct ChipCase {
    const char* state;
    const char* colour;
};

// Matching is by exact spelling: "LIVE" is green, while "live" and an empty word fall back to
// grey.
TEST_F(ApplicationStyleTest, StatusChipColourMatchesTheExactStateWord)
{
    const ChipCase cases[] = {
        {"Connected", "#22c55e"},    {"LIVE", "#22c55e"},         {"Reconnecting", "#f59e0b"},
        {"RECONNECTING", "#f59e0b"}, {"Disconnected", "#ef4444"}, {"OFFLINE", "#ef4444"},
        {"live", "#a0a5aa"},         {"", "#a0a5aa"},
    };
    // A null chip is accepted and ignored.
    applyConnectionStatusChip(nullptr, QStringLiteral("LIVE"));
    QFrame chip;
    for (const ChipCase& c : cases) {
        SCOPED_TRACE(c.state);
        applyConnectionStatusChip(&chip, QLatin1String(c.state));
        // The whole sheet is compared, and one chip serves all the rounds, so a colour left over
        // from the state before would be caught.
        EXPECT_EQ(chip.styleSheet(), QStringLiteral("background:%1;border:none;").arg(QLatin1String(c.colour)));
    }
}

// The row reports its dot and value label through the two pointers but keeps the dot as its child,
// so the dot pointer is good only while the row lives.
TEST_F(ApplicationStyleTest, StatusRowHandsOutItsDotAndValue)
{
    QFrame* dot = nullptr;
    QLabel* value = nullptr;
    const std::unique_ptr<QWidget> row(makeStatusRow(QStringLiteral("feed"), &dot, &value));
    ASSERT_NE(dot, nullptr);
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(dot->parentWidget(), row.get());
    EXPECT_EQ(dot->size(), QSize(8, 8));
    // Until a value is set the label shows an em dash.
    EXPECT_EQ(value->text(), QStringLiteral("\u2014"));
    EXPECT_NE(row->findChild<QLabel*>(), nullptr);
    bool named = false;
    // The value is a QLabel as well, so all labels are searched for the upper-cased title and
    // their order does not matter.
    for (const QLabel* label : row->findChildren<QLabel*>())
        named = named || label->text() == QStringLiteral("FEED");
    EXPECT_TRUE(named);

    // Callers that need neither widget may pass null for both.
    const std::unique_ptr<QWidget> bare(makeStatusRow(QStringLiteral("x"), nullptr, nullptr));
    EXPECT_NE(bare, nullptr);
}

TEST_F(ApplicationStyleTest, FormRowBoundsTheFieldHeight)
{
    // Made without an owner here: the row becomes its parent and deletes it, so it must not be
    // deleted again.
    auto* field = new QLineEdit;
    const std::unique_ptr<QWidget> row(makeFormRow(QStringLiteral("Account"), field));
    EXPECT_EQ(field->parentWidget(), row.get());
    EXPECT_EQ(field->minimumHeight(), 22);
    EXPECT_EQ(field->maximumHeight(), 24);
    // The field is a QLineEdit, so a search for a QLabel finds the caption.
    const QLabel* hint = row->findChild<QLabel*>();
    ASSERT_NE(hint, nullptr);
    EXPECT_EQ(hint->text(), QStringLiteral("ACCOUNT"));
    EXPECT_EQ(hint->minimumWidth(), 140);
}

// The caller passes only the enabled background and text colours; the disabled pair comes from the
// theme in force at the call. The same arguments therefore give #707780 on #0a0a0c in dark and
// #938a80 on #ffffff in light, and a sheet built before a theme change keeps its old colours.
TEST_F(ApplicationStyleTest, FlatButtonDisabledColoursFollowTheTheme)
{
    const QString dark = flatButtonStyleSheet(QColor(0x14, 0x14, 0x1a), QColor(0xf0, 0xf0, 0xf0));
    EXPECT_TRUE(dark.contains(QLatin1String("QPushButton:disabled { color:#707780; background:#0a0a0c; }")));
    EXPECT_TRUE(dark.startsWith(QLatin1String("QPushButton { background:#14141a; color:#f0f0f0;")));
    setThemeMode(1);
    const QString light = flatButtonStyleSheet(QColor(0x14, 0x14, 0x1a), QColor(0xf0, 0xf0, 0xf0));
    EXPECT_TRUE(light.contains(QLatin1String("QPushButton:disabled { color:#938a80; background:#ffffff; }")));
}

TEST_F(ApplicationStyleTest, CapsLabelIsUpperCasedAccentHeading)
{
    const std::unique_ptr<QLabel> label(makeCapsLabel(QStringLiteral("Broker")));
    EXPECT_EQ(label->text(), QStringLiteral("BROKER"));
    // The sheet must open with the accent colour, so a declaration placed ahead of it fails this
    // check.
    EXPECT_TRUE(label->styleSheet().startsWith(QLatin1String("color:#ff6b35;")));
}

} // namespace
} // namespace veltrane
