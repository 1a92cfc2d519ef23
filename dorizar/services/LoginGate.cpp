#include "services/LoginGate.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kSignInCaption[] = "Sign in with your browser";
constexpr char kWaitingCaption[] = "Waiting for your browser…";

} // namespace

LoginGate::LoginGate(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Sign in to continue"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Sign in to continue"), this));

    signInButton_ = new QPushButton(QString::fromUtf8(kSignInCaption), this);
    layout->addWidget(signInButton_);
    connect(signInButton_, &QPushButton::clicked, this, &LoginGate::signInRequested);

    auto* codeRow = new QHBoxLayout;
    codeField_ = new QLineEdit(this);
    auto* useCode = new QPushButton(QStringLiteral("Use code"), this);
    codeRow->addWidget(codeField_, 1);
    codeRow->addWidget(useCode);
    layout->addLayout(codeRow);
    connect(useCode, &QPushButton::clicked, this, &LoginGate::submitCode);
    connect(codeField_, &QLineEdit::returnPressed, this, &LoginGate::submitCode);

    messageLabel_ = new QLabel(this);
    messageLabel_->setWordWrap(true);
    layout->addWidget(messageLabel_);

    auto* quit = new QPushButton(QStringLiteral("Quit"), this);
    layout->addWidget(quit);
    connect(quit, &QPushButton::clicked, this, &LoginGate::quitRequested);
}

void LoginGate::setWaiting(bool waiting)
{
    waiting_ = waiting;
    signInButton_->setEnabled(!waiting);
    signInButton_->setText(QString::fromUtf8(waiting ? kWaitingCaption : kSignInCaption));
}

void LoginGate::submitCode()
{
    const QString code = codeField_->text().trimmed();
    if (!code.isEmpty())
        emit manualCodeSubmitted(code);
}

} // namespace veltrane
