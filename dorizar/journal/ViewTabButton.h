// The journal's view tab: reserves the width of its text at weight 600, so the tab keeps
// its width when its style makes the text bolder (the checked tab).
#pragma once

#include <QPushButton>

namespace veltrane {

class ViewTabButton : public QPushButton {
public:
    ViewTabButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    QSize widened(QSize hint) const;
};

} // namespace veltrane
