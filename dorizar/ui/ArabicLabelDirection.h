// Arabic labels read right to left inside the left-to-right window: a label's or button's
// text whose first strong letter is Arabic is laid out in its own right-to-left direction
// (its trailing punctuation and its Latin words in their Arabic order), while the window,
// its layouts and every other text stay left to right. GUI thread only.
#pragma once

#include <QObject>
#include <QPainter>

class QWidget;

namespace veltrane {

class ArabicLabelDirection : public QObject {
public:
    explicit ArabicLabelDirection(QObject* parent = nullptr);

    // Right to left for a label or button showing Arabic in the Arabic interface; a widget
    // turned so before goes back to its parent's direction when its text or the language
    // changes. A widget whose direction the code set is left as it is, and so is any other
    // widget. True when the widget is turned.
    static bool apply(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool anyTurned_ = false;
};

// The text with each figure ("+4.00%", "-5.01%", "12ms") set apart as one left-to-right run
// when the text holds right-to-left letters: after an Arabic word a bare sign and percent
// would otherwise be laid out apart from their number. Any other text is returned as it is.
QString isolatedFigures(const QString& text);

// The font with its letters joined: shaped and without letter spacing, as Arabic needs.
QFont joinedLetters(const QFont& font);

// For one painted text: right to left when its first strong letter is Arabic, so a Latin word
// or a mark inside stands where an Arabic reader looks for it, the box's alignment kept as
// given (`flags` gains Qt::AlignAbsolute). Arabic letters join only when shaped and without
// letter spacing, so the painter's font is shaped and loses its spacing for such a text, in
// every language. Restores the painter when it ends.
class PaintedTextDirection {
public:
    PaintedTextDirection(QPainter& painter, const QString& text, int* flags);
    ~PaintedTextDirection();
    PaintedTextDirection(const PaintedTextDirection&) = delete;
    PaintedTextDirection& operator=(const PaintedTextDirection&) = delete;

    // The text to paint: the one given, its figures kept whole in a right-to-left line.
    const QString& text() const { return text_; }

private:
    QPainter& painter_;
    bool turned_ = false;
    Qt::LayoutDirection direction_;
    QFont font_;
    QString text_;
};

} // namespace veltrane
