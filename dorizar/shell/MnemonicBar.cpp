/*
 * Turns one typed line into a shell action: interpret tries the verbs first, then the one-word
 * mnemonics, and last reads the line as a symbol with an optional panel word. While the user
 * types, the bar works out an inline ending to draw after the caret and, after a short pause,
 * sends a symbol search whose rows fill a popup. searchQuery ties that search together, since the
 * same reduced text decides what is sent, which answer still fits and which part of the field a
 * picked row replaces. Return submits the line; an accepted one enters the history and clears the
 * field, a refused one stays there and flashes.
 */
#include "shell/MnemonicBar.h"

#include "marketdata/PanelDataFetcher.h"
#include "marketdata/SymbolBus.h"
#include "marketdata/SymbolSearchRequest.h"
#include "marketdata/TimeframeBus.h"
#include "services/BackendAddress.h"
#include "services/Logger.h"
#include "shell/CommandRegistry.h"
#include "shell/MainShellWindow.h"
#include "shell/MnemonicTable.h"
#include "shell/ModalGate.h"
#include "shell/ShellInvoke.h"
#include "ui/PaintedText.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QPointer>
#include <QStatusBar>
#include <QStringListModel>
#include <QTimer>

#include <algorithm>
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
// The text between the two places must stay equal to the separator below, because
// onSuggestionPicked cuts a row there to get the ticker back. The dash is not ASCII, so both
// strings are read with fromUtf8.
constexpr char kMnemonicSuggestionRow[] = "%1  —  %2";
constexpr char kMnemonicSuggestionSeparator[] = "  —  ";
// Also cuts text put in by setText, such as a picked ticker with the rest of the line behind it.
constexpr int kMnemonicMaxLength = 64;
constexpr int kMnemonicMinWidth = 360;
constexpr int kMnemonicMaxWidth = 540;
constexpr int kMnemonicEchoMs = 4000;
constexpr int kMnemonicFlashMs = 600;
constexpr int kMnemonicDebounceMs = 150;
constexpr int kMnemonicSearchTimeoutMs = 8000;
constexpr int kMnemonicSearchLimit = 12;
constexpr qsizetype kMnemonicMinQuery = 2;
const QColor kMnemonicGhostColour(112, 119, 128);

constexpr const char* kMnemonicTimeframes[] = {"1m", "5m", "15m", "30m", "1h", "4h", "1d", "1w"};
constexpr const char* kMnemonicBuiltInDuzas[] = {"Zorevav", "Research", "Orderflow"};
// Verb lines are never sent to the symbol search.
constexpr const char* kMnemonicSearchlessVerbs[] = {"BUY", "SELL", "ALERT", "LAYOUT", "THEME", "TF", "HELP"};
// The inline completion's list; "FP" is too short to be worth completing.
constexpr const char* kMnemonicCompletedWords[] = {"CHART", "DOM", "FOOTPRINT", "TPO", "QUOTE"};

// Pairs the word typed after a symbol with the name of the slot that adds its panel. Words are
// written in capitals because they are compared with upper-cased input.
struct MnemonicFunctionWordSlot {
    const char* word;
    const char* slot;
};

// FP and FOOTPRINT lead to the same slot. A new word here works when typed in full; to be offered
// as an inline ending it must be in kMnemonicCompletedWords too.
constexpr MnemonicFunctionWordSlot kMnemonicFunctionWords[] = {
    {"CHART", "onAddChartCanvasV3Panel"}, {"DOM", "onAddDomV2Panel"},     {"FP", "onAddFootprintV2Panel"},
    {"FOOTPRINT", "onAddFootprintV2Panel"}, {"TPO", "onAddTpoV2Panel"}, {"QUOTE", "onAddSymbolQuotePanel"},
};

// Runs of spaces count as one, so "BUY  100   ES" gives three tokens. Other white space, such as a
// tab, does not split.
QStringList mnemonicTokens(const QString& line)
{
    return line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// An exact comparison: the caller passes the verb already upper-cased.
bool mnemonicVerbIs(const QString& verb, const char* word)
{
    return verb == QLatin1String(word);
}

// Letters and digits, with the marks instruments are spelled with (BTC-PERP, BRK.B,
// EUR/USD): at least one letter or digit, so a lone mark is no symbol.
bool mnemonicSymbolText(const QString& text)
{
    static const QString marks = QStringLiteral("-./_:");
    const bool allowed =
        std::all_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isLetterOrNumber() || marks.contains(ch); });
    // The second test also turns away empty text, for which all_of alone would be true.
    return allowed && std::any_of(text.cbegin(), text.cend(), [](QChar ch) { return ch.isLetterOrNumber(); });
}

} // namespace

