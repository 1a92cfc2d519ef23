/*
 * Fills a dialog with read-only lines in a table, with a footnote below and a button that copies
 * the lot as tab-separated text. The column count is fixed at construction, and the adding methods
 * all start from appendRow, then set text, colours and spans on the items it made. A span from the
 * first column marks a full-width line, and the copied text relies on that mark. Painting of the
 * table stays off until the first show, which also sizes columns and rows.
 */
#include "charts/ChartReadoutDialog.h"

#include "ui/UiFont.h"
#include "ui/UiPalette.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QShowEvent>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr int kReadoutDialogWidth = 680;
constexpr int kReadoutDialogHeight = 620;
constexpr int kReadoutMargin = 10;
constexpr int kReadoutSpacing = 6;
constexpr double kReadoutTitlePt = 9.0;
constexpr double kReadoutNotePt = 8.0;
constexpr int kReadoutFirstColumnMin = 100;
constexpr int kReadoutMiddleColumnMin = 80;
constexpr int kReadoutCopyCharsPerRow = 48;
constexpr char kReadoutCopyText[] = "Copy";

// Read when a line is added, so a theme switch later does not recolour the readout.
QColor readoutToneColour(ReadoutTone tone)
{
    const UiPalette& palette = uiPalette();
    switch (tone) {
    case ReadoutTone::Muted:
        return palette.textMuted;
    case ReadoutTone::Dim:
        return palette.textDim;
    case ReadoutTone::Accent:
        return palette.accent;
    case ReadoutTone::Up:
        return palette.positive;
    case ReadoutTone::Down:
        return palette.negative;
    case ReadoutTone::Plain:
        break;
    }
    return palette.textPrimary;
}

void setReadoutWindowText(QLabel* label, const QColor& colour)
{
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    label->setPalette(palette);
}

} // namespace

