// The playbook editor the shell docks: file operations in a toolbar, the selected node's or
// connection's properties on the left, the canvas on the right. It ties the document on
// the canvas to its row in the playbook store and knows whether it has unsaved edits.
#pragma once

#include "journal/PlaybookCanvas.h"
#include "journal/PlaybookDoc.h"
#include "journal/PlaybookStore.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;

namespace veltrane {

class PlaybookTreeWindow : public QWidget {
    Q_OBJECT
public:
    // The modal asks the window makes; tests answer them without dialogs.
    struct Prompts {
        std::function<void(QWidget*, const QString& title, const QString& text)> info;
        std::function<QString(QWidget*, const QString& title, const QString& label, const QString& proposed, bool* ok)>
            getText;
        std::function<QString(QWidget*, const QString& title, const QString& folder, const QString& filter)> openFile;
        std::function<QString(QWidget*, const QString& title, const QString& proposed, const QString& filter)> saveFile;
    };

    explicit PlaybookTreeWindow(QWidget* parent = nullptr);

    // The replay area's node kind wording, which the shell hands down.
    void setKindLabeler(PlaybookKindLabeler labeler);
    void setPromptsForTests(Prompts prompts) { prompts_ = std::move(prompts); }
    // Where unsaved edits are kept across a quit.
    static QString recoveryFilePath();

    PlaybookCanvas* canvas() const { return canvas_; }
    int64_t snapshotId() const { return snapshotId_; }
    bool isUnsaved() const { return unsaved_; }
    bool storeAvailable() const { return storeAvailable_; }

public slots:
    void zoomToFit();
    void onNew();
    void onSave();
    void onSaveAs();
    void onLoad();
    void onImportJson();
    void onExportJson();
    void onSelectionChanged();
    void onModelEdited();
    void onLabelEdited();
    void onKindChanged(int comboIndex);
    void onColorPicked(int paletteIndex);
    void onNoteEdited();
    void onDeleteSelected();
    // Unsaved edits go to the recovery file, a clean document removes it.
    void onQuitting();

private:
    void buildLayout();
    QWidget* buildToolbar();
    QWidget* buildProperties();
    void chooseFirstDocument();
    void restoreRecoveryCopy();
    void setDocument(const PlaybookDoc& doc, int64_t id);
    void updateTitle();
    void markUnsaved();
    bool confirmDiscard();
    PlaybookNode* selectedNode() const;
    // Runs `edit` on the selected node unless the panel is being filled; true when it ran.
    bool editSelectedNode(const std::function<void(PlaybookNode&)>& edit);
    void showInfo(const char* title, const char* text);
    void fillSnapshotList(QListWidget* list, const QList<PlaybookSnapshot>& rows);
    // The load dialog over the saved rows, then the chosen one read and shown.
    void chooseSnapshot(const QList<PlaybookSnapshot>& rows);
    // Saves the document on the writer as `id` (a new row below 1); the window takes the
    // row once it is on disk. `failed` runs when the write was refused.
    void saveDocument(int64_t id, std::function<void()> failed);
    void setSaving(bool saving);

    PlaybookCanvas* canvas_ = nullptr;
    QScrollArea* scrollArea_ = nullptr;
    QLabel* title_ = nullptr;
    QPushButton* saveButton_ = nullptr;
    QPushButton* saveAsButton_ = nullptr;
    QPushButton* loadButton_ = nullptr;
    QStackedWidget* properties_ = nullptr;
    QLineEdit* labelEditor_ = nullptr;
    QComboBox* kindBox_ = nullptr;
    QPlainTextEdit* noteEditor_ = nullptr;
    QLabel* connectionLabel_ = nullptr;
    QList<QToolButton*> swatches_;
    Prompts prompts_;

    int64_t snapshotId_ = -1;
    bool unsaved_ = false;
    bool syncing_ = false;
    bool storeAvailable_ = false;
    bool fileWorkRunning_ = false;
    bool saving_ = false; // a save is on its way to disk: the save buttons wait for it
    // Counted up by each edit and each document shown, so a save that lands knows whether
    // what it wrote is still what the window shows.
    uint64_t edits_ = 0;
    uint64_t documents_ = 0;
    int fitRetries_ = 0;
};

} // namespace veltrane