// A null shell is accepted; the methods that use it test it first.
MnemonicBar::MnemonicBar(MainShellWindow* shellWindow, QWidget* parent) : QLineEdit(parent), shell(shellWindow)
{
    setPlaceholderText(translate(QString::fromUtf8(kMnemonicPlaceholder)));
    setClearButtonEnabled(true);
    setMaxLength(kMnemonicMaxLength);
    setStyleSheet(QString::fromLatin1(kMnemonicNormalStyle));
    setMinimumWidth(kMnemonicMinWidth);
    setMaximumWidth(kMnemonicMaxWidth);
    // textEdited reports the user's own edits and not setText or clear, so picking a row or
    // recalling a history line starts no new search.
    connect(this, &QLineEdit::textEdited, this, &MnemonicBar::onTextEditedForSearch);
    connect(this, &QLineEdit::returnPressed, this, &MnemonicBar::onReturn);

    // The bar drives the popup itself: the completer is never the line edit's own, so it
    // neither filters the backend's rows nor writes the field.
    suggestionModel = new QStringListModel(this);
    completer = new QCompleter(suggestionModel, this);
    completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    completer->setWidget(this);
    const UiPalette& colours = uiPalette();
    QPalette popupPalette = completer->popup()->palette();
    popupPalette.setColor(QPalette::Base, colours.raisedBackground);
    popupPalette.setColor(QPalette::Window, colours.raisedBackground);
    popupPalette.setColor(QPalette::Text, colours.textSecondary);
    popupPalette.setColor(QPalette::WindowText, colours.textSecondary);
    popupPalette.setColor(QPalette::Highlight, colours.accent);
    popupPalette.setColor(QPalette::HighlightedText, colours.appBackground);
    completer->popup()->setPalette(popupPalette);
    completer->popup()->setAlternatingRowColors(false);
    // The overload picks the signal that carries the row's text, which is what onSuggestionPicked
    // takes apart, and not its index.
    connect(completer, qOverload<const QString&>(&QCompleter::activated), this, &MnemonicBar::onSuggestionPicked);

    debounceTimer = new QTimer(this);
    debounceTimer->setSingleShot(true);
    debounceTimer->setInterval(kMnemonicDebounceMs);
    connect(debounceTimer, &QTimer::timeout, this, &MnemonicBar::sendSearch);

    // Unlike textEdited, textChanged also follows setText and clear, so the inline ending keeps up
    // with recalled, picked and cleared text.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& now) {
        ghostSuffix = completionSuffix(now);
        update();
    });
}

