// One notification of the toast stack: a coloured key square, the title and the message,
// as tall as its message needs at the stack's width, so a refusal is read whole.
// It leaves after its level's lifetime or when clicked: hidden, not deleted, so whoever
// shows toasts can fill it with the next one instead of building another. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QTimer;

namespace veltrane {

class ToastWidget : public QWidget {
    Q_OBJECT
public:
    // Level 0 information, 1 fill, 2 warning, 3 error; any other level looks like information.
    // The lifetime is the level's, times the scale (tests shorten it).
    ToastWidget(int level, const QString& title, const QString& message, QWidget* parent = nullptr,
                double lifetimeScale = 1.0);

    // The next toast in this widget: its level, texts and a lifetime counted from now.
    void refill(int level, const QString& title, const QString& message, double lifetimeScale = 1.0);

    // Lays one label's text out ahead of showing (0 key, 1 title, 2 message), so a widget
    // made in advance shows without loading fonts; false past the last label.
    bool layOutLabelAhead(int index);

    int level() const { return level_; }
    int lifetimeMs() const;

    static QString keyColour(int level);
    static QString keyGlyph(int level);
    static int levelLifetimeMs(int level);
    // Levels that look alike share a style sheet, so one's widget takes the other's text cheaply.
    static bool sameLook(int level, int otherLevel);

signals:
    // Hidden and on its way out; the stack closes up behind it.
    void dismissed();

public slots:
    void onExpired();
    // Hides it and stops its lifetime; dismissed() once per toast shown.
    void dismiss();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void startLifetime(double lifetimeScale);
    void fitHeightToText();

    int level_ = 0;
    QLabel* key_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    QTimer* lifetime_ = nullptr;
    bool dismissed_ = false;
};

} // namespace veltrane
