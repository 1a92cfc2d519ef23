/*
 * Carries the detector's thresholds between the saved settings, a modal dialog and the running
 * detector. Tables pair each setting key with a config field, and read and write both walk them,
 * so loading and saving cover the same fields. edit opens the dialog on the detector's present
 * config; once accepted, the choice goes through setConfig, the detector is reset and the clamped
 * result is saved. The dialog's texts quote numbers from the config it was opened with.
 */
#include "dom/DomFlowSettings.h"

#include "services/SettingsBehind.h"
#include "ui/ParentedModal.h"
#include "ui/Translate.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

namespace veltrane {

namespace {


// Ties a setting key to a config field through a member pointer, so loading and saving need no
// code per field. A new field needs a row in the table of its type or it is neither loaded nor
// saved, and a renamed key no longer finds the value stored under the old one.
template <typename T>
struct FlowKey {
    const char* key;
    T DomFlowConfig::*field;
};

constexpr FlowKey<bool> kFlowBoolKeys[] = {
    {"dom/flow/enabled", &DomFlowConfig::enabled},
};

// The hold times, the refill gap, the fade and the mark limit have no control in the dialog, yet
// they are loaded and saved like the others.
constexpr FlowKey<int> kFlowIntKeys[] = {
    {"dom/flow/ib_min_refills", &DomFlowConfig::ibMinRefills},
    {"dom/flow/ib_window_ms", &DomFlowConfig::ibWindowMs},
    {"dom/flow/ib_hold_ms", &DomFlowConfig::ibHoldMs},
    {"dom/flow/ib_refill_gap_ms", &DomFlowConfig::ibRefillGapMs},
    {"dom/flow/sr_min_levels", &DomFlowConfig::srMinLevels},
    {"dom/flow/sr_window_ms", &DomFlowConfig::srWindowMs},
    {"dom/flow/sr_pulled_pct", &DomFlowConfig::srPulledPct},
    {"dom/flow/sr_hold_ms", &DomFlowConfig::srHoldMs},
    {"dom/flow/fade_ms", &DomFlowConfig::fadeMs},
    {"dom/flow/max_marks", &DomFlowConfig::maxMarks},
};

constexpr FlowKey<double> kFlowDoubleKeys[] = {
    {"dom/flow/ib_consumed_mult", &DomFlowConfig::ibConsumedMult},
    {"dom/flow/ib_min_show", &DomFlowConfig::ibMinShow},
    {"dom/flow/ib_draw_frac", &DomFlowConfig::ibDrawFrac},
    {"dom/flow/ib_refill_frac", &DomFlowConfig::ibRefillFrac},
    {"dom/flow/ib_traded_frac", &DomFlowConfig::ibTradedFrac},
    {"dom/flow/sr_filled_frac", &DomFlowConfig::srFilledFrac},
};

constexpr const char* kDialogTitle = "Iceberg / stop-run detection";
constexpr const char* kEnabledText = "Mark these two patterns on the ladder";

// The markers %1 to %8 are filled by helpText in number order, so a translation has to keep them
// all. A percent sign after a marker is plain text: 0.4 shows as 40%. The line breaks are fixed
// and the label does not wrap, so the longest line sets the dialog's least width.
constexpr const char* kHelpText =
    "I read these off the depth feed and the tape: I see size arrive,\n"
    "leave and come back, and I see what printed. I do not see order\n"
    "ids, hidden quantity or who cancelled what. So a badge names a\n"
    "PATTERN IN MY DATA — it does not prove a reserve order is sitting\n"
    "there or that anyone's stops were hit, it names no participant and\n"
    "no remaining size, and it is not a signal to trade.\n"
    "\n"
    "The mark is a thin spine down the OUTER edge of the depth lane,\n"
    "never over the size number, with its code beside it. The WEIGHT is\n"
    "the evidence behind it — no colour change, no box:\n"
    "\n"
    "  dim spine, dim code — FORMING, and forming is thin:\n"
    "    IB  size here fell under %1% of its own peak and came back\n"
    "        above %2%, with %3%+ of what left printing. ONE cycle\n"
    "        does it.\n"
    "    SR  the inside ran through two levels I had size for, and\n"
    "        ONE of them emptied with no print I could match to it.\n"
    "  full spine, code on a solid plate — CONFIRMED:\n"
    "    IB  %4 such cycles, and printed volume here has reached %5x\n"
    "        the largest size the level ever showed at once.\n"
    "    SR  %6+ levels inside %7 ms, and %8% of them emptied that way.\n"
    "  spine alone, dimmest — FADED: it stopped, and it stops talking\n"
    "        before it leaves.\n"
    "\n"
    "A reserve order produces IB; so does one trader re-posting by hand,\n"
    "or a queue of separate traders who all like the level. Stops\n"
    "cascading produce SR; so does everyone pulling quotes ahead of a\n"
    "number. I cannot separate those and do not try.\n"
    "\n"
    "Where SR is wrong the OTHER way, plainly: I only count prints the\n"
    "feed tagged with an aggressor side, and a feed that truncates its\n"
    "depth looks identical here to size being cancelled — both make a\n"
    "level that really did trade out read as emptied. Raise the numbers\n"
    "to see less and be surer; lower them to see more and be wrong more\n"
    "often.\n"
    "\n"
    "A stop run's spine spans the range it swept, an iceberg's is one\n"
    "row; a tight row or a narrow lane drops the code and leaves the\n"
    "spine. With the BOOK gutter on, the same three weights repeat there\n"
    "as a notch — the only place a detection off the visible rows shows\n"
    "at all.";

constexpr const char* kFixedRulesText =
    "Also fixed — a refill arriving later than %1 s is a new order, not\n"
    "a refill, and a drawdown that mostly did NOT print resets instead\n"
    "of counting: I read that one as a quote pulled and re-posted, which\n"
    "is the opposite call. A swept level counts toward the share above\n"
    "when under %2% of the size resting there printed.";

constexpr const char* kTimingText =
    "A confirmed iceberg fades after %1 s with no new cycle; a confirmed\n"
    "stop run fades after %2 s without extending. Both clear %3 s after\n"
    "that. At most %4 marks at once. %5 depth frames of evidence\n"
    "minimum, always.";

// Depth frames a stop run needs before it can confirm.
constexpr int kSweepEvidenceFrames = 3;

// QString::number ignores the locale, so the decimal separator is a point: 4 becomes 4.0.
QString oneDecimal(double value)
{
    return QString::number(value, 'f', 1);
}

// Passing the values in one arg call fills the markers in a single pass, so an inserted number
// cannot be taken for a marker. qRound matters because 0.29 * 100 lands just under 29 and a plain
// cast would show 28.
QString helpText(const DomFlowConfig& c)
{
    return translate(QString::fromUtf8(kHelpText))
        .arg(QString::number(qRound(c.ibDrawFrac * 100)), QString::number(qRound(c.ibRefillFrac * 100)),
             QString::number(qRound(c.ibTradedFrac * 100)), QString::number(c.ibMinRefills),
             oneDecimal(c.ibConsumedMult), QString::number(c.srMinLevels), QString::number(c.srWindowMs),
             QString::number(c.srPulledPct));
}

// Spells out thresholds the dialog gives no control for, with milliseconds turned into seconds:
// 2500 shows as 2.5. The frame count comes from a constant here that repeats the detector's
// minimum of three samples, so a change to one needs the other.
QString rulesText(const DomFlowConfig& c)
{
    const QString fixed = QString::fromUtf8(kFixedRulesText)
                              .arg(oneDecimal(c.ibRefillGapMs / 1000.0), QString::number(qRound(c.srFilledFrac * 100)));
    const QString timing = QString::fromUtf8(kTimingText)
                               .arg(oneDecimal(c.ibHoldMs / 1000.0), oneDecimal(c.srHoldMs / 1000.0),
                                    oneDecimal(c.fadeMs / 1000.0), QString::number(c.maxMarks),
                                    QString::number(kSweepEvidenceFrames));
    return fixed + QLatin1Char('\n') + timing;
}

QSpinBox* intSpin(QWidget* parent, const char* name, int lo, int hi, const QString& suffix, int value)
{
    auto* spin = new QSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // The range goes in before the value, as a spin box clamps to the range it has, by default 0
    // to 99: a window of 1500 set first would become 99.
    spin->setRange(lo, hi);
    spin->setSuffix(suffix);
    spin->setValue(value);
    return spin;
}

QDoubleSpinBox* decimalSpin(QWidget* parent, const char* name, double lo, double hi, double step, double value)
{
    auto* spin = new QDoubleSpinBox(parent);
    spin->setObjectName(QLatin1String(name));
    // The value is rounded to two decimals when set, so a finer saved number leaves the dialog
    // rounded.
    spin->setDecimals(2);
    spin->setRange(lo, hi);
    spin->setSingleStep(step);
    spin->setValue(value);
    return spin;
}

} // namespace

// Starts from the defaults and replaces just what is stored and converts, so a missing or
// unreadable entry keeps its default. sanitize runs once at the end, because the refill mark is
// checked against the drawdown mark and both must be loaded by then.
DomFlowConfig DomFlowSettings::read()
{
    DomFlowConfig config;
    for (const auto& k : kFlowBoolKeys) {
        const QVariant v = settingValue(QLatin1String(k.key));
        // toBool reports no failure and reads a missing value as false, which would turn detection
        // off for a user who never saved it; hence the validity test.
        if (v.isValid()) config.*k.field = v.toBool();
    }
    for (const auto& k : kFlowIntKeys) {
        bool ok = false;
        const int v = settingValue(QLatin1String(k.key)).toInt(&ok);
        if (ok) config.*k.field = v;
    }
    for (const auto& k : kFlowDoubleKeys) {
        bool ok = false;
        const double v = settingValue(QLatin1String(k.key)).toDouble(&ok);
        if (ok) config.*k.field = v;
    }
    config.sanitize();
    return config;
}

// Returns true once new settings are in force and handed over for saving; a cancelled dialog
// leaves both the detector and the settings untouched.
bool DomFlowSettings::edit(DomFlowDetector& detector, QWidget* parent)
{
    auto* dialog = new DomFlowSettingsDialog(detector.config(), parent);
    if (!execParentedDialog(dialog))
        return false;
    detector.setConfig(dialog->chosen());
    // Cycles and sweeps counted under the old thresholds would mix with the new ones, so detection
    // starts over, even when the dialog was accepted without a change.
    detector.reset();
    // Saves what the detector holds, not what the dialog returned, so the stored values are
    // already clamped.
    write(detector.config());
    return true;
}

// Stores every field, defaults included. After one save the user's values no longer follow a
// change to the built-in defaults.
void DomFlowSettings::write(const DomFlowConfig& config)
{
    QList<SettingChange> changes;
    for (const auto& k : kFlowBoolKeys)
        changes.append({QLatin1String(k.key), config.*k.field});
    for (const auto& k : kFlowIntKeys)
        changes.append({QLatin1String(k.key), config.*k.field});
    for (const auto& k : kFlowDoubleKeys)
        changes.append({QLatin1String(k.key), config.*k.field});
    // The whole config goes out in one call, and the list is given up to it.
    writeSettingsBehind(std::move(changes));
}

// Keeps a copy of the config it opens with, which chosen later uses as the base for fields that
// have no control.
DomFlowSettingsDialog::DomFlowSettingsDialog(const DomFlowConfig& current, QWidget* parent)
    : QDialog(parent), current_(current)
{
    setObjectName(QStringLiteral("flowSettingsDialog"));
    setModal(true);
    setWindowTitle(translate(QString::fromLatin1(kDialogTitle)));
    auto* layout = new QVBoxLayout(this);

    // Made without a parent because setWidget hands it to the scroll area, which then owns it.
    auto* help = new QLabel(helpText(current));
    help->setObjectName(QStringLiteral("flowHelp"));
    help->setWordWrap(false);
    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(help);
    // Wide enough for the longest line and the vertical scroll bar together, so the text needs no
    // sideways scrolling. This relies on word wrap being off, which makes the size hint the full
    // line width.
    scroll->setMinimumWidth(help->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() + 4);
    // About 24 lines show and the rest scrolls, which keeps the controls and buttons in reach: a
    // line spacing of 16 gives 392.
    scroll->setMaximumHeight(24 * help->fontMetrics().lineSpacing() + 8);
    layout->addWidget(scroll);

    enabled_ = new QCheckBox(QString::fromLatin1(kEnabledText), this);
    enabled_->setObjectName(QStringLiteral("flowEnabled"));
    enabled_->setChecked(current.enabled);
    layout->addWidget(enabled_);

    auto* form = new QFormLayout;
    // These ranges repeat the limits in DomFlowConfig::sanitize, so a value picked here passes
    // through setConfig unchanged. Widen one without the other and the detector would clamp what
    // the user entered.
    minRefills_ = intSpin(this, "ibMinRefills", 2, 20, QString(), current.ibMinRefills);
    consumed_ = decimalSpin(this, "ibConsumedMult", 1.5, 20, 0.5, current.ibConsumedMult);
    // Edited in whole seconds, 2 to 300 for 2000 to 300000 ms. The division drops the remainder,
    // so 30500 shows as 30.
    window_ = intSpin(this, "ibWindow", 2, 300, QStringLiteral(" s"), current.ibWindowMs / 1000);
    minShow_ = decimalSpin(this, "ibMinShow", 1, 100000, 1, current.ibMinShow);
    srLevels_ = intSpin(this, "srMinLevels", 2, 100, QStringLiteral(" levels"), current.srMinLevels);
    srWindow_ = intSpin(this, "srWindowMs", 100, 30000, QStringLiteral(" ms"), current.srWindowMs);
    srPulled_ = intSpin(this, "srPulledPct", 10, 100, QStringLiteral(" %"), current.srPulledPct);
    form->addRow(QString::fromUtf8("Iceberg · refills to confirm"), minRefills_);
    form->addRow(QString::fromUtf8("Iceberg · printed ÷ largest size shown"), consumed_);
    form->addRow(QString::fromUtf8("Iceberg · window"), window_);
    form->addRow(QString::fromUtf8("Iceberg · ignore levels smaller than"), minShow_);
    form->addRow(QString::fromUtf8("Stop run · levels swept"), srLevels_);
    form->addRow(QString::fromUtf8("Stop run · within"), srWindow_);
    form->addRow(QString::fromUtf8("Stop run · share that emptied without a print"), srPulled_);
    layout->addLayout(form);

    auto* rules = new QLabel(rulesText(current), this);
    rules->setObjectName(QStringLiteral("flowRules"));
    layout->addWidget(rules);

    auto* buttons = new QDialogButtonBox(
        QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::RestoreDefaults, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // This button raises neither accepted nor rejected, so it needs its own handler. It closes the
    // dialog as accepted, which sends edit down its usual path, and the flag tells chosen to pass
    // over the controls.
    connect(buttons->button(QDialogButtonBox::RestoreDefaults), &QPushButton::clicked, this, [this] {
        restore_ = true;
        accept();
    });
    layout->addWidget(buttons);
}

// Read after the dialog has closed, so it depends on the dialog and its controls still being alive
// then.
DomFlowConfig DomFlowSettingsDialog::chosen() const
{
    // Restoring covers every field, also those without a control, and turns detection back on.
    if (restore_)
        return DomFlowConfig{};
    // Beginning with the copy keeps the fields the dialog does not show, such as the drawdown and
    // refill fractions, at their present values instead of the defaults.
    DomFlowConfig next = current_;
    next.enabled = enabled_->isChecked();
    next.ibMinRefills = minRefills_->value();
    next.ibConsumedMult = consumed_->value();
    next.ibWindowMs = window_->value() * 1000;
    next.ibMinShow = minShow_->value();
    next.srMinLevels = srLevels_->value();
    next.srWindowMs = srWindow_->value();
    next.srPulledPct = srPulled_->value();
    return next;
}
} // namespace veltrane
