// The terminal-style command line at the start of the top toolbar: a symbol with a
// function word, a trading or alert verb, a timeframe, or a mnemonic code, run on Return.
#pragma once

#include <QLineEdit>
#include <QStringList>

namespace veltrane {

class MainShellWindow;

class MnemonicBar : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxHistory = 50;

    MnemonicBar(MainShellWindow* shell, QWidget* parent);

    // True when the trimmed line was understood and run.
    bool interpret(const QString& line);

    const QStringList& acceptedHistory() const { return history_; }

public slots:
    void onReturn();

private:
    bool runSymbolLine(const QStringList& tokens);

    MainShellWindow* shell_ = nullptr;
    QStringList history_;
};

} // namespace veltrane
