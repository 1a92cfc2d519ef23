/*
 * Lets the user fill in a trade, shows its reward, risk and score as the numbers change, and keeps
 * committed plans in the settings store. Changes in the number fields run recompute, which works
 * purely from the form. onCommit writes the form as a new plan under the next free number, and the
 * plan list is rebuilt from the store once the write has succeeded. Selecting a plan loads it back
 * into the form; the two mark buttons change just its stored status. The list items carry the plan
 * id, which ties a row to its settings group.
 */
#include "panels/planning/TradePlanWindow.h"

#include "services/SettingsBehind.h"

#include "ui/ToastManager.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDateTime>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTextEdit>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace veltrane {

namespace {

// The parent of all plan groups in the store, giving keys such as plans/0008/entry. Changing it
// would hide the plans already saved.
constexpr char kPlansGroup[] = "plans";
constexpr char kPlanTitle[] = "Trade Plan";
constexpr char kPlanAccent[] = "#FF6B35";
constexpr char kPlanNeutral[] = "#A0A5AA";
// A plan stores the setup as this text and onSelected looks it up by the same text, so a reworded
// entry no longer matches plans saved under the old wording.
const char* const kPlanSetups[] = {"Breakout", "Pullback", "Mean-Reversion", "Trend Continuation",
                               "News Reaction", "Earnings", "Range-Bound", "Scalp"};

// Reads the palette at the moment of the call and gives the colour as a hex name, the form that
// style sheets and rich text take.
QString planUpName()
{
    return uiPalette().positive.name();
}

QString planDownName()
{
    return uiPalette().negative.name();
}

QString planFixed(double value, int decimals)
{
    return QString::number(value, 'f', decimals);
}

QDoubleSpinBox* planPriceBox(QWidget* parent, double lo, double hi, double step, double value)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(lo, hi);
    box->setSingleStep(step);
    box->setDecimals(2);
    box->setValue(value);
    return box;
}

// A plan's prices: above nothing, below what any listed instrument trades at.
constexpr double kPlanLowestPrice = 0.0000005;
constexpr double kPlanHighestPrice = 1000000;

// Pads to at least four digits: 7 becomes 0007. The padding lets the text sort in reloadPlans
// follow the numbers up to 9999.
QString planIdFor(int number)
{
    return QStringLiteral("%1").arg(number, 4, 10, QLatin1Char('0'));
}

} // namespace

// Reward per unit of risk, both measured as distances from the entry, so long and short plans work
// alike. Entry 100, stop 98 and target 106 give 6 / 2 = 3; the short plan 100, 102, 94 gives 3 as
// well.
double tradePlanR(double entry, double stop, double target)
{
    const double risk = std::fabs(entry - stop);
    // Guards the division below when stop and entry practically coincide. The 0 then reads as no
    // reward, and the form shows a score of 0.
    if (risk <= 0.000001)
        return 0.0;
    const double reward = std::fabs(target - entry) / risk;
    // Target and stop on one side of the entry: reaching the target loses money.
    const bool targetOnStopSide = (target - entry) * (stop - entry) > 0;
    // The product is positive just when target and stop lie on the same side. Entry 100, stop 98,
    // target 97 gives (-3) * (-2) = 6, so the ratio of 1.5 comes back as -1.5.
    return targetOnStopSide ? -reward : reward;
}

TradePlanWindow::TradePlanWindow(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(680, 540);
    // The order matters: reloadPlans needs the list and recompute needs the fields. recompute is
    // called here because the starting values were set before the signals were connected.
    buildUi();
    reloadPlans();
    recompute();
}

