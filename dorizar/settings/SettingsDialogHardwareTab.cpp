// The Hardware tab: the MIDI pad controller. Everything here belongs to the MIDI deck,
// which stores each change at once; OK and Cancel neither apply nor undo anything here.
#include "settings/SettingsDialog.h"

#include "settings/SettingsDialogKit.h"
#include "settings/SettingsServices.h"
#include "ui/Prompt.h"
#include "ui/RetranslateWidget.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kMidiInputLabel[] = "MIDI input";
constexpr char kListenText[] = "Listen to a MIDI controller";
constexpr char kDeviceLabel[] = "Device";
constexpr char kRescanText[] = "Rescan";
constexpr char kCeilingLabel[] = "Dead-man hold ceiling";
constexpr char kCeilingSuffix[] = " s";
// The spin box works in seconds and the deck in milliseconds. These limits must match the
// millisecond pair below: 2 s is 2000 ms and 300 s is 300000 ms. If they drift apart, the box can
// show a ceiling that setDeadManCeiling clamps to something else.
constexpr int kCeilingMinSeconds = 2;
constexpr int kCeilingMaxSeconds = 300;
constexpr char kCeilingTip[] = "A hold this long with no release is treated as a stuck pad and let go. A taped-down "
                               "pad, a dropped note-off and a real long hold look identical on the wire.";
constexpr char kHardwareHint[] =
    "<small style='color:%1'>Pick what the pad should do, press Learn, then hit the pad. A pad runs the command "
    "exactly the way clicking it does — every ARM, risk cap and lockout still applies, and no pad can arm anything. "
    "Order pads additionally need the dead-man pad held down; it lets go the moment you do, if the controller is "
    "unplugged, or if it is held past the ceiling. Mappings save as you make them — there is no OK to press on this "
    "tab.</small>";
constexpr char kDeadManEntry[] = "— DEAD-MAN PAD (hold to enable order pads) —";
constexpr char kLearnText[] = "Learn pad…";
constexpr char kLearningText[] = "Press a pad…  (cancel)";
constexpr char kUnmapText[] = "Unmap";
constexpr char kClearAllText[] = "Clear all";
constexpr char kControlHeader[] = "Control";
constexpr char kRoleHeader[] = "Role";
constexpr char kDoesHeader[] = "Does";

constexpr char kNoDevicesText[] = "No MIDI input devices detected";
// The first place takes the device name and the second the translated note. Just the display text
// is built this way; the item's data keeps the bare name.
constexpr char kNotConnectedItem[] = "%1  (%2)";
constexpr char kNotConnectedText[] = "not connected";
constexpr char kListeningText[] = "Listening on \"%1\".";
constexpr char kNotListeningText[] = "Not listening — %1.";
constexpr char kDeadManStatus[] = "  Dead-man: %1 — %2.";
constexpr char kHeldText[] = "HELD";
constexpr char kReleasedText[] = "released";
constexpr char kNoDeadManText[] = "  No dead-man pad mapped — order pads stay inert until one is.";
constexpr char kDeadManRole[] = "DEAD-MAN";
constexpr char kCommandRole[] = "COMMAND";
constexpr char kDeadManDoes[] = "hold to enable order pads";
constexpr char kUnknownCommand[] = "%1  — not a command in this build";
constexpr char kTradeCommandTip[] =
    "Order command — sends only while the dead-man pad is held AND a DOM ladder is armed.";
constexpr char kSwitchedOffReason[] = "MIDI input switched off";
constexpr char kSwitchingReason[] = "switching input device";
constexpr char kLearningReason[] = "learning a new pad";
constexpr char kDeadManNotNote[] =
    "the dead-man has to be a pad that sends notes. That control sends a value, and a value can stay up on its own — "
    "a dead-man that can be left held is not a dead-man. Map it to a command instead.";
constexpr char kNotMapped[] = "That control could not be mapped to that command.";
constexpr char kClearTitle[] = "Clear MIDI mappings";
constexpr char kClearText[] = "Remove every pad mapping, including the dead-man pad?";
constexpr char kClearOk[] = "CLEAR";

constexpr int kMinCeilingMs = 2000;
constexpr int kMaxCeilingMs = 300000;

