// The chart's written readouts (a bar's autopsy, a price's dossier) in one modal table:
// the caller appends sections, notes, fields and rows in reading order, sets a footnote
// and runs it; "Copy" puts the same text on the clipboard as tab-separated lines.
#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QLabel;
class QTableWidget;
class QShowEvent;

namespace veltrane {

// The colour of a field's value or a row's cells; any other value draws as Plain.
enum class ReadoutTone : int { Plain = 0, Muted = 1, Dim = 2, Accent = 3, Up = 4, Down = 5 };

class ChartReadoutDialog : public QDialog {
    Q_OBJECT
public:
    // Viewports narrower than this are sized as if they were this wide.
    static constexpr int kMinSizingWidth = 620;

    // Fewer than two headers make one column.
    ChartReadoutDialog(const QString& title, const QStringList& headers, QWidget* parent = nullptr);

    void addSection(const QString& text);
    void addNote(const QString& text);
    void addField(const QString& label, const QString& value, ReadoutTone tone);
    // Cells past the column count are dropped, missing ones left empty.
    void addRow(const QStringList& cells, ReadoutTone tone);
    void setFootnote(const QString& text);

    // The header line, one line per table row and the footnote, each ending in a line feed.
    QString readoutText() const;
    Q_SLOT void copyToClipboard();

    int columnCount() const { return columnCount_; }
    QTableWidget* table() const { return table_; }
    QLabel* footnoteLabel() const { return footnote_; }
    QLabel* titleLabel() const { return title_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    // A new last row with an item in every column.
    int appendRow();
    void spanFirstCell(int row);

    QLabel* title_ = nullptr;
    QTableWidget* table_ = nullptr;
    QLabel* footnote_ = nullptr;
    int columnCount_ = 1;
    bool sized_ = false;
};

} // namespace veltrane