void TradePlanWindow::buildUi()
{
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(10, 10, 10, 10);
    outer->setSpacing(10);

    auto* left = new QVBoxLayout();
    auto* heading = new QLabel(
        QStringLiteral("<span style=\"color:#FF6B35;font-size:12pt;font-weight:bold;font-family:Tahoma,Verdana,"
                       "'Segoe UI',Arial,sans-serif\">%1</span>  <span style=\"color:#888\">%2</span>")
            .arg(translate(QString::fromLatin1(kPlanTitle)).toHtmlEscaped(),
                 translate(QStringLiteral("commit before you click Buy")).toHtmlEscaped()),
        this);
    left->addWidget(heading);

    // Created before the price boxes, which take their first instrument from its text.
    symbol_ = new QLineEdit(QStringLiteral("AAPL"), this);
    symbol_->setMaxLength(8);
    setup_ = new QComboBox(this);
    for (const char* setup : kPlanSetups)
        setup_->addItem(QString::fromLatin1(setup));
    entry_ = new InstrumentPriceBox(symbol_->text(), 100, kPlanLowestPrice, kPlanHighestPrice, this);
    stop_ = new InstrumentPriceBox(symbol_->text(), 98, kPlanLowestPrice, kPlanHighestPrice, this);
    target_ = new InstrumentPriceBox(symbol_->text(), 106, kPlanLowestPrice, kPlanHighestPrice, this);
    // Keeps the three price boxes on the typed instrument, both while the user types and when
    // onSelected puts in a stored symbol.
    connect(symbol_, &QLineEdit::textChanged, this, [this](const QString& symbol) {
        for (InstrumentPriceBox* box : {entry_, stop_, target_})
            box->setInstrument(symbol.trimmed());
    });
    qty_ = new QSpinBox(this);
    qty_->setRange(1, 1000000);
    qty_->setValue(100);
    // The lower bound of 100 keeps the divisor of the risk percentage in recompute above zero.
    account_ = planPriceBox(this, 100, 1000000000, 1000, 100000);
    account_->setSuffix(QStringLiteral(" USD"));
    confidence_ = new QSpinBox(this);
    confidence_->setRange(1, 5);
    confidence_->setValue(3);
    notes_ = new QTextEdit(this);
    // Notes are saved and restored as plain text, so pasted formatting would not survive a reload.
    notes_->setAcceptRichText(false);
    notes_->setMaximumHeight(80);
    notes_->setPlaceholderText(translate(QStringLiteral("What invalidates this thesis? Where are you wrong?")));

    auto* form = new QFormLayout();
    form->addRow(QStringLiteral("Symbol"), symbol_);
    form->addRow(QStringLiteral("Setup"), setup_);
    form->addRow(QStringLiteral("Entry"), entry_);
    form->addRow(QStringLiteral("Stop"), stop_);
    form->addRow(QStringLiteral("Target"), target_);
    form->addRow(QStringLiteral("Qty"), qty_);
    form->addRow(QStringLiteral("Account"), account_);
    form->addRow(QStringLiteral("Confidence (1-5)"), confidence_);
    form->addRow(QStringLiteral("Notes"), notes_);
    left->addLayout(form);

    auto* validated = new QGroupBox(QStringLiteral("Validated"), this);
    auto* results = new QVBoxLayout(validated);
    rLabel_ = new QLabel(QStringLiteral("R-ratio: \u2014"), validated);
    rLabel_->setStyleSheet(QStringLiteral("color:#FF6B35; font-weight:bold; font-size:13pt;"));
    riskLabel_ = new QLabel(QStringLiteral("$ risk: \u2014"), validated);
    riskLabel_->setStyleSheet(QStringLiteral("color:%1;").arg(planDownName()));
    riskPctLabel_ = new QLabel(QStringLiteral("Risk %: \u2014"), validated);
    riskPctLabel_->setStyleSheet(QStringLiteral("color:#FF6B35; font-weight:bold;"));
    expectedLabel_ = new QLabel(QStringLiteral("Expected R: \u2014"), validated);
    expectedLabel_->setStyleSheet(QStringLiteral("color:#A0A5AA;"));
    // recompute fills this label with a bold tag and a character entity, which need rich text.
    expectedLabel_->setTextFormat(Qt::RichText);
    scoreLabel_ = new QLabel(QStringLiteral("Score: \u2014"), validated);
    scoreLabel_->setStyleSheet(QStringLiteral("color:%1; font-weight:bold; font-size:14pt;").arg(planUpName()));
    for (QLabel* label : {rLabel_, riskLabel_, riskPctLabel_, expectedLabel_, scoreLabel_})
        results->addWidget(label);
    left->addWidget(validated);

    commit_ = new QPushButton(QStringLiteral("\u2713 Commit Plan"), this);
    commit_->setStyleSheet(QStringLiteral("QPushButton { background:#1e1e25; color:#ff6b35; padding:6px 14px; "
                                          "border:1px solid #2a2a33; font-weight:bold; }"));
    left->addWidget(commit_);
    left->addStretch();
    outer->addLayout(left, 3);

    auto* right = new QVBoxLayout();
    right->addWidget(new QLabel(QStringLiteral("<b style='color:#FF6B35;font-size:11pt'>%1</b>")
                                    .arg(translate(QStringLiteral("Committed plans")).toHtmlEscaped()),
                                this));
    list_ = new QListWidget(this);
    right->addWidget(list_, 1);
    auto* marks = new QHBoxLayout();
    taken_ = new QPushButton(QStringLiteral("Mark Taken"), this);
    taken_->setStyleSheet(QStringLiteral(
        "QPushButton { background:#1e1e25; color:#ff6b35; padding:4px 10px; border:1px solid #2a2a33; }"));
    skipped_ = new QPushButton(QStringLiteral("Mark Skipped"), this);
    skipped_->setStyleSheet(QStringLiteral("QPushButton { color:#FF6B35; padding:4px 10px; }"));
    marks->addWidget(taken_);
    marks->addWidget(skipped_);
    right->addLayout(marks);
    outer->addLayout(right, 2);

    // Connected last, since recompute reads all the number fields and writes all the result
    // labels. The list type is spelled out because the price boxes and the account box have
    // different pointer types.
    for (QDoubleSpinBox* box : std::initializer_list<QDoubleSpinBox*>{entry_, stop_, target_, account_})
        connect(box, &QDoubleSpinBox::valueChanged, this, &TradePlanWindow::recompute);
    for (QSpinBox* box : {qty_, confidence_})
        connect(box, &QSpinBox::valueChanged, this, &TradePlanWindow::recompute);
    connect(commit_, &QPushButton::clicked, this, &TradePlanWindow::onCommit);
    connect(list_, &QListWidget::currentRowChanged, this, &TradePlanWindow::onSelected);
    connect(taken_, &QPushButton::clicked, this, &TradePlanWindow::onMarkTaken);
    connect(skipped_, &QPushButton::clicked, this, &TradePlanWindow::onMarkSkipped);
}

