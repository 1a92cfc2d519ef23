#pragma once

// The per-connection pills of the status bar: a coloured dot and the connection's name.
// GUI thread only.

#include <QHash>
#include <QString>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;

namespace veltrane {

// 1 up, 2 connecting, 3 down, from a connection's free-text status.
int connectionTone(const QString& state);

class ConnectionStatusBar : public QWidget {
public:
    explicit ConnectionStatusBar(QWidget* parent = nullptr);

    // Adds the pill on first use and shows the state on it.
    void setStatus(const QString& key, const QString& label, const QString& state);

    // The tone of a connection's pill; 0 when it has none.
    int tone(const QString& key) const;

private:
    struct Pill {
        QFrame* dot = nullptr;
        QLabel* label = nullptr;
        int tone = 0;
    };

    Pill& pillFor(const QString& key, const QString& label);

    QHBoxLayout* row_ = nullptr;
    QHash<QString, Pill> pills_;
};

} // namespace veltrane
