#pragma once

// The highlight around the panel a tour step points at: a thin accent outline hugging the
// panel and corner brackets 6 px outside it. The widget covers only the band around the
// panel (its mask leaves the panel itself uncovered) and takes no input.

#include <QRect>
#include <QWidget>

namespace veltrane {

class VoyageRing : public QWidget {
public:
    // The band around the target that the ring draws in.
    static constexpr int kMargin = 6;

    explicit VoyageRing(QWidget* parent);

    // `target` in the ring's own coordinates.
    void setTarget(const QRect& target);
    const QRect& target() const { return target_; }
    void updateMask();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QRect innerRect() const;

    QRect target_;
};

} // namespace veltrane
