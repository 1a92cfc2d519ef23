/*
 * Builds a form of value labels once and rewrites their text whenever the snapshot store signals.
 * Each signal carries no data: the slot reads the stored JSON again, has AccountV2Workspace turn
 * it into a record and passes that to applySnapshot. An empty body goes to clearSnapshot instead,
 * while a body the engine rejects changes nothing. The static text and colour helpers hold no
 * window state, so they work on whatever label they are given.
 */
#include "zorevav/AccountWindow.h"
#include "ui/dense/DenseFormats.h"

#include "engine/AccountV2Workspace.h"
#include "engine/EngineError.h"
#include "marketdata/DepthBook.h"
#include "marketdata/SnapshotStore.h"
#include "settings/DisplayZone.h"
#include "ui/ApplicationStyle.h"
#include "ui/Translate.h"
#include "ui/UiPalette.h"

#include <QDateTime>
#include <QFormLayout>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

#include <cstring>

namespace veltrane {
namespace {

constexpr char kAccountRowLabelStyle[] =
    "QLabel { color: #a0a5aa; font-family:'Tahoma','Verdana','Segoe UI','Arial',sans-serif; font-size: 10pt; }";
constexpr char kAccountPlainValueStyle[] = "QLabel { color: #f0f0f0; font-family:'Tahoma','Verdana','Segoe UI','Arial',"
                                           "sans-serif;          font-size: 11pt; font-weight: 600; }";
constexpr char kAccountStrongValueStyle[] = "QLabel { color: #3b82f6; font-family:'Tahoma','Verdana','Segoe UI','Arial',"
                                            "sans-serif;          font-size: 11pt; font-weight: 700; }";
// Must match the colour text inside kAccountStrongValueStyle exactly, since accountRecolourBySign
// finds it by string replacement. If the two differ, the replacement does nothing and the label
// stays blue.
constexpr char kAccountStrongColour[] = "color: #3b82f6";
constexpr char kAccountFooterStyle[] = "color: #a0a5aa; font-size: 9pt;";
constexpr char kAccountNoValue[] = "—";
constexpr char kNoBrokerAccount[] = "no broker account connected";

// The fixed text fields end at their first NUL or at the end of the field, never past it.
template <size_t N>
QString accountFieldText(const char (&field)[N])
{
    // A field filled to its last byte has no NUL: a char[4] holding ABCD gives length 4, while AB
    // followed by NULs gives 2.
    const void* end = std::memchr(field, '\0', N);
    const qsizetype length = end ? static_cast<const char*>(end) - field : qsizetype(N);
    return QString::fromUtf8(field, length);
}

// Starts from the constant style, not from the label's current sheet, whose blue may already have
// been replaced by an earlier call. Zero takes the muted colour, and so does NaN, because both
// comparisons fail.
void accountRecolourBySign(QLabel* label, double value)
{
    const UiPalette& palette = uiPalette();
    const QColor colour = value > 0 ? palette.positive : value < 0 ? palette.negative : palette.textMuted;
    QString style = QString::fromLatin1(kAccountStrongValueStyle);
    style.replace(QLatin1String(kAccountStrongColour), QStringLiteral("color: ") + colour.name());
    label->setStyleSheet(style);
}

} // namespace

// The form must exist before onAccountIngested runs, since that slot writes to its labels. The
// direct call at the end shows a snapshot that was stored before this window connected.
AccountWindow::AccountWindow(EngineHandle* engine, QWidget* parent) : QWidget(parent), engine_(engine)
{
    setWindowTitle(QStringLiteral("Account"));
    setMinimumSize(380, 360);
    buildForm();
    connect(&SnapshotStore::instance(), &SnapshotStore::accountIngested, this, &AccountWindow::onAccountIngested);
    onAccountIngested();
}

QLabel* AccountWindow::makeRowLabel(const QString& text)
{
    auto* label = new QLabel(text, this);
    label->setStyleSheet(QString::fromLatin1(kAccountRowLabelStyle));
    return label;
}

void AccountWindow::buildForm()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 14, 18, 14);
    layout->setSpacing(8);
    layout->addWidget(makeCapsLabel(QStringLiteral("Account")));

    auto* form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setHorizontalSpacing(14);
    form->setVerticalSpacing(8);
    // The caption doubles as the value label's object name, which is the key valueLabel searches
    // by. Changing a caption therefore also changes what callers must pass to find its row. Each
    // value starts as the dash until a record fills it.
    const auto addRow = [this, form](const char* caption, bool strong) {
        auto* value = new QLabel(QString::fromUtf8(kAccountNoValue), this);
        value->setStyleSheet(QString::fromLatin1(strong ? kAccountStrongValueStyle : kAccountPlainValueStyle));
        value->setTextInteractionFlags(Qt::TextSelectableByMouse);
        value->setObjectName(QString::fromLatin1(caption));
        form->addRow(makeRowLabel(QString::fromLatin1(caption)), value);
        return value;
    };
    accountId_ = addRow("Account ID", false);
    accountType_ = addRow("Account Type", false);
    cashBalance_ = addRow("Cash Balance", true);
    buyingPower_ = addRow("Buying Power", true);
    equity_ = addRow("Equity", true);
    dayPnl_ = addRow("Day P&L ($)", true);
    dayPnlPercent_ = addRow("Day P&L (%)", true);
    openPositions_ = addRow("Open Positions", false);
    openOrders_ = addRow("Open Orders", false);
    layout->addLayout(form);
    layout->addStretch();

    footer_ = new QLabel(QString::fromUtf8(kAccountNoValue), this);
    footer_->setStyleSheet(QString::fromLatin1(kAccountFooterStyle));
    layout->addWidget(footer_);
}

