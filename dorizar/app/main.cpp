#include <DockManager.h>

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("Veltrane Dorizar"));
    window.resize(1280, 800);
    // The docked workspace, empty until panels are added; a main-window parent
    // makes the manager its central widget.
    new ads::CDockManager(&window);
    window.show();
    return QApplication::exec();
}
