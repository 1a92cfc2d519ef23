#pragma once

// The plug-in manager: the study plug-ins the registry holds and those the trust check
// kept out, each blocked one with trust-and-load.

#include "studies/LoadedPlugin.h"

#include <QDialog>
#include <QList>

class QListWidget;
class QPushButton;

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
    // Trusts the blocked library of that list row and loads its folder again; true when it
    // is in the registry now. Rows of loaded plug-ins are refused.
    bool trustAndLoad(int row);
    // The blocked libraries this dialog loaded, for the caller's own list.
    const QStringList& loadedPaths() const { return loadedPaths_; }

signals:
    // The set of loaded plug-ins changed.
    void pluginsChanged();

private:
    void onTrustAndLoadClicked();

    studies::StudyRegistry& registry_;
    QListWidget* list_ = nullptr;
    QPushButton* trustButton_ = nullptr;
    QStringList loadedPaths_;
};

} // namespace veltrane
