#include "studies/StudyPluginsDialog.h"

#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"

#include <QDialogButtonBox>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {
constexpr char kPluginsDialogTitle[] = "Study Plug-ins";
constexpr char kLoadedPluginLine[] = "%1 — loaded";
constexpr char kBlockedPluginLine[] = "%1 — blocked, not trusted";
constexpr char kNoPluginsText[] = "No study plug-ins found.";
constexpr char kTrustAndLoadText[] = "Trust && Load";
constexpr char kLoadFailedLine[] = "%1 — not loaded: %2";
// The blocked library's path rides on its row; loaded rows carry none.
constexpr int kBlockedPathRole = Qt::UserRole + 1;
} // namespace

StudyPluginsDialog::StudyPluginsDialog(studies::StudyRegistry& registry,
                                       const QList<studies::LoadedPlugin>& quarantined, QWidget* parent)
    : QDialog(parent), registry_(registry)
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
    for (const studies::LoadedPlugin& plugin : quarantined) {
        auto* item = new QListWidgetItem(QString::fromUtf8(kBlockedPluginLine).arg(QFileInfo(plugin.path).fileName()));
        item->setData(kBlockedPathRole, plugin.path);
        list_->addItem(item);
    }
    if (list_->count() == 0)
        layout->addWidget(new QLabel(QString::fromLatin1(kNoPluginsText), this));
    layout->addWidget(list_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    trustButton_ = buttons->addButton(QString::fromLatin1(kTrustAndLoadText), QDialogButtonBox::ActionRole);
    trustButton_->setEnabled(false);
    connect(list_, &QListWidget::currentRowChanged, this, [this](int row) {
        const QListWidgetItem* item = list_->item(row);
        trustButton_->setEnabled(item && !item->data(kBlockedPathRole).toString().isEmpty());
    });
    connect(trustButton_, &QPushButton::clicked, this, &StudyPluginsDialog::onTrustAndLoadClicked);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

bool StudyPluginsDialog::trustAndLoad(int row)
{
    QListWidgetItem* item = list_->item(row);
    const QString path = item ? item->data(kBlockedPathRole).toString() : QString();
    if (path.isEmpty())
        return false;
    studies::pluginTrustStore().trust(path);
    // Only this library: the folder's others are loaded already. The loader checks the
    // bytes it loads against the store, so a file swapped after the trust is still refused.
    const studies::LoadedPlugin result = studies::loadTrustedStudyDll(registry_, path);
    const QString name = QFileInfo(path).fileName();
    if (!result.registered) {
        item->setText(QString::fromUtf8(kLoadFailedLine).arg(name, result.error));
        return false;
    }
    item->setText(QString::fromUtf8(kLoadedPluginLine).arg(result.displayName.isEmpty() ? name : result.displayName));
    item->setData(kBlockedPathRole, QVariant());
    trustButton_->setEnabled(false);
    loadedPaths_.append(path);
    emit pluginsChanged();
    return true;
}

void StudyPluginsDialog::onTrustAndLoadClicked()
{
    trustAndLoad(list_->currentRow());
}

} // namespace veltrane
