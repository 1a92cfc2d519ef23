#pragma once

#include <QObject>

#include <functional>

class QEvent;
class QWidget;

namespace ads {
class CDockWidget;
} // namespace ads

namespace veltrane {

// A dock's panel built the first time the dock is shown rather than when it is made: a
// restored workspace opens many panels behind other tabs, and building each of them, and
// then moving and restyling all they hold with every step of the layout, is most of what a
// large restore costs. Until then the dock holds an empty body; its title, tab, place, link
// group and menus are the dock's own and are there from the start. The panel is built the
// way its opener would have built it, when it is built, so it reads its saved state and
// connects its live inputs then.
class DeferredDockPanel final : public QObject {
    Q_OBJECT
public:
    using Factory = std::function<QWidget*(ads::CDockWidget* dock)>;

    // Gives `dock` an empty body and keeps `factory` for its first show; the object lives as
    // a child of the dock until the panel is built.
    static void defer(ads::CDockWidget& dock, Factory factory);
    // Whether the dock's panel still waits for its first show.
    static bool waits(const ads::CDockWidget& dock);
    // Builds a waiting panel now; the dock's body afterwards (the panel, or the empty body
    // when the factory made nothing).
    static QWidget* buildNow(ads::CDockWidget& dock);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DeferredDockPanel(ads::CDockWidget& dock, Factory factory);
    void build();

    ads::CDockWidget& dock_;
    Factory factory_;
};

} // namespace veltrane
