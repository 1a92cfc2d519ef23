#include "ui/Prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace veltrane::prompt {

namespace {
constexpr int kMinimumWidth = 340;

bool runMessage(QWidget* parent, const QString& title, const QString& text, QDialogButtonBox::StandardButtons buttons)
{
    QDialog dialog(parent);
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* box = new QDialogButtonBox(buttons, &dialog);
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                const QString& text, bool* ok, Qt::WindowFlags flags)
{
    QDialog dialog(parent, flags);
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(label, &dialog);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    auto* edit = new QLineEdit(text, &dialog);
    edit->setEchoMode(echo);
    edit->selectAll();
    layout->addWidget(edit);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (ok)
        *ok = accepted;
    return accepted ? edit->text() : QString();
}

void info(QWidget* parent, const QString& title, const QString& text)
{
    runMessage(parent, title, text, QDialogButtonBox::Ok);
}

bool confirm(QWidget* parent, const QString& title, const QString& text)
{
    return runMessage(parent, title, text, QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
}

} // namespace veltrane::prompt