// With the starting form (entry 100, stop 98, target 106, quantity 100, account 100000, confidence
// 3) the risk per unit is 2 and the ratio 3. That puts 200 dollars at risk, 0.2% of the account.
// The assumed win chance is 0.55, the expected result 0.55 * 3 - 0.45 = 1.2 R and the score 3 * 3
// * 1.2 = 10.8.
void TradePlanWindow::recompute()
{
    const double e = entry_->value();
    const double s = stop_->value();
    const double t = target_->value();
    const int q = qty_->value();
    const double a = account_->value();
    const int c = confidence_->value();
    const double r = std::fabs(e - s);
    const double rr = tradePlanR(e, s, t);
    const double dollars = q * r;
    const double pct = a > 0.000001 ? q * r / a * 100.0 : 0.0;
    // Confidence 1 to 5 maps to an assumed win chance of 45% to 65%, in steps of five points.
    const double p = 0.40 + 0.05 * c;
    // A win earns rr and a loss costs 1 R. At confidence 3 the plan breaks even at a ratio of 0.45
    // / 0.55, about 0.82.
    const double x = p * rr - (1.0 - p);
    // The floor at 0 does more than hide losing plans. A target on the stop side makes both rr and
    // x negative, and their product would be a positive score: rr -1.5 at confidence 3 gives x
    // -1.275 and would score about 5.74.
    const double score = c * rr * std::max(x, 0.0);

    // From 2 up the ratio takes the positive colour, from 1 up the accent. Anything lower,
    // including the negative ratio of a target on the stop side, takes the negative colour.
    const QString rColour = rr >= 2 ? planUpName() : rr >= 1 ? QString::fromLatin1(kPlanAccent) : planDownName();
    rLabel_->setText(translate(QStringLiteral("R-ratio: %1 : 1")).arg(planFixed(rr, 2)));
    rLabel_->setStyleSheet(QStringLiteral("color:%1; font-weight:bold; font-size:13pt;").arg(rColour));
    riskLabel_->setText(translate(QStringLiteral("$ risk: $%1")).arg(planFixed(dollars, 0)));
    // The limits themselves belong to the milder band: exactly 2% still shows the accent and
    // exactly 1% the positive colour.
    const QString pctColour = pct > 2 ? planDownName() : pct > 1 ? QString::fromLatin1(kPlanAccent) : planUpName();
    riskPctLabel_->setText(translate(QStringLiteral("Risk %: %1%")).arg(planFixed(pct, 2)));
    riskPctLabel_->setStyleSheet(QStringLiteral("color:%1; font-weight:bold;").arg(pctColour));
    const QString xColour = x > 0 ? planUpName() : x < 0 ? planDownName() : QString::fromLatin1(kPlanNeutral);
    expectedLabel_->setText(
        translate(QStringLiteral("Expected R: <b style='color:%1'>%2</b>  (p&#770;=%3%, %4 R reward / 1 R risk)"))
            .arg(xColour, planFixed(x, 2), planFixed(p * 100.0, 0), planFixed(rr, 2)));
    scoreLabel_->setText(translate(QStringLiteral("Score: %1")).arg(planFixed(score, 2)));
}

