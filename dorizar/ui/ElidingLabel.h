// A one-line label that, narrower than its text, ends the text in an ellipsis instead of
// cutting a word off at its edge. Its size hint and text stay the whole text's.
#pragma once

#include <QLabel>

namespace veltrane {

class ElidingLabel : public QLabel {
public:
    using QLabel::QLabel;

    // The text as painted at the label's present width.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace veltrane
