#include "panels/quant/RiskParityWindow.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPainter>
#include <QRegularExpression>
#include <QSpinBox>
#include <QVBoxLayout>

namespace veltrane {

namespace {

constexpr char kRiskParityTitle[] = "Risk Parity";
constexpr char kRiskParityDefaultBasket[] = "SPY, TLT, GLD";
constexpr int kRiskParityMaxLookbackDays = 1000;
// A typed basket longer than this is cut: the inputs are a few tickers, not a file.
constexpr int kRiskParityMaxBasketChars = 1000;

} // namespace

RiskParityWindow::RiskParityWindow(EngineHandle* engine, QWidget* parent) : PerfPanel(parent), engine_(engine) {}

void RiskParityWindow::buildUi()
{
    if (basketEdit_)
        return;
    auto* layout = new QVBoxLayout(this);
    auto* form = new QFormLayout;
    basketEdit_ = new QLineEdit(QString::fromLatin1(kRiskParityDefaultBasket), this);
    basketEdit_->setMaxLength(kRiskParityMaxBasketChars);
    lookbackBox_ = new QSpinBox(this);
    lookbackBox_->setRange(2, kRiskParityMaxLookbackDays);
    lookbackBox_->setValue(kDefaultLookbackDays);
    lookbackBox_->setSuffix(QStringLiteral(" d"));
    form->addRow(tr("Basket"), basketEdit_);
    form->addRow(tr("Look-back"), lookbackBox_);
    layout->addLayout(form);
    layout->addStretch(1);
    connect(basketEdit_, &QLineEdit::editingFinished, this, &RiskParityWindow::onInputsChanged);
    connect(lookbackBox_, &QSpinBox::valueChanged, this, &RiskParityWindow::onInputsChanged);
}

QStringList RiskParityWindow::parseBasket(const QString& text)
{
    static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
    QStringList symbols;
    for (const QString& part : text.split(separators, Qt::SkipEmptyParts)) {
        const QString symbol = part.toUpper();
        if (!symbols.contains(symbol))
            symbols.append(symbol);
    }
    return symbols;
}

void RiskParityWindow::recompute()
{
    if (basketEdit_)
        basket_ = parseBasket(basketEdit_->text());
    if (lookbackBox_)
        lookbackDays_ = lookbackBox_->value();
    ++recomputeCount_;
}

QString RiskParityWindow::pendingText() const
{
    return QStringLiteral("%1 — not built yet").arg(QString::fromLatin1(kRiskParityTitle));
}

void RiskParityWindow::onInputsChanged()
{
    recompute();
    markContentDirty();
}

void RiskParityWindow::onTick()
{
    if (!isVisible())
        return;
    recompute();
    markContentDirty();
}

void RiskParityWindow::paintContent(QPainter& painter, const QRect& rect)
{
    // Opaque: the panel paints every pixel itself.
    painter.fillRect(rect, palette().color(QPalette::Window));
    painter.setPen(palette().color(QPalette::PlaceholderText));
    const QString basketLine = basket_.join(QStringLiteral(" · "));
    painter.drawText(rect, Qt::AlignCenter | Qt::TextWordWrap,
                     basketLine.isEmpty() ? pendingText() : pendingText() + QLatin1Char('\n') + basketLine);
}

} // namespace veltrane