// Builds the complete set of keys for one plan from the form as it stands at the call. The account
// size is not among them, so a reloaded plan is measured against whatever account the form then
// holds.
QList<SettingChange> TradePlanWindow::planChanges(const QString& id, const QString& status) const
{
    const QString group = QLatin1String(kPlansGroup) + u'/' + id + u'/';
    return {{group + QStringLiteral("ts"), QDateTime::currentDateTime().toString(Qt::ISODate)},
            {group + QStringLiteral("symbol"), symbol_->text().trimmed().toUpper()},
            {group + QStringLiteral("setup"), setup_->currentText()},
            {group + QStringLiteral("entry"), entry_->value()},
            {group + QStringLiteral("stop"), stop_->value()},
            {group + QStringLiteral("target"), target_->value()},
            {group + QStringLiteral("qty"), qty_->value()},
            {group + QStringLiteral("confidence"), confidence_->value()},
            {group + QStringLiteral("notes"), notes_->toPlainText()},
            {group + QStringLiteral("status"), status}};
}

void TradePlanWindow::onCommit()
{
    const QString title = QString::fromLatin1(kPlanTitle);
    // Refused here because recompute does not stop at such a plan; it merely shows a ratio of 0.
    if (entry_->value() == stop_->value()) {
        ToastManager::instance().showToast(ToastManager::Warning, title,
                                           QStringLiteral("Stop equals entry \u2014 undefined risk."));
        return;
    }
    // A plan still on its way holds its id.
    int highest = 0;
    // The new id is one above the highest: with 0003 and 0007 present the plan becomes 0008. A
    // group whose name is not a number converts to 0 and has no effect.
    for (const QString& group : settingChildGroups(QLatin1String(kPlansGroup)))
        highest = std::max(highest, group.toInt());
    // Read now and captured by value, so both messages name the symbol as it was at the click,
    // even if the form changes before the callback runs.
    const QString symbol = symbol_->text().trimmed().toUpper();
    // Committed once the file holds it; one the store did not take is not shown as committed,
    // and the form stays for another try.
    writeSettingsBehindThen(this, planChanges(planIdFor(highest + 1), QStringLiteral("PENDING")),
                            [this, title, symbol](bool written) {
                                if (!written) {
                                    ToastManager::instance().showToast(
                                        ToastManager::Error, title,
                                        QStringLiteral("Plan for %1 was not saved: the settings store could not be "
                                                       "written.")
                                            .arg(symbol));
                                    return;
                                }
                                // The new row is read back from the store rather than built from
                                // the form.
                                reloadPlans();
                                ToastManager::instance().showToast(ToastManager::Info, title,
                                                                   translate(QStringLiteral("Plan committed for %1")).arg(symbol));
                            });
}

