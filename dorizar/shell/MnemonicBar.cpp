#include "shell/MnemonicBar.h"

#include "marketdata/SymbolBus.h"
#include "marketdata/TimeframeBus.h"
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "shell/MnemonicTable.h"
#include "ui/Translate.h"

#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include <cmath>

namespace veltrane {

namespace {

constexpr char kMnemonicPlaceholder[] = "ES <CHART>   /   BUY 100 ES <GO>   /   ALERT ES 5850 <GO>";
constexpr char kMnemonicNormalStyle[] =
    "QLineEdit { background: #14141a; color: #ff6b35; border: 1px solid #2a2a32; border-left: 2px solid #ff6b35; "
    "padding: 3px 8px; font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size: 10pt; "
    "letter-spacing: 0.04em; selection-background-color: #ff6b35; selection-color: #0a0c10; }"
    "QLineEdit:focus { border: 1px solid #ff6b35; border-left: 2px solid #ff6b35; }";
constexpr char kMnemonicErrorStyle[] =
    "QLineEdit { background: #2a1414; color: #ff8a8a; border: 1px solid #ff5a5a; padding: 3px 8px; "
    "font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size: 10pt; }";
constexpr char kMnemonicEcho[] = "> %1";
constexpr int kMnemonicMaxLength = 64;
constexpr int kMnemonicMinWidth = 360;
constexpr int kMnemonicMaxWidth = 540;
constexpr int kMnemonicEchoMs = 4000;
constexpr int kMnemonicFlashMs = 600;

constexpr const char* kMnemonicTimeframes[] = {"1m", "5m", "15m", "30m", "1h", "4h", "1d", "1w"};

struct FunctionWordSlot {
    const char* word;
    const char* slot;
};

constexpr FunctionWordSlot kMnemonicFunctionWords[] = {
    {"CHART", "onAddChartCanvasV3Panel"}, {"DOM", "onAddDomV2Panel"},     {"FP", "onAddFootprintV2Panel"},
    {"FOOTPRINT", "onAddFootprintV2Panel"}, {"TPO", "onAddTpoV2Panel"}, {"QUOTE", "onAddSymbolQuotePanel"},
};

bool mnemonicVerbIs(const QString& verb, const char* word)
{
    return verb == QLatin1String(word);
}

bool mnemonicAllLettersOrDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const QChar ch : text)
        if (!ch.isLetterOrNumber())
            return false;
    return true;
}

} // namespace

MnemonicBar::MnemonicBar(MainShellWindow* shell, QWidget* parent) : QLineEdit(parent), shell_(shell)
{
    setPlaceholderText(translate(QString::fromLatin1(kMnemonicPlaceholder)));
    setClearButtonEnabled(true);
    setMaxLength(kMnemonicMaxLength);
    setStyleSheet(QString::fromLatin1(kMnemonicNormalStyle));
    setMinimumWidth(kMnemonicMinWidth);
    setMaximumWidth(kMnemonicMaxWidth);
    connect(this, &QLineEdit::returnPressed, this, &MnemonicBar::onReturn);
}

bool MnemonicBar::interpret(const QString& line)
{
    const QStringList tokens = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (tokens.isEmpty())
        return false;
    const QString verb = tokens.first().toUpper();

    if (mnemonicVerbIs(verb, "HELP") || mnemonicVerbIs(verb, "?")) {
        if (shell_)
            QMetaObject::invokeMethod(shell_, "onShowCommandPalette", Qt::DirectConnection);
        return true;
    }
    if ((mnemonicVerbIs(verb, "BUY") || mnemonicVerbIs(verb, "SELL")) && tokens.size() >= 3) {
        bool ok = false;
        const int quantity = tokens.at(1).toInt(&ok, 10);
        if (!ok || quantity <= 0 || !shell_)
            return false;
        return shell_->placeMarketOrder(verb, quantity, tokens.at(2).toUpper(), false);
    }
    if (mnemonicVerbIs(verb, "ALERT") && tokens.size() >= 3) {
        bool ok = false;
        const double price = tokens.at(2).toDouble(&ok);
        if (!ok || !(price > 0.0) || !std::isfinite(price) || !shell_)
            return false;
        shell_->armPriceAlert(tokens.at(1).toUpper(), price, true);
        return true;
    }
    if (mnemonicVerbIs(verb, "THEME") && tokens.size() >= 2) {
        const QString choice = tokens.at(1);
        const bool dark = choice.compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0;
        const bool light = choice.compare(QLatin1String("Light"), Qt::CaseInsensitive) == 0;
        auto* main = qobject_cast<MainShellWindow*>(window());
        if ((!dark && !light) || !main)
            return false;
        main->applyTheme(light, true);
        return true;
    }
    if (mnemonicVerbIs(verb, "TF") && tokens.size() >= 2 && shell_ && shell_->timeframeBus) {
        const QString wanted = tokens.at(1).toLower();
        for (const char* timeframe : kMnemonicTimeframes) {
            if (wanted.compare(QLatin1String(timeframe), Qt::CaseInsensitive) == 0) {
                shell_->timeframeBus->setTimeframe(QLatin1String(timeframe));
                return true;
            }
        }
        return false;
    }
    if (tokens.size() == 1) {
        for (const MnemonicEntry& entry : mnemonicTable()) {
            if (verb != QLatin1String(entry.mnemonic))
                continue;
            if (CommandRegistry::instance()->execute(QString::fromLatin1(entry.commandId)))
                return true;
            break;
        }
    }
    return runSymbolLine(tokens);
}

bool MnemonicBar::runSymbolLine(const QStringList& tokens)
{
    const QString symbol = tokens.first().toUpper();
    if (!mnemonicAllLettersOrDigits(symbol))
        return false;
    if (shell_ && shell_->symbolBus)
        shell_->symbolBus->setSymbol(symbol);
    if (tokens.size() < 2 || !shell_)
        return true;
    const QString word = tokens.at(1).toUpper();
    for (const FunctionWordSlot& entry : kMnemonicFunctionWords) {
        if (word == QLatin1String(entry.word)) {
            QMetaObject::invokeMethod(shell_, entry.slot, Qt::DirectConnection);
            break;
        }
    }
    return true;
}

void MnemonicBar::onReturn()
{
    const QString line = text().trimmed();
    if (line.isEmpty())
        return;
    if (!interpret(line)) {
        setStyleSheet(QString::fromLatin1(kMnemonicErrorStyle));
        const QPointer<MnemonicBar> self(this);
        QTimer::singleShot(kMnemonicFlashMs, [self] {
            if (self)
                self->setStyleSheet(QString::fromLatin1(kMnemonicNormalStyle));
        });
        return;
    }
    if (history_.isEmpty() || history_.last() != line)
        history_.append(line);
    if (history_.size() > kMaxHistory)
        history_.removeFirst();
    clear();
    if (shell_)
        shell_->statusBar()->showMessage(QString::fromLatin1(kMnemonicEcho).arg(line.toUpper()), kMnemonicEchoMs);
}

} // namespace veltrane
