#pragma once

#include <QProxyStyle>
#include <QRgb>

class QPainter;
class QRect;

namespace veltrane {

// Fusion with the terminal's own carets in spin boxes, combo boxes and arrow indicators, and
// the texts of labels, buttons, tabs, headers, menus and item views laid out as the drawText
// forms lay them out.
class ChromeStyle : public QProxyStyle {
public:
    ChromeStyle();
    ~ChromeStyle() override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
};

// Fills a caret 5..9 px wide and half as tall, centred in rect; direction +1 down, -1 up.
void drawCaretTriangle(QPainter* painter, const QRect& rect, int direction, QRgb argb);

} // namespace veltrane