// Gives null both when no services are installed and when they have no deck. The methods of this
// tab ask again on each call instead of keeping the pointer, and return early on null.
SettingsMidiDeck* installedDeck()
{
    const SettingsServices* services = settingsServices();
    return services ? services->midiDeck() : nullptr;
}

} // namespace

// The same widgets are built with or without a deck, so the layout does not change. The signals
// are connected and the first values filled in just when there is a deck to answer.
QWidget* SettingsDialog::buildHardwareTab()
{
    QVBoxLayout* layout = nullptr;
    QWidget* page = settingsBoxPage(tabs_, &layout);

    auto* form = new QFormLayout;
    midiListen_ = new QCheckBox(translateUtf8(kListenText), page);
    form->addRow(translateUtf8(kMidiInputLabel), midiListen_);
    auto* deviceRow = new QHBoxLayout;
    deviceRow->setContentsMargins(0, 0, 0, 0);
    midiDevice_ = new QComboBox(page);
    midiDevice_->setObjectName(QStringLiteral("midiDevice"));
    auto* rescan = new QPushButton(translateUtf8(kRescanText), page);
    deviceRow->addWidget(midiDevice_, 1);
    deviceRow->addWidget(rescan);
    form->addRow(translateUtf8(kDeviceLabel), deviceRow);
    midiCeiling_ = new QSpinBox(page);
    midiCeiling_->setObjectName(QStringLiteral("midiCeiling"));
    midiCeiling_->setRange(kCeilingMinSeconds, kCeilingMaxSeconds);
    midiCeiling_->setSuffix(QLatin1String(kCeilingSuffix));
    midiCeiling_->setToolTip(translateUtf8(kCeilingTip));
    form->addRow(translateUtf8(kCeilingLabel), midiCeiling_);
    layout->addLayout(form);

    midiStatus_ = settingsWrappedLabel(page);
    midiStatus_->setObjectName(QStringLiteral("midiStatus"));
    markComposedText(midiStatus_);
    layout->addWidget(midiStatus_);
    layout->addWidget(settingsHintLabel(page, kHardwareHint));

    auto* mappingRow = new QHBoxLayout;
    midiCommand_ = new QComboBox(page);
    midiCommand_->setObjectName(QStringLiteral("midiCommand"));
    // The empty data marks the dead-man entry; onMidiLearned tells it from a command by that
    // alone. A command with an empty id would be taken for the dead-man.
    midiCommand_->addItem(translateUtf8(kDeadManEntry), QString());
    SettingsMidiDeck* deck = installedDeck();
    if (const SettingsServices* services = settingsServices()) {
        for (const SettingsCommand& command : services->commands()) {
            // Commands that the deck reports as arming are left out, so they cannot be picked for
            // a pad here. Without a deck the question cannot be asked and the list is unfiltered,
            // but the combo box is then disabled below.
            if (!deck || !deck->isArmCommand(command.id))
                midiCommand_->addItem(command.title, command.id);
        }
    }
    midiLearn_ = new QPushButton(translateUtf8(kLearnText), page);
    midiLearn_->setObjectName(QStringLiteral("midiLearn"));
    auto* unmap = new QPushButton(translateUtf8(kUnmapText), page);
    auto* clearAll = new QPushButton(translateUtf8(kClearAllText), page);
    mappingRow->addWidget(midiCommand_, 1);
    mappingRow->addWidget(midiLearn_);
    mappingRow->addWidget(unmap);
    mappingRow->addWidget(clearAll);
    layout->addLayout(mappingRow);

    midiPads_ = new QTableWidget(0, 3, page);
    midiPads_->setObjectName(QStringLiteral("midiPads"));
    midiPads_->setHorizontalHeaderLabels(
        {translateUtf8(kControlHeader), translateUtf8(kRoleHeader), translateUtf8(kDoesHeader)});
    midiPads_->verticalHeader()->hide();
    midiPads_->setSelectionBehavior(QAbstractItemView::SelectRows);
    midiPads_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    midiPads_->setColumnWidth(0, 150);
    midiPads_->setColumnWidth(1, 90);
    midiPads_->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    layout->addWidget(midiPads_, 1);

    if (!deck) {
        // Without a deck there is nothing to listen with or to map.
        for (QWidget* control : {static_cast<QWidget*>(midiListen_), static_cast<QWidget*>(midiDevice_),
                                 static_cast<QWidget*>(rescan), static_cast<QWidget*>(midiCeiling_),
                                 static_cast<QWidget*>(midiCommand_), static_cast<QWidget*>(midiLearn_),
                                 static_cast<QWidget*>(unmap), static_cast<QWidget*>(clearAll)})
            control->setEnabled(false);
        return page;
    }
    connect(midiListen_, &QCheckBox::toggled, this, &SettingsDialog::setMidiListening);
    connect(midiDevice_, &QComboBox::currentIndexChanged, this, &SettingsDialog::onMidiDeviceChosen);
    // Rescan needs no code of its own, because refreshMidiStatus asks the deck for its device
    // names each time it runs.
    connect(rescan, &QPushButton::clicked, this, &SettingsDialog::refreshMidiStatus);
    connect(midiCeiling_, &QSpinBox::valueChanged, this, &SettingsDialog::setDeadManCeiling);
    connect(midiLearn_, &QPushButton::clicked, this, &SettingsDialog::toggleMidiLearn);
    connect(unmap, &QPushButton::clicked, this, &SettingsDialog::unmapSelectedPad);
    connect(clearAll, &QPushButton::clicked, this, &SettingsDialog::clearMidiMappings);
    deck->onLearned(this, [this](const QString& token, const QString& display) { onMidiLearned(token, display); });
    deck->onDeviceChanged(this, [this] { refreshMidiStatus(); });
    // A safety status: the line follows the dead-man pad as it is held and let go.
    deck->onDeadManChanged(this, [this] { refreshMidiStatus(); });
    // The first fill comes after the connections, yet it does not write back to the deck, because
    // refreshMidiStatus silences the three input widgets while it sets them.
    refreshMidiStatus();
    refreshMidiPadTable();
    return page;
}

