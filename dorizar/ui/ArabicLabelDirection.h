// Arabic labels read right to left inside the left-to-right window: a label's or button's
// text whose first strong letter is Arabic is laid out in its own right-to-left direction
// (its trailing punctuation and its Latin words in their Arabic order), while the window,
// its layouts and every other text stay left to right. GUI thread only.
#pragma once

#include <QObject>

class QWidget;

namespace veltrane {

class ArabicLabelDirection : public QObject {
public:
    explicit ArabicLabelDirection(QObject* parent = nullptr);

    // The direction the widget's text is laid out in, set on the widget when it differs:
    // right to left for a label or button showing Arabic in the Arabic interface, else
    // left to right. Any other widget is left as it is.
    static void apply(QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace veltrane
