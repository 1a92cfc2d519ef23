// The study editor's source pane: its gutter, the current-line tint and the C++ colours.
#include "studies/CodeEditor.h"
#include "studies/CppHighlighter.h"

#include "StudiesWidgetApp.h"

#include <QImage>
#include <QTextBlock>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace veltrane {
namespace {

// Qt needs an application object before the first widget is constructed, so it is requested in
// SetUp and not in the test bodies.
class CodeEditorTest : public ::testing::Test {
protected:
    void SetUp() override { testing_support::studiesWidgetApp(); }
};

// Joins count one-letter lines with count - 1 breaks. A trailing break would add an empty block
// and make the document one line longer than asked.
QString lines(int count)
{
    QStringList text;
    for (int i = 0; i < count; ++i)
        text << QStringLiteral("x");
    return text.join(QLatin1Char('\n'));
}

TEST_F(CodeEditorTest, TheGutterWidensWithEachDigitOfTheLineCount)
{
    CodeEditor editor;
    const int nine = editor.fontMetrics().horizontalAdvance(QLatin1Char('9'));
    const struct {
        int lines;
        int digits;
    } cases[] = {{1, 1}, {9, 1}, {10, 2}, {99, 2}, {100, 3}, {1000, 4}};
    // The pairs sit on both sides of each change: 9 lines need one digit and 10 need two. With a
    // digit 7 pixels wide, the gutter would go from 12 + 7 = 19 to 12 + 14 = 26. The same editor
    // is reused, so the width has to follow each new text.
    for (const auto& c : cases) {
        editor.setPlainText(lines(c.lines));
        EXPECT_EQ(editor.lineNumberAreaWidth(), 12 + c.digits * nine) << c.lines;
        EXPECT_EQ(editor.lineNumberArea()->sizeHint().width(), editor.lineNumberAreaWidth()) << c.lines;
        // The text area must start where the gutter ends; otherwise the numbers would cover the
        // text.
        EXPECT_EQ(editor.viewport()->x() - editor.contentsRect().x(), editor.lineNumberAreaWidth()) << c.lines;
    }
}

TEST_F(CodeEditorTest, TheCurrentLineIsTintedAcrossTheWidthAndTheGutterIsNumbered)
{
    CodeEditor editor;
    editor.resize(400, 200);
    editor.setPlainText(QStringLiteral("first\nsecond\nthird"));
    QTextCursor cursor = editor.textCursor();
    cursor.movePosition(QTextCursor::Start);
    cursor.movePosition(QTextCursor::Down);
    editor.setTextCursor(cursor);
    editor.setReadOnly(true);
    // Called directly after the switch to read-only, so the tint is shown to be there for an
    // editor that can't be typed in.
    editor.highlightCurrentLine();
    ASSERT_EQ(editor.extraSelections().size(), 1);
    const QTextEdit::ExtraSelection line = editor.extraSelections().first();
    EXPECT_EQ(line.cursor.blockNumber(), 1);
    // Qt paints a full-width selection across the line of a cursor that selects nothing, so the
    // cursor must carry no selected text.
    EXPECT_FALSE(line.cursor.hasSelection());
    EXPECT_TRUE(line.format.property(QTextFormat::FullWidthSelection).toBool());

    const QImage image = editor.grab().toImage();
    // cursorRect is relative to the viewport, while the grabbed image covers the whole editor.
    // Adding the viewport's position brings both into the same coordinates.
    const QRect second = editor.cursorRect(cursor).translated(editor.viewport()->pos());
    EXPECT_EQ(image.pixelColor(image.width() - 30, second.center().y()), QColor(0x14, 0x14, 0x1a))
        << "the tint reaches the right edge";
    const QRect gutter = editor.lineNumberArea()->geometry();
    EXPECT_EQ(image.pixelColor(gutter.left() + 1, second.center().y()), QColor(0x0a, 0x0a, 0x0c));
    // Counts the pixels in the first three rows that differ from the gutter's background. This
    // avoids depending on the shapes of a given font.
    int numberPixels = 0;
    for (int y = gutter.top(); y < gutter.top() + 3 * second.height(); ++y)
        for (int x = gutter.left(); x < gutter.right(); ++x)
            numberPixels += image.pixelColor(x, y) != QColor(0x0a, 0x0a, 0x0c) ? 1 : 0;
    EXPECT_GT(numberPixels, 20) << "the line numbers are drawn";
}

// The colour the highlighter gave the character at `column` of line `line`; invalid when none.
QColor colourAt(const QTextDocument& document, int line, int column)
{
    const QTextBlock block = document.findBlockByNumber(line);
    QColor colour;
    // Goes through the ranges without stopping, so the last one covering the column decides. The
    // end is exclusive: a range with start 0 and length 3 covers columns 0 to 2.
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (column >= range.start && column < range.start + range.length)
            colour = range.format.foreground().color();
    return colour;
}

TEST_F(CodeEditorTest, TheHighlighterColoursEachKindAndLaterRulesWin)
{
    const QColor keyword(0xff, 0x6b, 0x35), type(0x5a, 0xa9, 0xe6), number(0xd0, 0xd0, 0xd0),
        string(0x22, 0xc5, 0x5e), preprocessor(0xc5, 0x86, 0xc0), comment(0x70, 0x77, 0x80);
    struct Case {
        const char* name;
        const char* text;
        int line;
        int column;
        QColor colour;
    };
    const Case cases[] = {
        {"keyword", "return x;", 0, 0, keyword},
        {"keyword inside a word is plain", "forever", 0, 0, QColor()},
        {"type", "int x;", 0, 0, type},
        {"SDK record type", "const VtBar* b;", 0, 6, type},
        {"hexadecimal number", "x = 0x1fu;", 0, 6, number},
        {"keyword in a string", "s = \"for\";", 0, 5, string},
        {"a quote ends the string run", "\"a\" if \"b\"", 0, 4, keyword},
        {"number in a line comment", "// 42 \"s\"", 0, 3, comment},
        {"preprocessor after blanks", "   #include <x>", 0, 4, preprocessor},
        {"a # after text is no directive", "x #define", 0, 2, QColor()},
        {"unterminated block comment runs on", "/* open\nint x;\n*/ int y;", 1, 0, comment},
        {"the comment ends at its close", "/* open\nint x;\n*/ int y;", 2, 3, type},
        {"/*/ is a whole comment", "/*/ int", 0, 4, type},
        {"a second comment on one line", "/* a */ int /* b */", 0, 13, comment},
    };
    for (const Case& c : cases) {
        QTextDocument document;
        // Attached while the document is still empty, so that setting the text formats it at once;
        // the colours are read right afterwards with no event loop running. It is declared after
        // the document and therefore destroyed before it.
        CppHighlighter highlighter(&document);
        document.setPlainText(QString::fromUtf8(c.text));
        EXPECT_EQ(colourAt(document, c.line, c.column), c.colour) << c.name;
    }
}

} // namespace
} // namespace veltrane