// Redraws the switch, ceiling, device list and status line from what the deck reports. It changes
// nothing in the deck, so it can be called after a user action, a deck notice or a rescan alike.
void SettingsDialog::refreshMidiStatus()
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    {
        const QSignalBlocker quiet(midiListen_);
        midiListen_->setChecked(deck->enabled());
    }
    {
        // Whole seconds are shown: 45000 ms reads as 45, and an in-between 2500 ms as 2. With
        // signals on, that 2 would go through setDeadManCeiling and be saved as 2000, so merely
        // refreshing would alter the stored ceiling.
        const QSignalBlocker quiet(midiCeiling_);
        midiCeiling_->setValue(deck->holdCeilingMs() / 1000);
    }
    {
        // Most needed here: clearing and refilling a combo box moves its current index. With A and
        // B listed and B in use, adding A makes it current, and without the blocker
        // onMidiDeviceChosen would switch the deck to A and save that.
        const QSignalBlocker quiet(midiDevice_);
        midiDevice_->clear();
        const QStringList names = deck->inputDeviceNames();
        const QString chosen = deck->device();
        if (names.isEmpty()) {
            midiDevice_->setEnabled(false);
            // The placeholder has empty data, which onMidiDeviceChosen ignores, so the message
            // can't be taken for a device name.
            midiDevice_->addItem(translateUtf8(kNoDevicesText), QString());
        } else {
            midiDevice_->setEnabled(true);
            for (const QString& name : names)
                midiDevice_->addItem(name, name);
            const int listed = names.indexOf(chosen);
            // A chosen device that is not plugged in is still shown, put in front of the listed
            // ones with its bare name as data. With A and B present and C chosen, the list becomes
            // C (not connected), A, B. The index is set afterwards because inserting at the front
            // leaves the former entry current, now at position 1.
            if (listed >= 0) {
                midiDevice_->setCurrentIndex(listed);
            } else if (!chosen.isEmpty()) {
                midiDevice_->insertItem(
                    0, QString::fromUtf8(kNotConnectedItem).arg(chosen, translateUtf8(kNotConnectedText)), chosen);
                midiDevice_->setCurrentIndex(0);
            }
        }
    }
    // Asks whether the deck is really listening, not whether the switch is on, so an enabled deck
    // that has no open device shows its reason here.
    QString status = deck->listening() ? translateUtf8(kListeningText).arg(deck->device())
                                       : translateUtf8(kNotListeningText).arg(deck->statusText());
    const QList<SettingsMidiDeck::Pad> pads = deck->bindings();
    const auto deadMan = std::find_if(pads.cbegin(), pads.cend(), [](const SettingsMidiDeck::Pad& pad) { return pad.deadMan; });
    // The search stops at the first dead-man pad, and its state is added to the line. Both values
    // go into one arg call, so a percent sign followed by a digit in the pad's display text is not
    // taken for a place to fill.
    if (deadMan == pads.cend())
        status += translateUtf8(kNoDeadManText);
    else
        status += translateUtf8(kDeadManStatus)
                      .arg(deadMan->displayText, translateUtf8(deck->deadManHeld() ? kHeldText : kReleasedText));
    midiStatus_->setText(status);
}

