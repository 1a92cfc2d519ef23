// Named bracket templates kept in the settings group "brackets": listed, edited, saved,
// deleted and handed on to the order ticket through templateApplied.
#pragma once

#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>

class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTextEdit;

namespace veltrane {

class BracketTemplateWindow : public QWidget {
    Q_OBJECT
public:
    explicit BracketTemplateWindow(QWidget* parent = nullptr);

    // The dialogs the panel asks through; tests put their answers in.
    using TextPrompt = std::function<QString(bool* ok)>;
    using Notice = std::function<void(const QString& title, const QString& text)>;
    void setTextPrompt(TextPrompt prompt) { textPrompt_ = std::move(prompt); }
    void setNotice(Notice notice) { notice_ = std::move(notice); }

    QListWidget* templateList() const { return list_; }
    QLineEdit* nameEdit() const { return name_; }
    QSpinBox* qtyBox() const { return qty_; }
    QDoubleSpinBox* entryOffsetBox() const { return entryOff_; }
    QDoubleSpinBox* targetBox() const { return tpR_; }
    QDoubleSpinBox* stopBox() const { return slR_; }
    QTextEdit* notesEdit() const { return notes_; }

signals:
    // Offset in percent of the mid; take-profit and stop-loss as multiples of the risk.
    void templateApplied(const QString& name, int qty, double entryOffsetPct, double tpR, double slR);

public slots:
    void onSelected(int row);
    void onSave();
    void onDelete();
    void onApply();
    void onNew();

private:
    void buildUi();
    QStringList templateNames() const;
    void reloadTemplates();
    void loadTemplate(const QString& name);
    // Handed to the settings writer; once it is in the file the list shows it, selected,
    // and when the file refused it the user is told and the form stays as typed.
    void saveTemplate(const QString& name);
    void selectName(const QString& name);
    void tellNotSaved(const QString& name);

    QListWidget* list_ = nullptr;
    QLineEdit* name_ = nullptr;
    QSpinBox* qty_ = nullptr;
    QDoubleSpinBox* entryOff_ = nullptr;
    QDoubleSpinBox* tpR_ = nullptr;
    QDoubleSpinBox* slR_ = nullptr;
    QTextEdit* notes_ = nullptr;
    QPushButton* newButton_ = nullptr;
    QPushButton* deleteButton_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* applyButton_ = nullptr;
    TextPrompt textPrompt_;
    Notice notice_;
};

} // namespace veltrane
