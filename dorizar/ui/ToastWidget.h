// One notification of the toast stack: a coloured key square, the title and the message.
// It leaves after its level's lifetime or when clicked. GUI thread only.
#pragma once

#include <QString>
#include <QWidget>

class QTimer;

namespace veltrane {

class ToastWidget : public QWidget {
    Q_OBJECT
public:
    // Level 0 information, 1 fill, 2 warning, 3 error; any other level looks like information.
    // The lifetime is the level's, times the scale (tests shorten it).
    ToastWidget(int level, const QString& title, const QString& message, QWidget* parent = nullptr,
                double lifetimeScale = 1.0);

    int level() const { return level_; }
    int lifetimeMs() const;

    static QString keyColour(int level);
    static QString keyGlyph(int level);
    static int levelLifetimeMs(int level);

signals:
    // Hidden and on its way out; the stack closes up behind it.
    void dismissed();

public slots:
    void onExpired();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void dismiss();

    int level_ = 0;
    QTimer* lifetime_ = nullptr;
    bool dismissed_ = false;
};

} // namespace veltrane