void SettingsDialog::refreshMidiPadTable()
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    // Titles are collected once by command id, so that the rows below need one lookup each instead
    // of a search through the command list.
    QHash<QString, QString> titles;
    if (const SettingsServices* services = settingsServices()) {
        for (const SettingsCommand& command : services->commands())
            titles.insert(command.id, command.title);
    }
    const QList<SettingsMidiDeck::Pad> pads = deck->bindings();
    // Resizing drops surplus rows and keeps the others. Their items are then replaced with
    // setItem, and the table deletes the old ones, so a refresh does not need to clear it first.
    midiPads_->setRowCount(int(pads.size()));
    const QColor accent = uiPalette().accent;
    for (int row = 0; row < pads.size(); ++row) {
        const SettingsMidiDeck::Pad& pad = pads.at(row);
        QTableWidgetItem* control = settingsReadOnlyItem(pad.displayText);
        // The token is what the deck uses to identify a pad. unmapSelectedPad reads it from this
        // column, so it has to stay on the item in column 0.
        control->setData(Qt::UserRole, pad.token);
        midiPads_->setItem(row, 0, control);
        QTableWidgetItem* role = settingsReadOnlyItem(translateUtf8(pad.deadMan ? kDeadManRole : kCommandRole));
        if (pad.deadMan)
            role->setForeground(accent);
        midiPads_->setItem(row, 1, role);
        QTableWidgetItem* does = nullptr;
        if (pad.deadMan) {
            does = settingsReadOnlyItem(translateUtf8(kDeadManDoes));
        } else {
            // A mapping may name a command that the services do not list. The row is still shown
            // with the raw id, so that it can be seen and unmapped.
            const auto title = titles.constFind(pad.command);
            does = settingsReadOnlyItem(title != titles.cend() ? *title : translateUtf8(kUnknownCommand).arg(pad.command));
            // Order commands get the same accent as the dead-man pad they depend on, and a tip
            // with the conditions for sending.
            if (deck->isTradeCommand(pad.command)) {
                does->setForeground(accent);
                does->setToolTip(translateUtf8(kTradeCommandTip));
            }
        }
        midiPads_->setItem(row, 2, does);
    }
}

void SettingsDialog::setMidiListening(bool on)
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    // The deck is touched just on a real change, so a repeated signal does not close and reopen
    // the device. The new state is saved before the device is opened or closed.
    if (on != deck->enabled()) {
        deck->setEnabled(on);
        deck->save();
        if (on) {
            deck->openDevice();
        } else {
            deck->closeDevice(QString::fromUtf8(kSwitchedOffReason));
            deck->markInputOff();
        }
    }
    // Runs in both cases: opening a device may not lead to listening, and the line then gives the
    // deck's reason.
    refreshMidiStatus();
}

void SettingsDialog::onMidiDeviceChosen(int index)
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck || index < 0)
        return;
    // Reads the data and not the label, since the label of an absent device has a note added to
    // it. Empty data is the placeholder and is dropped on the next line.
    const QString name = midiDevice_->itemData(index).toString();
    if (name.isEmpty())
        return;
    // The old device is closed before the name changes, and the new one is opened just if
    // listening is switched on. With listening off, the choice is merely saved for later.
    if (name != deck->device()) {
        deck->closeDevice(QString::fromUtf8(kSwitchingReason));
        deck->setDevice(name);
        deck->save();
        if (deck->enabled())
            deck->openDevice();
    }
    // Rebuilds the list this signal came from, with its signals blocked, so the method does not
    // call itself. An entry for an absent device disappears once another one has been chosen.
    refreshMidiStatus();
}

