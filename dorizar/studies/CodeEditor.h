#pragma once

// The study editor's source pane: plain text with a line-number gutter and the current
// line tinted across the editor's width.

#include <QPlainTextEdit>
#include <QWidget>

namespace veltrane {

class CodeEditor;

// The gutter; it paints through its editor.
class LineNumberArea : public QWidget {
public:
    explicit LineNumberArea(CodeEditor* editor);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CodeEditor* editor_;
};

class CodeEditor : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit CodeEditor(QWidget* parent = nullptr);

    // 12 pixels and one advance of "9" per digit of the line count.
    int lineNumberAreaWidth() const;
    void lineNumberAreaPaintEvent(QPaintEvent* event);
    void highlightCurrentLine();
    LineNumberArea* lineNumberArea() const { return lineNumberArea_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateLineNumberAreaWidth();
    void updateLineNumberArea(const QRect& rect, int dy);

    LineNumberArea* lineNumberArea_;
};

} // namespace veltrane
