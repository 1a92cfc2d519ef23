// A clickable wall of every journal tag, grouped by kind with captions when asked: the
// blotter's tag filter, the trade editor's tags and the day card's day tags. The wall
// holds no tag data; every layout reads the store's current tags.
#pragma once

#include <QList>
#include <QRect>
#include <QString>
#include <QWidget>

namespace veltrane {

struct TagChipSlot {
    QRect rect;
    int tagId = 0;
};

struct GroupCaption {
    QRect rect;
    QString text;
};

class TagChipWall : public QWidget {
    Q_OBJECT
public:
    explicit TagChipWall(bool grouped, QWidget* parent = nullptr);

    void setActiveTags(const QList<int>& tagIds);
    void relayout();

    const bool grouped;
    QList<int> activeTagIds;
    QList<TagChipSlot> chips;
    QList<GroupCaption> groupCaptions;

signals:
    // The wall changes nothing itself: the owner toggles the tag and calls setActiveTags.
    void tagToggled(int tagId);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
};

} // namespace veltrane
