// A replay film as the shell reaches it: a window its ladders and chart can sit in.
// Until replay is built it holds nothing of its own.
#pragma once

#include <QWidget>

namespace veltrane {

class GameFilmWindow : public QWidget {
public:
    explicit GameFilmWindow(QWidget* parent = nullptr) : QWidget(parent) {}
};

} // namespace veltrane
