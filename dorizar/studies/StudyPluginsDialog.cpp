#include "studies/StudyPluginsDialog.h"

#include "studies/StudyRegistry.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace veltrane {

namespace {
constexpr char kPluginsDialogTitle[] = "Study Plug-ins";
constexpr char kLoadedPluginLine[] = "%1 — loaded";
constexpr char kBlockedPluginLine[] = "%1 — blocked, not trusted";
constexpr char kNoPluginsText[] = "No study plug-ins found.";
} // namespace

StudyPluginsDialog::StudyPluginsDialog(studies::StudyRegistry& registry,
                                       const QList<studies::LoadedPlugin>& quarantined, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("studyPluginsDialog"));
    setModal(true);
    setWindowTitle(QString::fromLatin1(kPluginsDialogTitle));
    auto* layout = new QVBoxLayout(this);
    list_ = new QListWidget(this);
    for (const studies::StudyRegistry::Entry& entry : registry.entries()) {
        if (entry.plugin)
            list_->addItem(QString::fromUtf8(kLoadedPluginLine).arg(QString::fromStdString(entry.title)));
    }
    for (const studies::LoadedPlugin& plugin : quarantined)
        list_->addItem(QString::fromUtf8(kBlockedPluginLine).arg(QFileInfo(plugin.path).fileName()));
    if (list_->count() == 0)
        layout->addWidget(new QLabel(QString::fromLatin1(kNoPluginsText), this));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

} // namespace veltrane
