#pragma once

// The "Sign in to continue" dialog shown while the user is signed out: a browser
// sign-in button, a field for a pasted sign-in code and a way out of the program.
// It only collects intents and shows state; its owner signs in.

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

namespace veltrane {

// Translation belongs to the interface kit, above the services; the owner passes its
// `translate` in. Without one the texts are shown in English.
using GateTranslator = QString (*)(const QString&);

class LoginGate : public QDialog {
    Q_OBJECT
public:
    explicit LoginGate(QWidget* parent = nullptr, GateTranslator translator = nullptr);

    // True disables the sign-in button while the browser round trip runs.
    void setWaiting(bool waiting);
    bool isWaiting() const { return waiting_; }
    // Back to idle, with `message` in the status line.
    void showError(const QString& message);
    // True while a sign-in is being stored, which may wait on the keychain: every button
    // that signs in, and the code field, stay disabled until it ends.
    void setBusy(bool busy);
    bool isBusy() const { return busy_; }

    QLabel* statusLabel() const { return statusLabel_; }
    QPushButton* signInButton() const { return signInButton_; }
    QPushButton* quitButton() const { return quitButton_; }
    QPushButton* codeToggleButton() const { return codeToggleButton_; }
    QWidget* codePanel() const { return codePanel_; }
    QLineEdit* codeEdit() const { return codeEdit_; }
    QPushButton* useCodeButton() const { return useCodeButton_; }

signals:
    void signInRequested();
    void quitRequested();
    void manualCodeSubmitted(const QString& code);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    QWidget* buildCodePanel();
    void toggleCodePanel();
    void submitCode();
    QString tr_(const char* text) const;

    QLabel* statusLabel_ = nullptr;
    QPushButton* signInButton_ = nullptr;
    QPushButton* quitButton_ = nullptr;
    QPushButton* codeToggleButton_ = nullptr;
    QWidget* codePanel_ = nullptr;
    QLineEdit* codeEdit_ = nullptr;
    QPushButton* useCodeButton_ = nullptr;
    GateTranslator translator_ = nullptr;
    bool waiting_ = false;
    bool busy_ = false;
};

} // namespace veltrane
