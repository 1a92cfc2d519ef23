#pragma once

// The status strip's room. When the strip is narrower than its readings, the readings that
// matter least give way whole, in a fixed order, and come back as soon as room returns: a
// reading is shown whole or not at all, never cut short. GUI thread only.

#include <QObject>
#include <QPointer>

#include <vector>

class QStatusBar;
class QWidget;

namespace veltrane {

class StatusStripRoom : public QObject {
    Q_OBJECT
public:
    // `givesWay` from the first reading to give way to the last; the others never do.
    StatusStripRoom(QStatusBar* bar, std::vector<QWidget*> givesWay);

    // Whether the trader wants the reading shown (a menu's switch): an unwanted one stays
    // hidden, a wanted one shows whenever there is room for it.
    void setWanted(QWidget* reading, bool wanted);
    // Lets readings give way or come back so that those shown fit the strip's width.
    void fit();
    bool gaveWay(const QWidget* reading) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Reading {
        QPointer<QWidget> widget;
        bool wanted = true;
        bool gaveWay = false;
        // The width the strip's readings needed more while it was shown.
        int width = 0;
    };

    int neededWidth() const;

    QStatusBar* bar_;
    std::vector<Reading> readings_;
    bool fitting_ = false;
};

} // namespace veltrane
