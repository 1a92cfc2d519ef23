// The chart menu's "Appearance" entries: follow the shell's theme, one of the presets, or
// a theme of the chart's own, with the chart's current choice checked.
#pragma once

#include <QString>

#include <functional>

class QMenu;
class QObject;

namespace veltrane {

class ChartAppearanceMenu {
public:
    // What a trigger asks: an override id (empty to follow the shell), or the editor.
    struct Choices {
        std::function<void(const QString& id)> select;
        std::function<void()> customize;
    };
    // The submenu under `parent`, exactly one entry checked: "Use Global Theme" for an empty
    // override id, the preset of that id, or "Customize This Chart…" for "custom". The
    // triggers live as long as `context`. Null without a parent.
    static QMenu* add(QMenu* parent, const QString& overrideId, QObject* context, const Choices& choices);
};

} // namespace veltrane
