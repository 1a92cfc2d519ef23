#include "ui/Prompt.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <utility>

namespace veltrane::prompt {

namespace {
constexpr int kMinimumWidth = 340;

ConfirmHook& confirmHook()
{
    static ConfirmHook hook;
    return hook;
}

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
// Caption, the input widget and OK/Cancel in `dialog`; true when accepted.
bool runInputDialog(QDialog& dialog, const QString& title, const QString& label, QWidget* input)
{
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(&dialog);
    auto* caption = new QLabel(label, &dialog);
    caption->setWordWrap(true);
    layout->addWidget(caption);
    layout->addWidget(input);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    input->setFocus();
    return dialog.exec() == QDialog::Accepted;
}
} // namespace

QString getText(QWidget* parent, const QString& title, const QString& label, QLineEdit::EchoMode echo,
                const QString& text, bool* ok, Qt::WindowFlags flags)
{
    QDialog dialog(parent, flags);
    auto* edit = new QLineEdit(text, &dialog);
    edit->setEchoMode(echo);
    edit->selectAll();
    const bool accepted = runInputDialog(dialog, title, label, edit);
    if (ok)
        *ok = accepted;
    return accepted ? edit->text() : QString();
}

int getInt(QWidget* parent, const QString& title, const QString& label, int value, int minimum, int maximum, int step,
           bool* ok, Qt::WindowFlags flags)
{
    QDialog dialog(parent, flags);
    auto* box = new QSpinBox(&dialog);
    box->setRange(minimum, maximum);
    box->setSingleStep(step);
    box->setValue(value);
    box->selectAll();
    const bool accepted = runInputDialog(dialog, title, label, box);
    if (ok)
        *ok = accepted;
    return accepted ? box->value() : value;
}

void info(QWidget* parent, const QString& title, const QString& text)
{
    runMessage(parent, title, text, QDialogButtonBox::Ok);
}

bool confirm(QWidget* parent, const QString& title, const QString& text, const QString& okText,
             const QString& cancelText, Qt::WindowFlags flags)
{
    if (confirmHook())
        return confirmHook()(title, text);
    QDialog dialog(parent, flags);
    dialog.setWindowTitle(title);
    dialog.setMinimumWidth(kMinimumWidth);
    auto* layout = new QVBoxLayout(&dialog);
    layout->setContentsMargins(16, 14, 16, 12);
    layout->setSpacing(8);
    auto* label = new QLabel(text, &dialog);
    label->setWordWrap(true);
    layout->addWidget(label);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QPushButton* ok = box->button(QDialogButtonBox::Ok);
    QPushButton* cancel = box->button(QDialogButtonBox::Cancel);
    if (!okText.isEmpty())
        ok->setText(okText);
    if (!cancelText.isEmpty())
        cancel->setText(cancelText);
    // A stray Enter must not send what the dialog warns about.
    ok->setDefault(false);
    ok->setAutoDefault(false);
    cancel->setDefault(true);
    cancel->setFocus();
    QObject::connect(box, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(box, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(box);
    return dialog.exec() == QDialog::Accepted;
}

void setConfirmHookForTests(ConfirmHook hook)
{
    confirmHook() = std::move(hook);
}

} // namespace veltrane::prompt
