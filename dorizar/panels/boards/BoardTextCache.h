// Board cell texts shaped once and kept between repaints: while a flash runs the whole
// board is repainted every frame, and laying out each cell's text again costs more than
// drawing it.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QStaticText>
#include <QString>

#include <memory>
#include <vector>

class QPainter;
class QRect;

namespace veltrane {

struct BoardShapedText {
    QString shown;  // the text as drawn, elided when its font's texts are
    int advance = 0;
    QStaticText shaped;
};

// Texts of one font, elided to one width or not at all.
class BoardTextFont {
public:
    // `font` measures and elides as the plain drawText form does; `painterFont` is the
    // painter's font, `font` resolved against the device, in which the texts are shaped.
    BoardTextFont(const QFont& font, const QFont& painterFont, int dpi, int elideWidth);

    bool matches(const QFont& font, int dpi, int elideWidth) const
    {
        return elideWidth_ == elideWidth && dpi_ == dpi && font_ == font;
    }
    const QFontMetrics& metrics() const { return metrics_; }
    const BoardShapedText& text(const QString& text);

    // Vertically centred in `rect`, drawn at the same baseline and x as the plain
    // drawText form. The painter's font must be this font.
    void draw(QPainter& painter, const QRect& rect, Qt::Alignment align, const QString& text);

private:
    QFont font_;
    int dpi_;
    int elideWidth_;
    QFontMetrics metrics_;
    int height_;
    int ascentPixels_;
    qreal ascent_;
    QHash<QString, BoardShapedText> texts_;
};

class BoardTextCache {
public:
    // The texts of `font`, which the painter must have been given; `elideWidth` < 0
    // draws them whole.
    BoardTextFont& forFont(const QPainter& painter, const QFont& font, int elideWidth = -1);
    // Called before a paint, never during one: it may drop fonts handed out earlier.
    void trim();

private:
    std::vector<std::unique_ptr<BoardTextFont>> fonts_;
};

} // namespace veltrane