// True means the line was accepted, and onReturn then stores and clears it; false leaves it in the
// field. The branches run in order, and one claims the line only when its verb matches and enough
// words follow, so the symbol reading at the end gets what no earlier branch took.
bool MnemonicBar::interpret(const QString& line)
{
    const QStringList tokens = mnemonicTokens(line);
    if (tokens.isEmpty())
        return false;
    // An order or a desk typed behind an open dialog is refused like a hotkey.
    if (modalDialogOpen()) {
        logFormat(LogLevel::Info, "command line: '{}' refused — a dialog is open", line.toStdString());
        return false;
    }
    const QString verb = tokens.first().toUpper();

    if (mnemonicVerbIs(verb, "HELP") || mnemonicVerbIs(verb, "?")) {
        // The slot is called by name, and the direct connection runs it before this line returns.
        if (shell)
            QMetaObject::invokeMethod(shell, "onShowCommandPalette", Qt::DirectConnection);
        return true;
    }
    if ((mnemonicVerbIs(verb, "BUY") || mnemonicVerbIs(verb, "SELL")) && tokens.size() >= 3) {
        bool ok = false;
        // Whole numbers only: "1.5", "10x" or a value too large for an int clears ok, and the line
        // is refused before any order is made.
        const int quantity = tokens.at(1).toInt(&ok, 10);
        if (!ok || quantity <= 0 || !shell)
            return false;
        const QString symbol = tokens.at(2).toUpper();
        // The symbol goes on into the order, its journal and its requests.
        if (hasControlChar(symbol)) {
            shell->statusBar()->showMessage(translate(QString::fromLatin1(kControlCharInSymbol)), kMnemonicEchoMs);
            return false;
        }
        // The shell's entry checks (lockout, caps, live route) tell the trader why they refuse.
        return shell->placeMarketOrder(verb, quantity, symbol, false);
    }
    if (mnemonicVerbIs(verb, "ALERT") && tokens.size() >= 3) {
        bool ok = false;
        const double price = tokens.at(2).toDouble(&ok);
        if (!ok || !std::isfinite(price) || price <= 0.0 || !shell)
            return false;
        return shell->armPriceAlert(tokens.at(1).toUpper(), price, true);
    }
    if (mnemonicVerbIs(verb, "LAYOUT") && tokens.size() >= 2) {
        // The name may hold several words and is joined again with single spaces: "LAYOUT My
        // Desk" asks for "My Desk".
        const QString name = tokens.mid(1).join(QLatin1Char(' '));
        if (!shell)
            return true;
        // Built-in names are tried first in any letter case and handed on in the table's spelling;
        // another name goes to loadLayout as typed.
        for (const char* builtIn : kMnemonicBuiltInDuzas) {
            if (name.compare(QLatin1String(builtIn), Qt::CaseInsensitive) == 0) {
                shell->applyBuiltInDuza(QLatin1String(builtIn));
                return true;
            }
        }
        shell->loadLayout(name);
        return true;
    }
    if (mnemonicVerbIs(verb, "THEME") && tokens.size() >= 2) {
        const QString choice = tokens.at(1);
        const bool dark = choice.compare(QLatin1String("Dark"), Qt::CaseInsensitive) == 0;
        const bool light = choice.compare(QLatin1String("Light"), Qt::CaseInsensitive) == 0;
        // The theme goes to the main window that holds the bar, found through window() and not
        // through the shell pointer. In any other top-level window the cast gives null and the
        // line is refused.
        auto* main = qobject_cast<MainShellWindow*>(window());
        if ((!dark && !light) || !main)
            return false;
        main->applyTheme(light, true);
        return true;
    }
    if (mnemonicVerbIs(verb, "TF") && tokens.size() >= 2 && shell && shell->timeframeBus) {
        const QString wanted = tokens.at(1).toLower();
        for (const char* timeframe : kMnemonicTimeframes) {
            if (wanted.compare(QLatin1String(timeframe), Qt::CaseInsensitive) == 0) {
                // The bus gets the table's spelling, so "TF 4H" sets "4h".
                shell->timeframeBus->setTimeframe(QLatin1String(timeframe));
                return true;
            }
        }
        return false;
    }
    if (tokens.size() == 1) {
        for (const MnemonicEntry& entry : mnemonicTable()) {
            if (verb != QLatin1String(entry.mnemonic))
                continue;
            // When the registry does not run the command, the loop ends and the word is still
            // tried as a symbol below.
            if (CommandRegistry::instance()->execute(QString::fromLatin1(entry.commandId)))
                return true;
            break;
        }
    }
    return runSymbolLine(tokens);
}

// Sets the symbol before it adds a panel: "ES DOM" puts ES on the bus and then calls the slot for
// DOM. A second word outside the table adds nothing, yet the symbol change stands and the line
// counts as accepted.
bool MnemonicBar::runSymbolLine(const QStringList& tokens)
{
    const QString symbol = tokens.first().toUpper();
    if (!mnemonicSymbolText(symbol))
        return false;
    if (shell && shell->symbolBus)
        shell->symbolBus->setSymbol(symbol);
    if (tokens.size() < 2 || !shell)
        return true;
    const QString word = tokens.at(1).toUpper();
    for (const MnemonicFunctionWordSlot& entry : kMnemonicFunctionWords) {
        if (word == QLatin1String(entry.word)) {
            callAddPanelSlot(shell->addPanelSlotHosts(), entry.slot);
            break;
        }
    }
    return true;
}

// Gives the missing end of a panel word typed after a symbol: "ES CH" gives "ART". A complete word
// gives nothing, since a candidate must be longer than what was typed.
QString MnemonicBar::completionSuffix(const QString& text) const
{
    // A trailing space ends the word. Without this test "ES D " would still split into two tokens
    // and offer "OM" after the space.
    if (text.isEmpty() || text.endsWith(QLatin1Char(' ')))
        return {};
    const QStringList tokens = mnemonicTokens(text);
    if (tokens.size() != 2 || !mnemonicSymbolText(tokens.first()))
        return {};
    const QString partial = tokens.at(1).toUpper();
    QString found;
    int candidates = 0;
    for (const char* word : kMnemonicCompletedWords) {
        const QLatin1String candidate(word);
        if (candidate.size() > partial.size() && candidate.startsWith(partial)) {
            found = candidate.mid(partial.size());
            ++candidates;
        }
    }
    // Two candidates cancel each other, so a new word that shares its beginning with another is
    // offered only once the typed part tells them apart.
    return candidates == 1 ? found : QString();
}

