// A three-star rating control, 0 (unrated) to 3. It stores nothing: the owner persists the
// rating in its slot on ratingChanged.
#pragma once

#include <QWidget>

namespace veltrane {

class StarRater : public QWidget {
    Q_OBJECT
public:
    explicit StarRater(QWidget* parent = nullptr);

    // Clamped to 0..3; emits nothing (owners call it when they load a trade or a day).
    void setRating(int value);

    int rating = 0;

signals:
    void ratingChanged(int rating);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace veltrane
