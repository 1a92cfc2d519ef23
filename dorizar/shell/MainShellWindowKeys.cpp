// The keyboard route and the window's other application-wide reactions: one event filter
// on the application object takes every registered command key before the focused widget
// sees it, except where a text field, a modal dialog or a missing ladder must keep it.

#include "shell/MainShellWindow.h"
#include "shell/QuitClosesTheWindowFirst.h"

#include "audio/SoundEngine.h"
#include "dom/DomV2Window.h"
#include "services/SettingsBehind.h"
#include "shell/CommandRegistry.h"
#include "shell/ShellVoiceState.h"
#include "shell/ShellFeedHelpers.h"
#include "shell/ShellMenuHelpers.h"
#include "ui/KeyText.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"
#include "voice/SquawkEngine.h"
#include "voice/VoiceEngine.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QSet>
#include <QSettings>
#include <QShortcut>
#include <QStatusBar>
#include <QTabBar>
#include <QTimer>

namespace veltrane {

namespace {

constexpr int kKeyMessageMs = 1500;
constexpr auto kKeyMessage = "⌨  %1  →  %2";
constexpr auto kTradeDomPrefix = "trade.dom.";
constexpr auto kTalkKeySetting = "voice/push_to_talk_key";
constexpr auto kTalkKeyDefault = "Shift+9";
constexpr auto kFilmNoteKeySetting = "gamefilm/note_push_to_talk_key";
// No command holds this key, so the always-running recorder cannot swallow a command.
constexpr auto kFilmNoteKeyDefault = "F9";
constexpr auto kVoiceEnabledSetting = "voice/enabled";
constexpr auto kVoiceEngineSetting = "voice/engine";
constexpr auto kLocalVoiceEngine = "local";
// A press looks at most this many ancestors of the clicked object for its sound.
constexpr int kClickAncestors = 3;

constexpr Qt::KeyboardModifiers kComparedModifiers =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

bool focusInherits(const QWidget* focus, std::initializer_list<const char*> classNames)
{
    if (!focus)
        return false;
    for (const char* name : classNames) {
        if (focus->inherits(name))
            return true;
    }
    return false;
}

bool hasTextFocus(const QWidget* focus)
{
    return focusInherits(focus, {"QLineEdit", "QTextEdit", "QPlainTextEdit"});
}

// Fields that keep every key, commands or not.
bool focusKeepsKeys(const QWidget* focus)
{
    return focusInherits(focus, {"QLineEdit", "QTextEdit", "QPlainTextEdit", "QAbstractSpinBox", "QComboBox"});
}

bool isBareModifier(int key)
{
    switch (key) {
    case 0:
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Meta:
    case Qt::Key_Alt:
    case Qt::Key_AltGr:
        return true;
    default:
        return false;
    }
}

// X11 and most platforms report Shift+9 as "(": a stored "Shift+9" names the key cap,
// so the shifted symbols of the digit row count as their digits (US layout).
int keyCapOf(const QKeyEvent* key)
{
    switch (key->key()) {
    case Qt::Key_Exclam: return Qt::Key_1;
    case Qt::Key_At: return Qt::Key_2;
    case Qt::Key_NumberSign: return Qt::Key_3;
    case Qt::Key_Dollar: return Qt::Key_4;
    case Qt::Key_Percent: return Qt::Key_5;
    case Qt::Key_AsciiCircum: return Qt::Key_6;
    case Qt::Key_Ampersand: return Qt::Key_7;
    case Qt::Key_Asterisk: return Qt::Key_8;
    case Qt::Key_ParenLeft: return Qt::Key_9;
    case Qt::Key_ParenRight: return Qt::Key_0;
    default: return key->key();
    }
}

bool isStoredKey(const QKeyEvent* key, int storedKey)
{
    return key->key() == storedKey || keyCapOf(key) == storedKey;
}

bool matchesStoredKey(const QKeyEvent* key, int storedKey, Qt::KeyboardModifiers storedModifiers)
{
    return !key->isAutoRepeat() && isStoredKey(key, storedKey)
           && (key->modifiers() & kComparedModifiers) == storedModifiers;
}

// The first key of a stored sequence; false when the text names none.
bool readStoredKey(const char* settingKey, const char* fallback, int* key, Qt::KeyboardModifiers* modifiers)
{
    const QString text = settingValue(QLatin1String(settingKey), QLatin1String(fallback)).toString();
    const QKeySequence sequence(text.trimmed(), QKeySequence::PortableText);
    if (sequence.isEmpty())
        return false;
    const QKeyCombination first = sequence[0];
    if (first.key() == Qt::Key_unknown)
        return false;
    *key = first.key();
    *modifiers = first.keyboardModifiers() & kComparedModifiers;
    return true;
}

bool isLeftButton(const QEvent* event)
{
    return static_cast<const QMouseEvent*>(event)->button() == Qt::LeftButton;
}

// A newly shown window in another language than English: it and every widget in it.
void retranslateShownWindow(const QPointer<QWidget>& window)
{
    if (!window)
        return;
    retranslateWidget(window);
    const QList<QWidget*> descendants = window->findChildren<QWidget*>();
    for (QWidget* widget : descendants)
        retranslateWidget(widget);
}

void playClickSound(QObject* watched)
{
    QObject* object = watched;
    for (int depth = 0; object && depth <= kClickAncestors; ++depth, object = object->parent()) {
        if (qobject_cast<QTabBar*>(object) || object->inherits("ads::CDockWidgetTab")) {
            SoundEngine::instance().play(SoundEvent::ui_tab);
            return;
        }
        if (qobject_cast<QMenu*>(object) || qobject_cast<QMenuBar*>(object))
            return;
        if (qobject_cast<QAbstractButton*>(object) || qobject_cast<QComboBox*>(object)) {
            SoundEngine::instance().play(SoundEvent::ui_click);
            return;
        }
    }
}

bool isFreeStatusBarClick(const QMainWindow* window, QObject* watched, const QMouseEvent* mouse)
{
    auto* bar = qobject_cast<QStatusBar*>(watched);
    return bar && bar->parentWidget() == window && !bar->childAt(mouse->position().toPoint());
}

} // namespace

namespace {

// The filter's reactions by event type; true when the event is taken.
void handleShownObject(MainShellWindow* win, QObject* watched);
bool handleLeftRelease(MainShellWindow* win, QObject* watched, const QMouseEvent* mouse);
bool handleKeyRelease(MainShellWindow* win, const QKeyEvent* key);
bool handleKeyPress(MainShellWindow* win, const QKeyEvent* key);
// The application lost the focus: talking, a film note and latched listening end.
void endVoiceCaptures(MainShellWindow* win);
void startTalking(MainShellWindow* win);
bool runCommandKey(MainShellWindow* win, const QKeyEvent* key);

} // namespace

void installAppEventFilter(MainShellWindow* win)
{
    if (win->voiceState->appEventFilterInstalled || !qApp)
        return;
    qApp->installEventFilter(win);
    win->voiceState->appEventFilterInstalled = true;
}

void MainShellWindow::applyHotkeys()
{
    hotkeyMap.clear();
    QSet<QString> boundKeys;
    // Sorted, so the first command in that order owns a shared key.
    const QList<Command> commands = CommandRegistry::instance()->commands();
    for (const Command& command : commands) {
        const QString keyText = portableKeyText(CommandRegistry::effectiveShortcut(command));
        if (keyText.isEmpty())
            continue;
        if (!hotkeyMap.contains(keyText))
            hotkeyMap.insert(keyText, command.id);
        boundKeys.insert(keyText);
    }

    const QList<QAction*> actions = findChildren<QAction*>();
    for (QAction* action : actions) {
        const QKeySequence shortcut = action->shortcut();
        if (!shortcut.isEmpty() && boundKeys.contains(shortcut.toString(QKeySequence::PortableText)))
            action->setShortcutContext(Qt::WidgetShortcut);
    }
    // A window-wide shortcut object (the theme's key, if a user binds it to a command)
    // would take the key before the filter sees it: the command bound to the key wins.
    const QList<QShortcut*> shortcuts = findChildren<QShortcut*>();
    for (QShortcut* shortcut : shortcuts) {
        const bool wide = shortcut->context() == Qt::WindowShortcut || shortcut->context() == Qt::ApplicationShortcut;
        if (wide && boundKeys.contains(shortcut->key().toString(QKeySequence::PortableText)))
            shortcut->setContext(Qt::WidgetShortcut);
    }

    installAppEventFilter(this);
}

DomV2Window* MainShellWindow::focusedDomWindow() const
{
    for (QWidget* widget = QApplication::focusWidget(); widget; widget = widget->parentWidget()) {
        if (auto* ladder = qobject_cast<DomV2Window*>(widget))
            return ladder;
    }
    return nullptr;
}

void MainShellWindow::loadVoicePreferences()
{
    // An empty setting keeps the key in force.
    readStoredKey(kTalkKeySetting, kTalkKeyDefault, &pushToTalkKey, &pushToTalkModifiers);
    readStoredKey(kFilmNoteKeySetting, kFilmNoteKeyDefault, &filmNoteKey, &filmNoteModifiers);
    applyVoiceEnginePreferences(this);
}

bool MainShellWindow::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        handleShownObject(this, watched);
        break;
    case QEvent::MouseButtonRelease:
        if (isLeftButton(event) && handleLeftRelease(this, watched, static_cast<QMouseEvent*>(event)))
            return true;
        break;
    case QEvent::MouseButtonPress:
        if (isLeftButton(event))
            playClickSound(watched);
        break;
    case QEvent::KeyRelease:
        if (handleKeyRelease(this, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::ApplicationDeactivate:
        endVoiceCaptures(this);
        break;
    case QEvent::KeyPress:
        if (handleKeyPress(this, static_cast<QKeyEvent*>(event)))
            return true;
        break;
    default:
        break;
    }
    return QMainWindow::eventFilter(watched, event);
}

namespace {

void handleShownObject(MainShellWindow* win, QObject* watched)
{
    if (qobject_cast<QMenu*>(watched))
        SoundEngine::instance().play(SoundEvent::ui_menu);
    if (!watched->isWidgetType())
        return;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || widget == win || currentLanguage() == QLatin1String("en"))
        return;
    QTimer::singleShot(0, win, [window = QPointer<QWidget>(widget)] { retranslateShownWindow(window); });
}

bool handleLeftRelease(MainShellWindow* win, QObject* watched, const QMouseEvent* mouse)
{
    if (win->languageLabel && watched == win->languageLabel) {
        win->showLanguageMenu();
        return true;
    }
    if (win->themeLabel && watched == win->themeLabel) {
        win->applyTheme(!isLightTheme(), true);
        return true;
    }
    if (isFreeStatusBarClick(win, watched, mouse)) {
        win->showMessageMonitor();
        return true;
    }
    return false;
}

bool handleKeyRelease(MainShellWindow* win, const QKeyEvent* key)
{
    if (key->isAutoRepeat())
        return false;
    // Modifiers are not compared: the talk key may be let go after its Shift.
    if (win->voiceEngine && win->pushToTalkHeld && isStoredKey(key, win->pushToTalkKey)) {
        win->pushToTalkHeld = false;
        win->pushToTalkUp();
        return true;
    }
    if (win->filmNoteHeld && isStoredKey(key, win->filmNoteKey)) {
        win->filmNoteHeld = false;
        win->stopFilmNote();
        return true;
    }
    return false;
}

void endVoiceCaptures(MainShellWindow* win)
{
    if (win->pushToTalkHeld) {
        win->pushToTalkHeld = false;
        win->pushToTalkUp();
    }
    if (win->filmNoteHeld) {
        win->filmNoteHeld = false;
        win->stopFilmNote();
    }
    if (win->clickToTalkActive) {
        win->clickToTalkActive = false;
        if (win->clickToTalkTimer)
            win->clickToTalkTimer->stop();
        win->pushToTalkUp();
    }
}

bool handleKeyPress(MainShellWindow* win, const QKeyEvent* key)
{
    const QWidget* focus = QApplication::focusWidget();
    const bool voiceIdle = !win->pushToTalkHeld && !win->clickToTalkActive && !win->filmNoteHeld;
    if (voiceIdle && !hasTextFocus(focus)) {
        if (matchesStoredKey(key, win->filmNoteKey, win->filmNoteModifiers) && win->startFilmNote()) {
            win->filmNoteHeld = true;
            return true;
        }
        if (win->voiceEngine && matchesStoredKey(key, win->pushToTalkKey, win->pushToTalkModifiers)
            && settingValue(QLatin1String(kVoiceEnabledSetting), true).toBool()) {
            startTalking(win);
            return true;
        }
    }
    return runCommandKey(win, key);
}

void startTalking(MainShellWindow* win)
{
    win->pushToTalkHeld = true;
    SquawkEngine::instance().silence();
    const bool local =
        settingValue(QLatin1String(kVoiceEngineSetting), QLatin1String(kLocalVoiceEngine)).toString()
        == QLatin1String(kLocalVoiceEngine);
    if (local && win->pushToTalkDown()) {
        win->voiceInputMode = MainShellWindow::VoiceInputMode::Local;
        return;
    }
    win->voiceInputMode = MainShellWindow::VoiceInputMode::Grammar;
    win->voiceEngine->beginListening();
}

bool runCommandKey(MainShellWindow* win, const QKeyEvent* key)
{
    if (win->hotkeyMap.isEmpty() || QApplication::activeModalWidget())
        return false;
    if (key->isAutoRepeat() || isBareModifier(key->key()))
        return false;
    const bool fieldKeepsKeys = focusKeepsKeys(QApplication::focusWidget());
    QString keyText = QKeySequence(key->keyCombination()).toString(QKeySequence::PortableText);
    auto found = win->hotkeyMap.constFind(keyText);
    if (found == win->hotkeyMap.cend() && key->modifiers().testFlag(Qt::KeypadModifier)) {
        // Keypad digits and signs act as the main keys unless bound on their own.
        keyText = QKeySequence(QKeyCombination(key->modifiers() & ~Qt::KeypadModifier, Qt::Key(key->key())))
                      .toString(QKeySequence::PortableText);
        found = win->hotkeyMap.constFind(keyText);
    }
    if (found == win->hotkeyMap.cend() && keyCapOf(key) != key->key()) {
        keyText = QKeySequence(QKeyCombination(key->modifiers(), Qt::Key(keyCapOf(key))))
                      .toString(QKeySequence::PortableText);
        found = win->hotkeyMap.constFind(keyText);
    }
    if (found == win->hotkeyMap.cend())
        return false;
    const QString commandId = found.value();
    // A field keeps its keys, but for the quit's: no field takes it, and a drill's quantity
    // box with the focus must not leave the terminal running.
    if (fieldKeepsKeys && commandId != QLatin1String(kQuitCommandId))
        return false;
    // Trading keys act only on the ladder that has the keyboard, never through a popup.
    if (commandId.startsWith(QLatin1String(kTradeDomPrefix))
        && (!win->focusedDomWindow() || QApplication::activePopupWidget()))
        return false;
    win->statusBar()->showMessage(QString::fromUtf8(kKeyMessage).arg(keyText, commandId), kKeyMessageMs);
    // Taken whatever execute says, so the focused widget never sees a command key.
    CommandRegistry::instance()->execute(commandId);
    return true;
}

} // namespace

} // namespace veltrane
