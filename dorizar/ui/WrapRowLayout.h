#pragma once

// A flow layout: widgets left to right, wrapping onto further rows when the width runs out.
// The last item can be pushed to the right edge of its row.

#include <QLayout>
#include <QList>

namespace veltrane {

class WrapRowLayout : public QLayout {
public:
    WrapRowLayout(int horizontalSpacing = 14, int verticalSpacing = 3, QWidget* parent = nullptr);
    ~WrapRowLayout() override;

    void setRightAlignLast(bool on);
    // The journal's name for the same switch.
    void setLastItemRight(bool on) { setRightAlignLast(on); }
    bool rightAlignLast() const { return rightAlignLast_; }
    int horizontalSpacing() const { return horizontalSpacing_; }
    int verticalSpacing() const { return verticalSpacing_; }

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;

    QSize sizeHint() const override;
    QSize minimumSize() const override;
    Qt::Orientations expandingDirections() const override;
    void setGeometry(const QRect& rect) override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

private:
    // Places the items when apply is set; returns the height the rows take.
    int layoutRows(const QRect& rect, bool apply) const;

    QList<QLayoutItem*> items_;
    int horizontalSpacing_ = 0;
    int verticalSpacing_ = 0;
    bool rightAlignLast_ = false;
};

} // namespace veltrane