// Reduces the field to the name to look up. Verb lines give an empty query, and a last word that
// begins a panel word is dropped: "ES CH" searches for "ES".
QString MnemonicBar::searchQuery(const QString& text) const
{
    QStringList tokens = mnemonicTokens(text.trimmed());
    if (tokens.isEmpty())
        return {};
    const QString verb = tokens.first().toUpper();
    for (const char* searchless : kMnemonicSearchlessVerbs) {
        if (mnemonicVerbIs(verb, searchless))
            return {};
    }
    // A lone word is kept even if it begins a panel word, because it may be the name itself.
    if (tokens.size() > 1) {
        const QString last = tokens.last().toUpper();
        for (const MnemonicFunctionWordSlot& entry : kMnemonicFunctionWords) {
            if (QLatin1String(entry.word).startsWith(last)) {
                tokens.removeLast();
                break;
            }
        }
    }
    return tokens.join(QLatin1Char(' '));
}

void MnemonicBar::onTextEditedForSearch(const QString& text)
{
    const QString query = searchQuery(text).trimmed();
    // Stopping the timer matters as much as hiding the popup: a search already waiting would
    // otherwise go out for text that is gone.
    if (query.size() < kMnemonicMinQuery) {
        debounceTimer->stop();
        completer->popup()->hide();
        return;
    }
    pendingQuery = query;
    // Starting a running timer restarts it, so keys at 0, 100 and 200 ms lead to one search at
    // about 350 ms.
    debounceTimer->start();
}

void MnemonicBar::sendSearch()
{
    const SymbolSearchQuery query = cleanSymbolSearchQuery(pendingQuery);
    if (query.text.size() < kMnemonicMinQuery)
        return;
    if (query.check == SymbolSearchCheck::ControlCharacter) {
        logMessage(LogLevel::Warn, "MnemonicBar: symbol search with control characters not sent");
        return;
    }
    // Created at the first search and then reused, so onSearchAnswer is connected once and runs
    // once for an answer.
    if (!searchFetcher) {
        searchFetcher = new PanelDataFetcher(this);
        connect(searchFetcher, &PanelDataFetcher::fetched, this, &MnemonicBar::onSearchAnswer);
    }
    searchFetcher->fetch(symbolSearchPath(query, kMnemonicSearchLimit), kMnemonicSearchTimeoutMs);
}

void MnemonicBar::onSearchAnswer(const QByteArray& body)
{
    // The answer is held against the field as it is now, not against pendingQuery, so one that
    // arrives after Return cleared the line no longer matches what was asked.
    const std::optional<SymbolSearchAnswer> answer = readSymbolSearchAnswer(body);
    // An answer to an older text is dropped, so a slow reply never replaces newer rows.
    if (!answer || answer->query.compare(searchQuery(text()).trimmed(), Qt::CaseInsensitive) != 0)
        return;
    QStringList rows;
    for (const SymbolSearchRow& row : answer->rows)
        rows.append(row.name.isEmpty() ? row.ticker
                                       : QString::fromUtf8(kMnemonicSuggestionRow).arg(row.ticker, row.name));
    suggestionModel->setStringList(rows);
    // An invalid rectangle makes the completer place the popup at the widget itself, as wide as
    // the field.
    if (rows.isEmpty())
        completer->popup()->hide();
    else
        completer->complete(QRect());
}

// Replaces the searched name by the row's ticker. With "som ch" typed, the query is "som" and the
// rest " ch", so the row "ABC  —  Some Name" turns the field into "ABC ch". With no rest a space
// follows the ticker, ready for a panel word.
void MnemonicBar::onSuggestionPicked(const QString& row)
{
    // A row without a name has no separator, and section then returns the whole row, which is the
    // ticker.
    const QString ticker = row.section(QString::fromUtf8(kMnemonicSuggestionSeparator), 0, 0).trimmed();
    if (ticker.isEmpty())
        return;
    const QString typed = text().trimmed();
    const QString query = searchQuery(typed);
    // What follows the name being searched (typically a partly typed function word) stays.
    const QString rest = !query.isEmpty() && query.size() < typed.size() ? typed.mid(query.size()) : QString();
    setText(rest.trimmed().isEmpty() ? ticker + QLatin1Char(' ') : ticker + rest);
    setCursorPosition(int(text().size()));
}

