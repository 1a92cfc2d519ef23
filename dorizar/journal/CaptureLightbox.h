// The trade gallery's full-size viewer: one capture at a time with its caption, Left and
// Right step through the list, a click or Escape closes it. The current file is decoded on
// the pool; nothing is cached.
#pragma once

#include <QDialog>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <utility>

namespace veltrane {

class CaptureLightbox : public QDialog {
    Q_OBJECT
public:
    // Path and caption.
    using Entry = std::pair<QString, QString>;

    CaptureLightbox(QWidget* parent, const QList<Entry>& entries, int startIndex);

    // True until the current capture has been read.
    bool isLoading() const { return loading_; }

    QList<Entry> entries;
    int current = 0;
    QPixmap image;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void loadCurrent();

    bool loading_ = false;
    int loadGeneration_ = 0;
    // The image as last scaled for the panel, so a repaint does not scale again.
    QPixmap scaled_;
    QSize scaledFor_;
};

} // namespace veltrane