// An empty name is turned away first, because findChild could match it to an unrelated label, such
// as a row caption that has no object name.
QLabel* AccountWindow::valueLabel(const QString& rowLabel) const
{
    return rowLabel.isEmpty() ? nullptr : findChild<QLabel*>(rowLabel, Qt::FindDirectChildrenOnly);
}

void AccountWindow::onAccountIngested()
{
    const QByteArray body = SnapshotStore::instance().accountJson();
    // Only a connected broker's session stores an account.
    if (body.isEmpty()) {
        clearSnapshot();
        return;
    }
    try {
        const AccountV2Workspace workspace = AccountV2Workspace::computeFromJson(body);
        // A workspace without a result leaves the form as it stands, just as an EngineError does.
        if (const AccountV2Result* record = workspace.result())
            applySnapshot(*record);
    } catch (const EngineError&) {
        // An unusable snapshot keeps what the form shows.
    }
}

void AccountWindow::clearSnapshot()
{
    const QString none = QString::fromUtf8(kAccountNoValue);
    for (QLabel* label : {accountId_, accountType_, cashBalance_, buyingPower_, equity_, openPositions_})
        label->setText(none);
    // These two labels also get their style back, because applySnapshot colours them by sign and a
    // dash would otherwise keep the last gain or loss colour.
    for (QLabel* label : {dayPnl_, dayPnlPercent_}) {
        label->setText(none);
        label->setStyleSheet(QString::fromLatin1(kAccountStrongValueStyle));
    }
    footer_->setText(translate(QString::fromLatin1(kNoBrokerAccount)));
}

// Overwrites the labels in place, so a later record needs no clearing first. The id and type are
// fixed char fields and go through accountFieldText, which copes with a missing NUL.
void AccountWindow::applySnapshot(const AccountV2Result& record)
{
    accountId_->setText(accountFieldText(record.id));
    accountType_->setText(accountFieldText(record.type));
    setMoneyLabel(cashBalance_, record.cash_balance);
    setMoneyLabel(buyingPower_, record.buying_power);
    setMoneyLabel(equity_, record.equity);
    setSignedMoneyLabel(dayPnl_, record.day_pnl_dollars);
    setSignedPercentLabel(dayPnlPercent_, record.day_pnl_pct);
    openPositions_->setText(QString::number(record.open_positions));
    // The time shown is the clock reading when the labels are written, not a value from the
    // record. It is taken as UTC and then moved to the display zone.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(depthClockMs(), Qt::UTC);
    const QString shownAt = toDisplayTime(now).toString(QStringLiteral("HH:mm:ss"));
    footer_->setText(translate(QStringLiteral("as of %1")).arg(shownAt));
}

QString AccountWindow::usMoneyText(double value)
{
    static const QLocale english(QLocale::English, QLocale::UnitedStates);
    return english.toString(value, 'f', 2);
}

QString AccountWindow::signedUsMoneyText(double value)
{
    return dense::moneyText(value, {2, true, true});
}

// Takes a fraction, not a percentage: 0.01234 gives +1.234% and -0.005 gives -0.500%. The minus
// sign comes from the number itself, so only a plus is added, and zero has no sign.
QString AccountWindow::signedPercentText(double fraction)
{
    const double percent = fraction * 100.0;
    return QStringLiteral("%1%2%").arg(percent > 0 ? QStringLiteral("+") : QString(), QString::number(percent, 'f', 3));
}

void AccountWindow::setMoneyLabel(QLabel* label, double value)
{
    label->setText(dense::moneyText(value, {2, false, true}));
}

void AccountWindow::setSignedMoneyLabel(QLabel* label, double value)
{
    label->setText(signedUsMoneyText(value));
    accountRecolourBySign(label, value);
}

// The fraction can choose the colour directly, as multiplying by 100 does not change its sign.
void AccountWindow::setSignedPercentLabel(QLabel* label, double fraction)
{
    label->setText(signedPercentText(fraction));
    accountRecolourBySign(label, fraction);
}

} // namespace veltrane