void MnemonicBar::onReturn()
{
    const QString line = text().trimmed();
    if (line.isEmpty())
        return;
    if (!interpret(line)) {
        flashRejected();
        return;
    }
    // Only a repeat of the latest line is skipped; the same line further back is stored again.
    if (history.isEmpty() || history.last() != line)
        history.append(line);
    // At most one line is added for each Return, so removing one keeps the limit.
    if (history.size() > kMaxHistory)
        history.removeFirst();
    // -1 means that no history line is being shown, so the next Up starts at the newest.
    historyIndex = -1;
    clear();
    ghostSuffix.clear();
    if (shell)
        shell->statusBar()->showMessage(QString::fromLatin1(kMnemonicEcho).arg(line.toUpper()), kMnemonicEchoMs);
}

void MnemonicBar::flashRejected()
{
    setStyleSheet(QString::fromLatin1(kMnemonicErrorStyle));
    // The bar may be destroyed before the timer fires; the guarded pointer is then null and
    // nothing is touched.
    const QPointer<MnemonicBar> self(this);
    QTimer::singleShot(kMnemonicFlashMs, [self] {
        if (self)
            self->setStyleSheet(QString::fromLatin1(kMnemonicNormalStyle));
    });
}

// False when the popup is hidden or has no current row. The caller then lets the key go on, so
// Return with an open popup but no chosen row still submits the line.
bool MnemonicBar::pickCurrentSuggestion()
{
    QAbstractItemView* popup = completer->popup();
    if (!popup->isVisible())
        return false;
    const QModelIndex current = popup->currentIndex();
    if (!current.isValid())
        return false;
    onSuggestionPicked(current.data(Qt::DisplayRole).toString());
    popup->hide();
    return true;
}

// The index must lie within the history. Up asks for the text to be selected, so that typing
// replaces it; Down leaves it unselected.
void MnemonicBar::showHistoryEntry(int index, bool selected)
{
    historyIndex = index;
    setText(history.at(index));
    if (selected)
        selectAll();
}

bool MnemonicBar::event(QEvent* event)
{
    // Tab would otherwise move the focus before keyPressEvent ever sees it.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        // The inline ending comes before the popup's row. When neither is there, the key falls
        // through to the base class and moves the focus as usual.
        if (!ghostSuffix.isEmpty()) {
            setText(text() + ghostSuffix);
            event->accept();
            return true;
        }
        if (pickCurrentSuggestion()) {
            event->accept();
            return true;
        }
    }
    return QLineEdit::event(event);
}

void MnemonicBar::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    QAbstractItemView* popup = completer->popup();
    // An open popup has first claim on the keys: the arrows move through its rows instead of the
    // history, and Escape closes it without touching the text.
    if (popup->isVisible()) {
        switch (key) {
        case Qt::Key_Tab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
            if (pickCurrentSuggestion()) {
                event->accept();
                return;
            }
            break;
        case Qt::Key_Escape:
            popup->hide();
            event->accept();
            return;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            QCoreApplication::sendEvent(popup, event);
            return;
        default:
            break;
        }
    }
    switch (key) {
    case Qt::Key_Right:
        // Away from the end of the text, Right keeps its normal meaning and moves the caret.
        if (!ghostSuffix.isEmpty() && cursorPosition() == text().size()) {
            setText(text() + ghostSuffix);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Up:
        if (!history.isEmpty()) {
            // With three stored lines, repeated Up shows index 2, 1, 0 and then stays at 0.
            showHistoryEntry(historyIndex < 0 ? int(history.size()) - 1 : std::max(0, historyIndex - 1), true);
            event->accept();
            return;
        }
        break;
    case Qt::Key_Down:
        if (historyIndex >= 0) {
            // Down past the newest line leaves the history with an empty field.
            if (historyIndex >= history.size() - 1) {
                historyIndex = -1;
                clear();
            } else {
                showHistoryEntry(historyIndex + 1, false);
            }
        }
        // Down is consumed even when no history line is shown, so it does not travel on to the
        // parent widget.
        event->accept();
        return;
    default:
        break;
    }
    QLineEdit::keyPressEvent(event);
}

void MnemonicBar::paintEvent(QPaintEvent* event)
{
    // The base class paints first; its background would otherwise cover the inline ending.
    QLineEdit::paintEvent(event);
    if (ghostSuffix.isEmpty() || !hasFocus())
        return;
    const QRect caret = cursorRect();
    const int left = caret.right() + 1;
    const QRect area(left, caret.top(), width() - 2 - left, caret.height());
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(kMnemonicGhostColour);
    drawText(painter, area, Qt::AlignLeft | Qt::AlignVCenter, ghostSuffix);
}

} // namespace veltrane
