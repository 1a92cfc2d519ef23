#include "alerts/BookAlertDialog.h"

#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QUuid>
#include <QVBoxLayout>

namespace veltrane {
namespace {

constexpr int kBookDialogMinWidth = 420;
constexpr int kBookDialogSymbolMax = 16;
constexpr int kBookDialogNoteMax = 120;
constexpr double kBookDialogThresholdMax = 1000000.0;
constexpr int kBookDialogRearmMaxSecs = 86400;
constexpr int kBookDialogExplanationPt = 9;
constexpr int kBookMetricRegime = 1;
constexpr int kBookMetricZeroDte = 5;

const char kBookDialogRearmTip[] =
    "0 = one-shot: stays FIRED until you reset it.\nN = re-arm automatically N seconds after firing.\n"
    "The book keeps moving all session, so a re-arm of a few minutes is usually what you want here.";

} // namespace

BookAlertDialog::BookAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& defaultSymbol)
    : QDialog(parent)
{
    setWindowTitle(translate(editing ? QStringLiteral("Edit Book Alert") : QStringLiteral("New Book Alert")));
    setMinimumWidth(kBookDialogMinWidth);

    auto* form = new QFormLayout;
    symbolBox = new QLineEdit(editing ? editing->symbol : defaultSymbol, this);
    symbolBox->setObjectName(QStringLiteral("bookSymbol"));
    symbolBox->setMaxLength(kBookDialogSymbolMax);
    symbolBox->setPlaceholderText(translate(QStringLiteral("ES, NQ, SPX, ...")));
    form->addRow(QStringLiteral("Symbol:"), symbolBox);

    metricBox = new QComboBox(this);
    metricBox->setObjectName(QStringLiteral("bookMetric"));
    for (int code = 1; code <= 5; ++code)
        metricBox->addItem(bookMetricDescription(code), code);
    if (editing) {
        const int index = metricBox->findData(editing->book_metric);
        metricBox->setCurrentIndex(index >= 0 ? index : 0);
    }
    form->addRow(QStringLiteral("Watch:"), metricBox);

    directionBox = new QComboBox(this);
    directionBox->setObjectName(QStringLiteral("bookDirection"));
    directionBox->addItem(translate(QStringLiteral("crosses up through")), 0);
    directionBox->addItem(translate(QStringLiteral("crosses down through")), 1);
    directionBox->setCurrentIndex(editing && editing->op == 1 ? 1 : 0);
    directionLabel = new QLabel(QStringLiteral("Direction:"), this);
    form->addRow(directionLabel, directionBox);

    thresholdBox = new QDoubleSpinBox(this);
    thresholdBox->setObjectName(QStringLiteral("bookThreshold"));
    thresholdBox->setRange(0.0, kBookDialogThresholdMax);
    thresholdBox->setDecimals(2);
    thresholdBox->setSingleStep(1.0);
    thresholdBox->setValue(editing ? editing->threshold : 0.0);
    thresholdLabel = new QLabel(QStringLiteral("Threshold:"), this);
    form->addRow(thresholdLabel, thresholdBox);

    rearmBox = new QSpinBox(this);
    rearmBox->setObjectName(QStringLiteral("bookRearm"));
    rearmBox->setRange(0, kBookDialogRearmMaxSecs);
    rearmBox->setSuffix(QStringLiteral(" s"));
    rearmBox->setSpecialValueText(translate(QStringLiteral("off — fire once")));
    rearmBox->setToolTip(translate(QString::fromUtf8(kBookDialogRearmTip)));
    rearmBox->setValue(editing ? editing->cooldown_secs : 0);
    form->addRow(QStringLiteral("Re-arm after:"), rearmBox);

    noteBox = new QLineEdit(editing ? editing->note : QString(), this);
    noteBox->setObjectName(QStringLiteral("bookNote"));
    noteBox->setMaxLength(kBookDialogNoteMax);
    noteBox->setPlaceholderText(translate(QStringLiteral("Optional — context for your future self")));
    form->addRow(QStringLiteral("Note:"), noteBox);

    explanationLabel = new QLabel(this);
    explanationLabel->setObjectName(QStringLiteral("bookExplanation"));
    explanationLabel->setWordWrap(true);
    QFont font = explanationLabel->font();
    font.setPointSize(kBookDialogExplanationPt);
    explanationLabel->setFont(font);
    QPalette palette = explanationLabel->palette();
    palette.setColor(QPalette::WindowText, uiPalette().textMuted);
    explanationLabel->setPalette(palette);

    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttonBox->button(QDialogButtonBox::Ok)->setText(editing ? QStringLiteral("Save") : QStringLiteral("Create"));
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(explanationLabel);
    layout->addWidget(buttonBox);

    if (editing) {
        keptId = editing->id;
        keptArmed = editing->armed;
        keptCreated = editing->created;
    }

    connect(metricBox, &QComboBox::currentIndexChanged, this, &BookAlertDialog::refreshForm);
    connect(directionBox, &QComboBox::currentIndexChanged, this, &BookAlertDialog::refreshForm);
    connect(thresholdBox, &QDoubleSpinBox::valueChanged, this, &BookAlertDialog::refreshForm);
    connect(symbolBox, &QLineEdit::textChanged, this, &BookAlertDialog::refreshForm);
    refreshForm();
}

int BookAlertDialog::selectedMetric() const
{
    return metricBox->currentData().toInt();
}

void BookAlertDialog::refreshForm()
{
    const int metric = selectedMetric();
    const bool usesThreshold = metric != kBookMetricRegime;
    thresholdBox->setVisible(usesThreshold);
    thresholdLabel->setVisible(usesThreshold);
    directionBox->setVisible(metric == kBookMetricZeroDte);
    directionLabel->setVisible(metric == kBookMetricZeroDte);
    thresholdBox->setSuffix(metric == kBookMetricZeroDte ? QStringLiteral(" %")
                                                         : QStringLiteral(" ") + translate(QStringLiteral("pts")));
    thresholdBox->setSingleStep(1.0);

    AlertEntry preview;
    preview.symbol = symbolBox->text().trimmed().toUpper();
    preview.book_metric = metric;
    preview.op = directionBox->currentData().toInt();
    preview.threshold = usesThreshold ? thresholdBox->value() : 0.0;
    explanationLabel->setText(bookRuleExplanation(preview));

    const bool complete = !preview.symbol.isEmpty() && (!usesThreshold || thresholdBox->value() > 0);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

void openBookAlertDialog(QWidget* parent, const AlertEntry* editing, const QString& symbol,
                         AlertsWindow::AlertAccepted accepted)
{
    auto* dialog = new BookAlertDialog(parent, editing, symbol);
    openAlertEditor(dialog, [dialog] { return dialog->toEntry(); }, std::move(accepted));
}

AlertEntry BookAlertDialog::toEntry() const
{
    AlertEntry entry;
    entry.id = keptId.isEmpty() ? QUuid::createUuid().toString(QUuid::WithoutBraces) : keptId;
    entry.symbol = symbolBox->text().trimmed().toUpper();
    entry.book_metric = selectedMetric();
    entry.op = directionBox->currentData().toInt();
    entry.threshold = entry.book_metric == kBookMetricRegime ? 0.0 : thresholdBox->value();
    entry.armed = keptArmed;
    entry.fired = false;
    entry.created = keptCreated.isValid() ? keptCreated : QDateTime::currentDateTimeUtc();
    entry.note = noteBox->text().trimmed();
    entry.cooldown_secs = rearmBox->value();
    return entry;
}

} // namespace veltrane