// Clearing the list discards the items and the selection with them, so a plan has to be selected
// again before it can be marked.
void TradePlanWindow::reloadPlans()
{
    list_->clear();
    SettingsBatch settings;
    settings.beginGroup(QLatin1String(kPlansGroup));
    QStringList ids = settings.childGroups();
    ids.sort(Qt::CaseSensitive);
    for (const QString& id : ids) {
        settings.beginGroup(id);
        // A plan without a stored status counts as pending.
        const QString status = settings.value(QStringLiteral("status"), QStringLiteral("PENDING")).toString();
        // All five values are filled in by one arg call, so a %1 inside stored text is not taken
        // for a placeholder. The first 16 characters of the ISO time stamp end at the minutes.
        const QString text = QStringLiteral("[%1] %2 %3 \u2014 %4 \u2014 %5")
                                 .arg(id, settings.value(QStringLiteral("symbol")).toString(),
                                      settings.value(QStringLiteral("setup")).toString(), status,
                                      settings.value(QStringLiteral("ts")).toString().left(16));
        settings.endGroup();
        auto* item = new QListWidgetItem(text, list_);
        // onSelected and markSelected find the plan through this id, not by parsing the row text.
        item->setData(Qt::UserRole, id);
        // A status other than these two, pending included, gets the orange.
        const QColor colour = status == QLatin1String("TAKEN")     ? uiPalette().positive
                              : status == QLatin1String("SKIPPED") ? QColor(0x70, 0x74, 0x7a)
                                                                   : QColor(0xff, 0x6b, 0x35);
        item->setForeground(colour);
    }
}

// Replaces what is in the form with the stored plan; unsaved input is lost. The row is -1 when the
// list has no current item, and nothing is loaded then.
void TradePlanWindow::onSelected(int row)
{
    const QListWidgetItem* item = row < 0 ? nullptr : list_->item(row);
    if (!item)
        return;
    SettingsBatch settings;
    settings.beginGroup(QLatin1String(kPlansGroup));
    settings.beginGroup(item->data(Qt::UserRole).toString());
    // Set before the prices, because a changed symbol passes the new instrument to the price boxes
    // at once.
    symbol_->setText(settings.value(QStringLiteral("symbol")).toString());
    const int setupIndex = setup_->findText(settings.value(QStringLiteral("setup")).toString());
    // An unknown setup name gives -1 and leaves the combo box on its previous choice.
    if (setupIndex >= 0)
        setup_->setCurrentIndex(setupIndex);
    // The fallbacks repeat the form's starting values, so a plan with missing keys still loads
    // usable numbers.
    entry_->setValue(settings.value(QStringLiteral("entry"), 100.0).toDouble());
    stop_->setValue(settings.value(QStringLiteral("stop"), 98.0).toDouble());
    target_->setValue(settings.value(QStringLiteral("target"), 106.0).toDouble());
    qty_->setValue(settings.value(QStringLiteral("qty"), 100).toInt());
    confidence_->setValue(settings.value(QStringLiteral("confidence"), 3).toInt());
    notes_->setPlainText(settings.value(QStringLiteral("notes")).toString());
    // The setters above may already have run this on a half-loaded form, mixing old and new
    // values; this run sees the complete plan.
    recompute();
}

// Touches one key, so the plan's other stored values stay as committed whatever the form now
// shows.
void TradePlanWindow::markSelected(const char* status)
{
    const QListWidgetItem* item = list_->currentItem();
    if (!item)
        return;
    const QString key = QLatin1String(kPlansGroup) + u'/' + item->data(Qt::UserRole).toString() + QStringLiteral("/status");
    // The key is a complete string by now, so the callback does not depend on the item, which
    // reloadPlans deletes. The list is rebuilt whether or not the write succeeded and shows the
    // status the store returns.
    writeSettingsBehindThen(this, {{key, QString::fromLatin1(status)}}, [this](bool) { reloadPlans(); });
}

void TradePlanWindow::onMarkTaken()
{
    markSelected("TAKEN");
}

void TradePlanWindow::onMarkSkipped()
{
    markSelected("SKIPPED");
}

} // namespace veltrane
