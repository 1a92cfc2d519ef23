/*
 * Paints a plain-text editor with line numbers in a strip on its left and a tint across the
 * cursor's line. The strip is a child widget that hands its size and paint requests back to the
 * editor, since the block geometry is reachable only there. Its width follows the block count and
 * is kept free by a viewport margin, while resizeEvent places the strip over that margin.
 * Scrolling and repaints of the text reach it through updateRequest.
 */
#include "studies/CodeEditor.h"

#include "ui/PaintedText.h"

#include <QPainter>
#include <QPaintEvent>
#include <QTextBlock>

#include <algorithm>

namespace veltrane {

namespace {

const QColor kCurrentLineTint(0x14, 0x14, 0x1a);
const QColor kGutterBackground(0x0a, 0x0a, 0x0c);
const QColor kGutterText(0x70, 0x77, 0x80);
constexpr int kGutterPadding = 12;
constexpr int kGutterRightGap = 6;

} // namespace

LineNumberArea::LineNumberArea(CodeEditor* editor) : QWidget(editor), editor_(editor) {}

QSize LineNumberArea::sizeHint() const
{
    return {editor_->lineNumberAreaWidth(), 0};
}

void LineNumberArea::paintEvent(QPaintEvent* event)
{
    editor_->lineNumberAreaPaintEvent(event);
}

CodeEditor::CodeEditor(QWidget* parent) : QPlainTextEdit(parent), lineNumberArea_(new LineNumberArea(this))
{
    connect(this, &QPlainTextEdit::blockCountChanged, this, [this] { updateLineNumberAreaWidth(); });
    connect(this, &QPlainTextEdit::updateRequest, this, &CodeEditor::updateLineNumberArea);
    connect(this, &QPlainTextEdit::cursorPositionChanged, this, &CodeEditor::highlightCurrentLine);
    // Both calls set up the starting state, for which no signal has reached the new connections.
    updateLineNumberAreaWidth();
    highlightCurrentLine();
}

int CodeEditor::lineNumberAreaWidth() const
{
    // Counts digits by dividing by ten: 99 lines give 2, 100 give 3, so the margin widens only at
    // a power of ten.
    int digits = 1;
    for (int count = std::max(1, blockCount()); count >= 10; count /= 10)
        ++digits;
    return kGutterPadding + digits * fontMetrics().horizontalAdvance(QLatin1Char('9'));
}

void CodeEditor::updateLineNumberAreaWidth()
{
    setViewportMargins(lineNumberAreaWidth(), 0, 0, 0);
}

void CodeEditor::updateLineNumberArea(const QRect& rect, int dy)
{
    // A vertical scroll moves the pixels already painted; otherwise only the strip level with the
    // changed text is repainted.
    if (dy != 0)
        lineNumberArea_->scroll(0, dy);
    else
        lineNumberArea_->update(0, rect.y(), lineNumberArea_->width(), rect.height());
    if (rect.contains(viewport()->rect()))
        updateLineNumberAreaWidth();
}

void CodeEditor::resizeEvent(QResizeEvent* event)
{
    QPlainTextEdit::resizeEvent(event);
    const QRect contents = contentsRect();
    lineNumberArea_->setGeometry(QRect(contents.left(), contents.top(), lineNumberAreaWidth(), contents.height()));
}

void CodeEditor::highlightCurrentLine()
{
    QTextEdit::ExtraSelection line;
    line.format.setBackground(kCurrentLineTint);
    line.format.setProperty(QTextFormat::FullWidthSelection, true);
    line.cursor = textCursor();
    // FullWidthSelection tints the whole line only for a cursor without a selection, so the copy
    // drops its own; the editor's real cursor keeps it.
    line.cursor.clearSelection();
    setExtraSelections({line});
}

void CodeEditor::lineNumberAreaPaintEvent(QPaintEvent* event)
{
    QPainter painter(lineNumberArea_);
    const QRect area = event->rect();
    painter.fillRect(area, kGutterBackground);
    painter.setPen(kGutterText);
    QTextBlock block = firstVisibleBlock();
    // Block geometry is in content coordinates; contentOffset turns it into viewport coordinates,
    // which the strip shares vertically.
    int top = qRound(blockBoundingGeometry(block).translated(contentOffset()).top());
    int bottom = top + qRound(blockBoundingRect(block).height());
    const int width = lineNumberArea_->width() - kGutterRightGap;
    const int lineHeight = fontMetrics().height();
    while (block.isValid() && top <= area.bottom()) {
        // Blocks that end above the area to repaint are stepped over but still advance top. A
        // wrapped block gets one number, beside its first row.
        if (block.isVisible() && bottom >= area.top())
            drawText(painter, 0, top, width, lineHeight, Qt::AlignRight, QString::number(block.blockNumber() + 1));
        block = block.next();
        top = bottom;
        bottom = top + qRound(blockBoundingRect(block).height());
    }
}

} // namespace veltrane
