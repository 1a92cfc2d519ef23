#include "settings/SettingsDialog.h"

#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr const char* kTabNames[] = {"General", "Appearance", "Risk", "Audio", "Squawk callouts", "Voice", "Hotkeys"};
constexpr char kAppearanceTab[] = "Appearance";

} // namespace

SettingsDialog::SettingsDialog(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(tr("Preferences"));
    auto* layout = new QVBoxLayout(this);
    tabs_ = new QTabWidget(this);
    for (const char* name : kTabNames) {
        auto* page = new QWidget(tabs_);
        if (qstrcmp(name, kAppearanceTab) == 0) {
            auto* form = new QFormLayout(page);
            theme_ = new QComboBox(page);
            theme_->addItems({QStringLiteral("Dark"), QStringLiteral("Light")});
            theme_->setCurrentIndex(isLightTheme() ? 1 : 0);
            form->addRow(tr("Theme"), theme_);
        }
        tabs_->addTab(page, QString::fromLatin1(name));
    }
    layout->addWidget(tabs_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Apply | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &SettingsDialog::applyAndAccept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(buttons->button(QDialogButtonBox::Apply), &QPushButton::clicked, this,
            &SettingsDialog::preferencesApplied);
    layout->addWidget(buttons);
}

QString SettingsDialog::themeName() const
{
    return theme_->currentText();
}

void SettingsDialog::setThemeName(const QString& name)
{
    const int index = theme_->findText(name, Qt::MatchFixedString);
    if (index >= 0)
        theme_->setCurrentIndex(index);
}

void SettingsDialog::applyAndAccept()
{
    emit preferencesApplied();
    accept();
}

} // namespace veltrane