void SettingsDialog::setDeadManCeiling(int seconds)
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    // The product is formed before the clamp, so the seconds must be small enough not to overflow
    // an int; the spin box's limit of 300 sees to that. An input of 1 gives 1000 and is raised to
    // 2000, and 400 gives 400000 and is lowered to 300000.
    int ms = std::clamp(seconds * 1000, kMinCeilingMs, kMaxCeilingMs);
    // Rounds to whole seconds by adding half a second and cutting off the rest: 45000 becomes
    // 45500, then 45, then 45000 again. Values that are already whole seconds pass unchanged.
    ms = std::clamp((ms + 500) / 1000 * 1000, kMinCeilingMs, kMaxCeilingMs);
    // Avoids a save when the ceiling is already the same.
    if (ms == deck->holdCeilingMs())
        return;
    deck->setHoldCeilingMs(ms);
    deck->save();
}

void SettingsDialog::toggleMidiLearn()
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    // A second press while learning cancels it. No mapping is changed, and a dead-man hold dropped
    // at the start is not restored.
    if (deck->learning()) {
        deck->setLearning(false);
        midiLearn_->setText(translateUtf8(kLearnText));
        return;
    }
    // Learning needs incoming pad messages, so it does not start without an open input. The status
    // line gives the reason, and the button keeps its normal text.
    if (!deck->listening()) {
        midiStatus_->setText(translateUtf8(kNotListeningText).arg(deck->statusText()));
        return;
    }
    // The dead-man is let go before learning begins, so a hold from before does not carry over
    // while pads are being pressed to be mapped.
    deck->setDeadManHeld(false, QString::fromUtf8(kLearningReason));
    deck->setLearning(true);
    midiLearn_->setText(translateUtf8(kLearningText));
}

void SettingsDialog::onMidiLearned(const QString& token, const QString& display)
{
    Q_UNUSED(display);
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    // Comes before the checks that can return early, so the button no longer asks for a pad even
    // if the control is refused.
    midiLearn_->setText(translateUtf8(kLearnText));
    bool isNote = false;
    if (!deck->parseToken(token, &isNote))
        return;
    // The target is read when the pad arrives, not when Learn was pressed. Changing the combo box
    // in between therefore changes what the pad is mapped to.
    const QString commandId = midiCommand_->currentData().toString();
    if (commandId.isEmpty()) {
        // A control that sends values can be mapped to a command but not as the dead-man. The
        // early return also matters for the message: refreshMidiStatus would overwrite it at once.
        if (!isNote) {
            midiStatus_->setText(translateUtf8(kDeadManNotNote));
            return;
        }
        deck->bindDeadMan(token);
    } else if (!deck->bind(token, commandId)) {
        midiStatus_->setText(translateUtf8(kNotMapped));
        return;
    }
    // Reached just after a successful binding. The status line is refreshed too, because a new
    // dead-man pad changes its second half.
    refreshMidiPadTable();
    refreshMidiStatus();
}

void SettingsDialog::unmapSelectedPad()
{
    SettingsMidiDeck* deck = installedDeck();
    if (!deck)
        return;
    const QModelIndexList selected = midiPads_->selectionModel()->selectedRows();
    if (selected.isEmpty())
        return;
    // With several rows selected, just the first one returned is unmapped, so one press removes
    // one mapping.
    const QTableWidgetItem* control = midiPads_->item(selected.first().row(), 0);
    if (!control)
        return;
    const QString token = control->data(Qt::UserRole).toString();
    // The note flag is not needed here, hence the null pointer; the call merely checks that the
    // stored token can be read before it is used to unbind.
    if (!deck->parseToken(token, nullptr))
        return;
    deck->unbind(token);
    // The table is rebuilt from the deck instead of removing the row by hand, so it shows what the
    // deck really holds.
    refreshMidiPadTable();
    refreshMidiStatus();
}

void SettingsDialog::clearMidiMappings()
{
    SettingsMidiDeck* deck = installedDeck();
    // The deck is tested first, so no question appears when there is nothing to clear. Declining
    // leaves the mappings as they are.
    if (!deck || !prompt::confirm(this, translateUtf8(kClearTitle), translateUtf8(kClearText), translateUtf8(kClearOk)))
        return;
    deck->clearBindings();
    refreshMidiPadTable();
    // Clearing takes the dead-man pad with it, so the line has to change to the notice that none
    // is mapped.
    refreshMidiStatus();
}

} // namespace veltrane