// None or one header gives a single column; from two headers on there is one column per header.
// The sections, fields and rows added later all follow this count.
ChartReadoutDialog::ChartReadoutDialog(const QString& title, const QStringList& headers, QWidget* parent)
    : QDialog(parent), columnCount_(headers.size() >= 2 ? int(headers.size()) : 1)
{
    setWindowTitle(title);
    setSizeGripEnabled(true);
    resize(kReadoutDialogWidth, kReadoutDialogHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kReadoutMargin, kReadoutMargin, kReadoutMargin, kReadoutMargin);
    layout->setSpacing(kReadoutSpacing);

    title_ = new QLabel(title, this);
    title_->setFont(uiFont(kReadoutTitlePt, true));
    setReadoutWindowText(title_, uiPalette().accent);
    layout->addWidget(title_);

    table_ = new QTableWidget(0, columnCount_, this);
    table_->setHorizontalHeaderLabels(headers);
    table_->verticalHeader()->setVisible(false);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setAlternatingRowColors(true);
    table_->setWordWrap(true);
    table_->setShowGrid(false);
    // The last column takes what width remains, which is why showEvent leaves it out.
    table_->horizontalHeader()->setStretchLastSection(true);
    // Lines appended before the first show cause no repaints.
    table_->setUpdatesEnabled(false);
    layout->addWidget(table_, 1);

    footnote_ = new QLabel(this);
    footnote_->setFont(uiFont(kReadoutNotePt, false));
    footnote_->setWordWrap(true);
    footnote_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    setReadoutWindowText(footnote_, uiPalette().textMuted);
    layout->addWidget(footnote_);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // The action role leaves the dialog open on a click, while Close has the reject role and
    // raises rejected.
    QPushButton* copy = buttons->addButton(QString::fromLatin1(kReadoutCopyText), QDialogButtonBox::ActionRole);
    connect(copy, &QPushButton::clicked, this, &ChartReadoutDialog::copyToClipboard);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

int ChartReadoutDialog::appendRow()
{
    const int row = table_->rowCount();
    table_->insertRow(row);
    // The adding methods use item() without a null test and rely on this loop. The table owns the
    // items.
    for (int column = 0; column < columnCount_; ++column)
        table_->setItem(row, column, new QTableWidgetItem);
    return row;
}

void ChartReadoutDialog::spanFirstCell(int row)
{
    // With one column the cell already fills the row. Otherwise the span tells readoutText to
    // write this row as one cell, without tabs.
    if (columnCount_ > 1)
        table_->setSpan(row, 0, 1, columnCount_);
}

void ChartReadoutDialog::addSection(const QString& text)
{
    const int row = appendRow();
    QTableWidgetItem* item = table_->item(row, 0);
    item->setText(text);
    item->setForeground(readoutToneColour(ReadoutTone::Accent));
    item->setFont(uiFont(kReadoutTitlePt, true));
    spanFirstCell(row);
}

void ChartReadoutDialog::addNote(const QString& text)
{
    const int row = appendRow();
    QTableWidgetItem* item = table_->item(row, 0);
    item->setText(text);
    item->setForeground(readoutToneColour(ReadoutTone::Muted));
    item->setFont(uiFont(kReadoutNotePt, false));
    spanFirstCell(row);
}

void ChartReadoutDialog::addField(const QString& label, const QString& value, ReadoutTone tone)
{
    const int row = appendRow();
    if (columnCount_ == 1) {
        QTableWidgetItem* item = table_->item(row, 0);
        item->setText(label + QStringLiteral("  ") + value);
        item->setForeground(readoutToneColour(tone));
        return;
    }
    QTableWidgetItem* labelItem = table_->item(row, 0);
    labelItem->setText(label);
    labelItem->setForeground(readoutToneColour(ReadoutTone::Muted));
    QTableWidgetItem* valueItem = table_->item(row, 1);
    valueItem->setText(value);
    valueItem->setForeground(readoutToneColour(tone));
    // The value takes the columns left: with 4 columns it spans 3, with 2 there is nothing to
    // merge. Starting at column 1 leaves the first cell's span at 1, so the copy keeps label and
    // value apart with a tab.
    if (columnCount_ > 2)
        table_->setSpan(row, 1, 1, columnCount_ - 1);
}

void ChartReadoutDialog::addRow(const QStringList& cells, ReadoutTone tone)
{
    const int row = appendRow();
    const QColor toneColour = readoutToneColour(tone);
    for (int column = 0; column < columnCount_; ++column) {
        QTableWidgetItem* item = table_->item(row, column);
        // Cells beyond the column count are dropped, and a short list leaves the remaining cells
        // blank.
        if (column < cells.size())
            item->setText(cells.at(column));
        if (column == 0) {
            item->setForeground(uiPalette().textSecondary);
            continue;
        }
        item->setForeground(toneColour);
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    }
}

void ChartReadoutDialog::setFootnote(const QString& text)
{
    footnote_->setText(text);
}

QString ChartReadoutDialog::readoutText() const
{
    QString text;
    // A guess to save regrowing, with 2 added for the header and footnote lines: 20 rows reserve
    // 22 x 48 = 1056 characters. Longer text still fits.
    text.reserve(qsizetype(table_->rowCount() + 2) * kReadoutCopyCharsPerRow);
    // A header without a label has no item, so null reads as empty text.
    const auto cellText = [](const QTableWidgetItem* item) { return item ? item->text() : QString(); };
    for (int column = 0; column < columnCount_; ++column) {
        if (column > 0)
            text += QLatin1Char('\t');
        text += cellText(table_->horizontalHeaderItem(column));
    }
    text += QLatin1Char('\n');
    for (int row = 0; row < table_->rowCount(); ++row) {
        if (table_->columnSpan(row, 0) >= 2) {
            text += cellText(table_->item(row, 0));
        } else {
            for (int column = 0; column < columnCount_; ++column) {
                if (column > 0)
                    text += QLatin1Char('\t');
                text += cellText(table_->item(row, column));
            }
        }
        text += QLatin1Char('\n');
    }
    text += footnote_->text();
    text += QLatin1Char('\n');
    return text;
}

void ChartReadoutDialog::copyToClipboard()
{
    // The clipboard belongs to the GUI application; under a bare QCoreApplication there is none to
    // ask for.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    if (QClipboard* clipboard = QGuiApplication::clipboard())
        clipboard->setText(readoutText());
}

void ChartReadoutDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (!sized_) {
        // Sized once, so widths the user has dragged survive hiding and showing again.
        sized_ = true;
        const int width = std::max(table_->viewport()->width(), kMinSizingWidth);
        if (columnCount_ >= 2) {
            // Integer shares of the width: at 640 with 4 columns the first gets 192, the two
            // middle ones 640 / 5 = 128 each and the last the rest. With 9 columns 640 / 10 = 64
            // is raised to 80.
            table_->setColumnWidth(0, std::max(kReadoutFirstColumnMin, 3 * width / 10));
            for (int column = 1; column < columnCount_ - 1; ++column)
                table_->setColumnWidth(column, std::max(kReadoutMiddleColumnMin, width / (columnCount_ + 1)));
        }
        // Heights come after the widths, as wrapped text needs a known column width.
        table_->resizeRowsToContents();
    }
    table_->setUpdatesEnabled(true);
}

} // namespace veltrane
