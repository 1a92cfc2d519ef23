#pragma once

// The plug-in manager: the study plug-ins the registry holds and those the trust check
// kept out. Trusting and loading a blocked one comes later; `pluginsChanged` is where the
// menus hear of a changed set.

#include "studies/LoadedPlugin.h"

#include <QDialog>
#include <QList>

class QListWidget;

namespace veltrane::studies {
class StudyRegistry;
}

namespace veltrane {

class StudyPluginsDialog : public QDialog {
    Q_OBJECT
public:
    StudyPluginsDialog(studies::StudyRegistry& registry, const QList<studies::LoadedPlugin>& quarantined,
                       QWidget* parent = nullptr);

    QListWidget* pluginList() const { return list_; }

signals:
    // The set of loaded plug-ins changed.
    void pluginsChanged();

private:
    QListWidget* list_ = nullptr;
};

} // namespace veltrane
