#include "journal/PlaybookTreeWindow.h"

#include "journal/PlaybookStore.h"
#include "services/FileWriteBehind.h"
#include "services/Logger.h"
#include "services/PoolTask.h"
#include "services/SaveFileCommit.h"
#include "settings/DisplayZone.h"
#include "ui/Prompt.h"
#include "ui/Translate.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QScrollArea>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr char kToolButtonStyle[] =
    "QPushButton { background: #14141a; border: none;  color: #ff6b35; padding: 4px 11px; font-weight: 600; }"
    "QPushButton:hover { background: #1e1e25; }QPushButton:pressed { background: #0e1014; }"
    "QPushButton:disabled { background: #0e1014; color: #555a60; }";
constexpr char kDeleteButtonStyle[] =
    "QPushButton { background: #14141a; border: none;  color: #ef4444; padding: 4px 11px; font-weight: 600; }"
    "QPushButton:hover { background: #200c0c; }QPushButton:pressed { background: #0e1014; }";
constexpr char kHeadingStyle[] = "color: #ff6b35; font-weight: 700; letter-spacing: 1px;";
constexpr char kCaptionStyle[] = "color: #a0a5aa; font-size: 8pt; font-weight: 600;";
constexpr char kSwatchStyle[] = "QToolButton { background: %1; border: %2; }";
constexpr char kSwatchChosenBorder[] = "2px solid #ff6b35";
constexpr char kSwatchBorder[] = "1px solid #2a2a32";

constexpr char kUntitled[] = "Untitled";
constexpr char kTitleText[] = "· %1%2";
constexpr char kUnsavedMark[] = " \u2022";
constexpr char kStoreUnavailableTip[] =
    "Snapshot store unavailable (SQLite driver missing) — Import/Export JSON still works.";
constexpr char kDiscardTitle[] = "Unsaved changes";
constexpr char kDiscardText[] = "Discard unsaved changes to the current playbook?";
constexpr char kDiscardButton[] = "DISCARD";
constexpr char kConvertTitle[] = "Convert To Group";
constexpr char kConvertText[] =
    "Group frames are containers, not graph nodes — converting removes this node's %1 connection. Continue?";
constexpr char kConvertTextMany[] =
    "Group frames are containers, not graph nodes — converting removes this node's %1 connections. Continue?";
constexpr char kConvertButton[] = "CONVERT";
constexpr char kConnectionText[] = "%1 “%2”\n   ↓\n%3 “%4”";
constexpr char kSnapshotRowText[] = "%1    %2";

constexpr char kSaveTitle[] = "Save Playbook";
constexpr char kSaveFailed[] = "The snapshot could not be saved.";
constexpr char kSaveAsTitle[] = "Save Playbook As";
constexpr char kSaveAsLabel[] = "Snapshot name:";
constexpr char kDefaultSnapshotName[] = "My Playbook";
constexpr char kLoadTitle[] = "Load Playbook";
constexpr char kLoadEmpty[] = "No saved playbooks yet.";
constexpr char kLoadFailed[] = "That snapshot could not be read.";
constexpr char kImportTitle[] = "Import Playbook";
constexpr char kImportDialogTitle[] = "Import Playbook JSON";
constexpr char kImportFilter[] = "JSON (*.json);;All files (*)";
constexpr char kCannotOpen[] = "Could not open the file.";
constexpr char kNotAPlaybook[] = "Not a valid playbook JSON document.";
constexpr char kExportTitle[] = "Export Playbook";
constexpr char kExportDialogTitle[] = "Export Playbook JSON";
constexpr char kExportFilter[] = "JSON (*.json)";
constexpr char kExportDefaultName[] = "playbook";
constexpr char kCannotWrite[] = "Could not write the file.";

constexpr char kRecoveryFileName[] = "playbook-recovery.json";
constexpr char kRecoverySnapshotKey[] = "snapshotId";
constexpr char kRecoveryDocumentKey[] = "document";

constexpr int kSnapshotIdRole = Qt::UserRole;
constexpr int kFitMinViewport = 60;
constexpr int kFitRetryMs = 80;
constexpr int kFitMaxRetries = 5;
constexpr int kSwatchCount = 12;
constexpr const char* kSwatchNames[kSwatchCount] = {"Green", "Red",     "Yellow", "Slate", "Sky",  "Indigo",
                                                    "Magenta", "Orange", "Teal",   "Lime",  "Cyan", "Pink"};
constexpr const char* kKindNames[] = {"Decision", "Condition", "Outcome", "Group"};

QString utf8(const char* text)
{
    return QString::fromUtf8(text);
}

QPushButton* makePlaybookToolButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::NoFocus);
    button->setStyleSheet(QLatin1String(kToolButtonStyle));
    return button;
}

QLabel* makePlaybookCaption(const QString& text, QWidget* parent)
{
    auto* caption = new QLabel(text, parent);
    caption->setStyleSheet(QLatin1String(kCaptionStyle));
    return caption;
}

QPushButton* makeDeleteButton(const QString& text, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QLatin1String(kDeleteButtonStyle));
    return button;
}

PlaybookNodeKind kindForBoxIndex(int index)
{
    static constexpr PlaybookNodeKind kKinds[] = {PlaybookNodeKind::Decision, PlaybookNodeKind::Condition,
                                                  PlaybookNodeKind::Outcome, PlaybookNodeKind::Group};
    return kKinds[std::clamp(index, 0, 3)];
}

int boxIndexForKind(int32_t kind)
{
    switch (PlaybookNodeKind(kind)) {
    case PlaybookNodeKind::Group:
        return 3;
    case PlaybookNodeKind::Condition:
        return 1;
    case PlaybookNodeKind::Outcome:
        return 2;
    default:
        return 0;
    }
}

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

// What reading a playbook file gave, off the GUI thread.
struct PlaybookFileRead {
    enum Outcome { Read, CannotOpen, NotAPlaybook } outcome = CannotOpen;
    PlaybookDoc doc;
};

// Bounded before it is read: a bigger file is refused, not read whole.
PlaybookFileRead readPlaybookFile(const QString& path)
{
    PlaybookFileRead read;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return read;
    read.outcome = PlaybookFileRead::NotAPlaybook;
    if (file.size() > kPlaybookMaxJsonBytes)
        return read;
    const QByteArray bytes = file.read(kPlaybookMaxJsonBytes + 1);
    if (playbookFromJsonBytes(bytes, &read.doc))
        read.outcome = PlaybookFileRead::Read;
    return read;
}

bool writeWholeFile(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return commitSaveFile(file, "writeWholeFile");
}

struct PlaybookRecovery {
    bool found = false;
    int64_t snapshotId = -1;
    PlaybookDoc doc;
};

PlaybookRecovery readRecoveryFile(const QString& path)
{
    PlaybookRecovery recovery;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > 2 * kPlaybookMaxJsonBytes)
        return recovery;
    const QJsonDocument json = QJsonDocument::fromJson(file.read(2 * kPlaybookMaxJsonBytes));
    const QJsonObject object = json.object();
    recovery.found = playbookFromJson(object.value(QLatin1String(kRecoveryDocumentKey)).toObject(), &recovery.doc);
    recovery.snapshotId = std::max<qint64>(object.value(QLatin1String(kRecoverySnapshotKey)).toInteger(-1), -1);
    return recovery;
}

} // namespace

PlaybookTreeWindow::PlaybookTreeWindow(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("playbookTreeWindow"));
    prompts_.info = [](QWidget* parent, const QString& title, const QString& text) {
        prompt::info(parent, title, text);
    };
    prompts_.getText = [](QWidget* parent, const QString& title, const QString& label, const QString& proposed,
                          bool* ok) { return prompt::getText(parent, title, label, QLineEdit::Normal, proposed, ok); };
    prompts_.openFile = [](QWidget* parent, const QString& title, const QString& folder, const QString& filter) {
        return QFileDialog::getOpenFileName(parent, title, folder, filter);
    };
    prompts_.saveFile = [](QWidget* parent, const QString& title, const QString& proposed, const QString& filter) {
        return QFileDialog::getSaveFileName(parent, title, proposed, filter);
    };
    buildLayout();
    connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &PlaybookTreeWindow::onQuitting);

    storeAvailable_ = createPlaybookSchema().isValid();
    if (!storeAvailable_) {
        for (QPushButton* button : {saveButton_, saveAsButton_, loadButton_}) {
            button->setEnabled(false);
            button->setToolTip(utf8(kStoreUnavailableTip));
        }
    }
    chooseFirstDocument();
    restoreRecoveryCopy();
    QTimer::singleShot(0, this, &PlaybookTreeWindow::zoomToFit);
}

void PlaybookTreeWindow::setKindLabeler(PlaybookKindLabeler labeler)
{
    canvas_->setKindLabeler(std::move(labeler));
    onSelectionChanged();
}

QString PlaybookTreeWindow::recoveryFilePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QLatin1Char('/')
           + QLatin1String(kRecoveryFileName);
}

// -- layout --

void PlaybookTreeWindow::buildLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildToolbar());
    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addWidget(buildProperties());
    canvas_ = new PlaybookCanvas;
    scrollArea_ = new QScrollArea(this);
    scrollArea_->setFrameShape(QFrame::NoFrame);
    scrollArea_->setWidgetResizable(false);
    scrollArea_->setStyleSheet(QStringLiteral("QScrollArea { background: #0a0a0c; border: 0; }"));
    scrollArea_->setWidget(canvas_);
    canvas_->setScrollArea(scrollArea_);
    body->addWidget(scrollArea_, 1);
    layout->addLayout(body, 1);

    connect(canvas_, &PlaybookCanvas::selectionChanged, this, &PlaybookTreeWindow::onSelectionChanged);
    connect(canvas_, &PlaybookCanvas::modelEdited, this, &PlaybookTreeWindow::onModelEdited);
    connect(canvas_, &PlaybookCanvas::nodeDoubleClicked, this, [this] {
        if (properties_->currentIndex() != 1)
            return;
        labelEditor_->setFocus(Qt::OtherFocusReason);
        labelEditor_->selectAll();
    });
}

QWidget* PlaybookTreeWindow::buildToolbar()
{
    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("pbToolbar"));
    toolbar->setAttribute(Qt::WA_StyledBackground);
    toolbar->setStyleSheet(QStringLiteral("#pbToolbar { background: #0a0a0c; border-bottom: 1px solid #1a1a1e; }"));
    auto* row = new QHBoxLayout(toolbar);
    row->setContentsMargins(8, 5, 8, 5);
    row->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("PLAYBOOK TREE"), toolbar);
    heading->setStyleSheet(QLatin1String(kHeadingStyle));
    title_ = new QLabel(toolbar);
    title_->setObjectName(QStringLiteral("pbTitle"));
    title_->setTextFormat(Qt::PlainText);
    title_->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
    row->addWidget(heading);
    row->addWidget(title_);
    row->addStretch();
    const auto add = [this, toolbar, row](const char* text, void (PlaybookTreeWindow::*slot)()) {
        QPushButton* button = makePlaybookToolButton(utf8(text), toolbar);
        connect(button, &QPushButton::clicked, this, slot);
        row->addWidget(button);
        return button;
    };
    add("NEW", &PlaybookTreeWindow::onNew);
    saveButton_ = add("SAVE", &PlaybookTreeWindow::onSave);
    saveAsButton_ = add("SAVE AS…", &PlaybookTreeWindow::onSaveAs);
    loadButton_ = add("LOAD…", &PlaybookTreeWindow::onLoad);
    add("IMPORT JSON…", &PlaybookTreeWindow::onImportJson);
    add("EXPORT JSON…", &PlaybookTreeWindow::onExportJson);
    add("FIT", &PlaybookTreeWindow::zoomToFit);
    return toolbar;
}

QWidget* PlaybookTreeWindow::buildProperties()
{
    auto* panel = new QWidget(this);
    panel->setObjectName(QStringLiteral("pbProps"));
    panel->setAttribute(Qt::WA_StyledBackground);
    panel->setFixedWidth(248);
    panel->setStyleSheet(QStringLiteral("#pbProps { background: #0a0a0c; border-right: 1px solid #1a1a1e; }"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    auto* heading = new QLabel(QStringLiteral("PROPERTIES"), panel);
    heading->setStyleSheet(QLatin1String(kHeadingStyle));
    column->addWidget(heading);
    properties_ = new QStackedWidget(panel);
    column->addWidget(properties_, 1);

    const auto page = [this](const char* name) {
        auto* widget = new QWidget(properties_);
        widget->setObjectName(QLatin1String(name));
        widget->setAttribute(Qt::WA_StyledBackground);
        widget->setStyleSheet(QStringLiteral("#%1 { background: #0a0a0c; }").arg(QLatin1String(name)));
        auto* layout = new QVBoxLayout(widget);
        layout->setContentsMargins(0, 8, 0, 0);
        properties_->addWidget(widget);
        return layout;
    };

    QVBoxLayout* none = page("pbPageNone");
    auto* prompt = new QLabel(QStringLiteral("Select a node or connection to see its properties."));
    prompt->setWordWrap(true);
    prompt->setStyleSheet(QStringLiteral("color: #707780;"));
    auto* help = new QLabel(QStringLiteral(
        "Right-click the canvas to add nodes.\n\nDrag from a node's bottom port onto another node to connect them.\n\n"
        "Drop a node inside a group frame to file it under that setup.\n\nMiddle-drag or Space+drag pans. Wheel zooms."));
    help->setWordWrap(true);
    help->setStyleSheet(QStringLiteral("color: #555a60; font-size: 8pt;"));
    none->addWidget(prompt);
    none->addSpacing(14);
    none->addWidget(help);
    none->addStretch();

    QVBoxLayout* nodePage = page("pbPageNode");
    nodePage->setSpacing(4);
    labelEditor_ = new QLineEdit;
    kindBox_ = new QComboBox;
    for (const char* kind : kKindNames)
        kindBox_->addItem(translate(QString::fromLatin1(kind)));
    auto* swatchGrid = new QGridLayout;
    swatchGrid->setSpacing(4);
    for (int i = 0; i < kSwatchCount; ++i) {
        auto* swatch = new QToolButton;
        swatch->setFixedSize(20, 20);
        swatch->setCursor(Qt::PointingHandCursor);
        swatch->setToolTip(QLatin1String(kSwatchNames[i]));
        connect(swatch, &QToolButton::clicked, this, [this, i] { onColorPicked(i); });
        swatchGrid->addWidget(swatch, i / 6, i % 6);
        swatches_.append(swatch);
    }
    noteEditor_ = new QPlainTextEdit;
    noteEditor_->setFixedHeight(110);
    noteEditor_->setPlaceholderText(translate(utf8("What must be true / what to do…")));
    QPushButton* deleteNode = makeDeleteButton(QStringLiteral("DELETE"), panel);
    nodePage->addWidget(makePlaybookCaption(QStringLiteral("LABEL"), panel));
    nodePage->addWidget(labelEditor_);
    nodePage->addSpacing(6);
    nodePage->addWidget(makePlaybookCaption(QStringLiteral("KIND"), panel));
    nodePage->addWidget(kindBox_);
    nodePage->addSpacing(6);
    nodePage->addWidget(makePlaybookCaption(QStringLiteral("ACCENT"), panel));
    nodePage->addLayout(swatchGrid);
    nodePage->addSpacing(6);
    nodePage->addWidget(makePlaybookCaption(QStringLiteral("NOTE"), panel));
    nodePage->addWidget(noteEditor_);
    nodePage->addStretch();
    nodePage->addWidget(deleteNode);

    QVBoxLayout* edgePage = page("pbPageEdge");
    edgePage->setSpacing(8);
    connectionLabel_ = new QLabel;
    connectionLabel_->setObjectName(QStringLiteral("pbConnection"));
    connectionLabel_->setTextFormat(Qt::PlainText);
    connectionLabel_->setWordWrap(true);
    connectionLabel_->setStyleSheet(QStringLiteral("color: #d0d0d0;"));
    QPushButton* deleteEdge = makeDeleteButton(QStringLiteral("DELETE CONNECTION"), panel);
    edgePage->addWidget(makePlaybookCaption(QStringLiteral("CONNECTION"), panel));
    edgePage->addWidget(connectionLabel_);
    edgePage->addStretch();
    edgePage->addWidget(deleteEdge);

    connect(labelEditor_, &QLineEdit::textEdited, this, &PlaybookTreeWindow::onLabelEdited);
    connect(kindBox_, &QComboBox::activated, this, &PlaybookTreeWindow::onKindChanged);
    connect(noteEditor_, &QPlainTextEdit::textChanged, this, &PlaybookTreeWindow::onNoteEdited);
    connect(deleteNode, &QPushButton::clicked, this, &PlaybookTreeWindow::onDeleteSelected);
    connect(deleteEdge, &QPushButton::clicked, this, &PlaybookTreeWindow::onDeleteSelected);
    return panel;
}

// -- the document --

void PlaybookTreeWindow::chooseFirstDocument()
{
    if (!storeAvailable_) {
        setDocument(examplePlaybook(), -1);
        return;
    }
    // Read at once, unless another connection holds the file: then on a later turn, over
    // nothing shown meanwhile.
    const auto showExample = [this] {
        setDocument(examplePlaybook(), -1);
        saveDocument(-1, {});
    };
    readPlaybookSnapshots(this, [this, showExample, documents = documents_](const QList<PlaybookSnapshot>& rows,
                                                                           bool read) {
        if (documents != documents_)
            return;
        if (!read) {
            // The rows could not be read: the example is shown, not saved as another row.
            setDocument(examplePlaybook(), -1);
            return;
        }
        if (rows.isEmpty()) {
            showExample();
            return;
        }
        const int64_t id = rows.first().id;
        readPlaybookSnapshot(id, this, [this, id, showExample, documents](bool found, const QString& name,
                                                                          const QString& json) {
            if (documents != documents_)
                return;
            PlaybookDoc doc;
            if (!found || !playbookFromJsonText(json, &doc)) {
                showExample();
                return;
            }
            doc.name = name;
            setDocument(doc, id);
        });
    });
}

// Edits a quit left unsaved come back over the first document, unless the user has
// started editing meanwhile.
void PlaybookTreeWindow::restoreRecoveryCopy()
{
    // Whether a copy is there at all is the worker's to find out: no look-up as the editor opens.
    const QString path = recoveryFilePath();
    fileWorkRunning_ = true;
    runOnPool(this, [path] { return readRecoveryFile(path); }, [this, path](PlaybookRecovery recovery) {
        fileWorkRunning_ = false;
        if (!recovery.found || unsaved_)
            return;
        logFormat(LogLevel::Info, "Playbook editor: restored unsaved edits of \"{}\"", recovery.doc.name.toStdString());
        setDocument(recovery.doc, recovery.snapshotId);
        markUnsaved();
        zoomToFit();
    });
}

void PlaybookTreeWindow::onQuitting()
{
    const QString path = recoveryFilePath();
    if (!unsaved_) {
        fileWorkBehind([path] { QFile::remove(path); });
        return;
    }
    const QJsonObject recovery{{QLatin1String(kRecoverySnapshotKey), qint64(snapshotId_)},
                               {QLatin1String(kRecoveryDocumentKey), playbookToJson(canvas_->document())}};
    // On the file writer's thread, which the process waits for before it ends.
    fileWorkBehind([path, bytes = QJsonDocument(recovery).toJson(QJsonDocument::Compact)] {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!writeWholeFile(path, bytes))
            logFormat(LogLevel::Error, "Playbook editor: could not keep unsaved edits at {}", path.toStdString());
    });
}

void PlaybookTreeWindow::setDocument(const PlaybookDoc& doc, int64_t id)
{
    ++documents_;
    snapshotId_ = id;
    unsaved_ = false;
    canvas_->setDocument(doc);
    if (id != canvas_->snapshotId())
        canvas_->setSnapshotId(id);
    updateTitle();
}

void PlaybookTreeWindow::updateTitle()
{
    const QString name = canvas_->document().name;
    title_->setText(utf8(kTitleText).arg(name.isEmpty() ? translateUtf8(kUntitled) : name,
                                         unsaved_ ? utf8(kUnsavedMark) : QString()));
}

void PlaybookTreeWindow::markUnsaved()
{
    ++edits_;
    if (unsaved_)
        return;
    unsaved_ = true;
    updateTitle();
}

bool PlaybookTreeWindow::confirmDiscard()
{
    if (!unsaved_)
        return true;
    return prompt::confirm(this, utf8(kDiscardTitle), utf8(kDiscardText), utf8(kDiscardButton));
}

void PlaybookTreeWindow::showInfo(const char* title, const char* text)
{
    prompts_.info(this, utf8(title), utf8(text));
}

PlaybookNode* PlaybookTreeWindow::selectedNode() const
{
    const int32_t id = canvas_->selectedNodeId();
    return id != 0 ? canvas_->document().findNode(id) : nullptr;
}

// -- file operations --

void PlaybookTreeWindow::onNew()
{
    if (!confirmDiscard())
        return;
    PlaybookDoc doc;
    // A new playbook's name is the trader's to keep or change: given in the language shown.
    doc.name = translateUtf8(kUntitled);
    setDocument(doc, -1);
    canvas_->setZoom(1.0);
    scrollArea_->horizontalScrollBar()->setValue(0);
    scrollArea_->verticalScrollBar()->setValue(0);
}

void PlaybookTreeWindow::onSave()
{
    if (!storeAvailable_ || saving_)
        return;
    if (snapshotId_ < 0) {
        onSaveAs();
        return;
    }
    saveDocument(snapshotId_, [this] { showInfo(kSaveTitle, kSaveFailed); });
}

void PlaybookTreeWindow::saveDocument(int64_t id, std::function<void()> failed)
{
    const PlaybookDoc& doc = canvas_->document();
    setSaving(true);
    savePlaybookSnapshot(id, doc.name, playbookToJsonText(doc), this,
                         [this, failed = std::move(failed), documents = documents_, edits = edits_](int64_t written) {
                             setSaving(false);
                             if (written < 1) {
                                 if (failed)
                                     failed();
                                 return;
                             }
                             // Another document shown meanwhile keeps its own row.
                             if (documents != documents_)
                                 return;
                             snapshotId_ = written;
                             canvas_->setSnapshotId(written);
                             // Edits made while it was on its way are not in the row.
                             if (edits == edits_)
                                 unsaved_ = false;
                             updateTitle();
                         });
}

void PlaybookTreeWindow::setSaving(bool saving)
{
    saving_ = saving;
    for (QPushButton* button : {saveButton_, saveAsButton_})
        button->setEnabled(storeAvailable_ && !saving);
}

void PlaybookTreeWindow::onSaveAs()
{
    if (!storeAvailable_ || saving_)
        return;
    PlaybookDoc& doc = canvas_->document();
    bool ok = false;
    const QString answer =
        prompts_
            .getText(this, utf8(kSaveAsTitle), utf8(kSaveAsLabel),
                     doc.name.isEmpty() ? translateUtf8(kDefaultSnapshotName) : doc.name, &ok)
            .trimmed();
    if (!ok || answer.isEmpty())
        return;
    const QString oldName = doc.name;
    doc.name = answer;
    // The new name shows once the row is on disk; a refusal puts the old one back.
    saveDocument(-1, [this, oldName, answer, documents = documents_] {
        PlaybookDoc& shown = canvas_->document();
        if (documents == documents_ && shown.name == answer)
            shown.name = oldName;
        updateTitle();
        showInfo(kSaveTitle, kSaveFailed);
    });
}

void PlaybookTreeWindow::fillSnapshotList(QListWidget* list, const QList<PlaybookSnapshot>& rows)
{
    list->clear();
    for (const PlaybookSnapshot& row : rows) {
        const QString when =
            toDisplayTime(QDateTime::fromMSecsSinceEpoch(row.updatedMs, Qt::UTC)).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
        auto* item = new QListWidgetItem(utf8(kSnapshotRowText).arg(row.name, when), list);
        item->setData(kSnapshotIdRole, qlonglong(row.id));
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

void PlaybookTreeWindow::onLoad()
{
    if (!storeAvailable_)
        return;
    readPlaybookSnapshots(this, [this](const QList<PlaybookSnapshot>& rows, bool read) {
        if (!read)
            showInfo(kLoadTitle, kLoadFailed);
        else if (rows.isEmpty())
            showInfo(kLoadTitle, kLoadEmpty);
        else
            chooseSnapshot(rows);
    });
}

void PlaybookTreeWindow::chooseSnapshot(const QList<PlaybookSnapshot>& rows)
{
    QDialog dialog(this);
    dialog.setWindowTitle(translate(utf8(kLoadTitle)));
    dialog.resize(380, 320);
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("pbSnapshotList"));
    layout->addWidget(list, 1);
    auto* buttons = new QHBoxLayout;
    QPushButton* load = makePlaybookToolButton(QStringLiteral("LOAD"), &dialog);
    QPushButton* remove = makePlaybookToolButton(QStringLiteral("DELETE"), &dialog);
    QPushButton* cancel = makePlaybookToolButton(QStringLiteral("CANCEL"), &dialog);
    buttons->addWidget(load);
    buttons->addWidget(remove);
    buttons->addStretch();
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    fillSnapshotList(list, rows);
    connect(load, &QPushButton::clicked, &dialog, &QDialog::accept);
    connect(list, &QListWidget::itemDoubleClicked, &dialog, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
    connect(remove, &QPushButton::clicked, &dialog, [this, list] {
        const QListWidgetItem* current = list->currentItem();
        if (!current)
            return;
        const int64_t id = current->data(kSnapshotIdRole).toLongLong();
        deletePlaybookSnapshot(id, list, [this, list, id](bool deleted) {
            if (!deleted)
                return;
            if (id == snapshotId_) {
                snapshotId_ = -1;
                canvas_->setSnapshotId(-1);
                markUnsaved();
            }
            readPlaybookSnapshots(list, [this, list](const QList<PlaybookSnapshot>& left, bool) {
                fillSnapshotList(list, left);
            });
        });
    });
    if (dialog.exec() != QDialog::Accepted || !list->currentItem())
        return;
    const int64_t id = list->currentItem()->data(kSnapshotIdRole).toLongLong();
    if (!confirmDiscard())
        return;
    readPlaybookSnapshot(id, this, [this, id](bool found, const QString& name, const QString& json) {
        PlaybookDoc doc;
        if (!found || !playbookFromJsonText(json, &doc)) {
            showInfo(kLoadTitle, kLoadFailed);
            return;
        }
        doc.name = name;
        setDocument(doc, id);
        zoomToFit();
    });
}

void PlaybookTreeWindow::onImportJson()
{
    if (fileWorkRunning_ || !confirmDiscard())
        return;
    const QString path =
        prompts_.openFile(this, translate(utf8(kImportDialogTitle)), documentsFolder(), translate(utf8(kImportFilter)));
    if (path.isEmpty())
        return;
    fileWorkRunning_ = true;
    runOnPool(this, [path] { return readPlaybookFile(path); }, [this, path](PlaybookFileRead read) {
        fileWorkRunning_ = false;
        if (read.outcome == PlaybookFileRead::CannotOpen) {
            showInfo(kImportTitle, kCannotOpen);
            return;
        }
        if (read.outcome == PlaybookFileRead::NotAPlaybook) {
            showInfo(kImportTitle, kNotAPlaybook);
            return;
        }
        if (read.doc.name.isEmpty())
            read.doc.name = QFileInfo(path).completeBaseName();
        setDocument(read.doc, -1);
        markUnsaved();
        zoomToFit();
    });
}

void PlaybookTreeWindow::onExportJson()
{
    if (fileWorkRunning_)
        return;
    const PlaybookDoc& doc = canvas_->document();
    const QString name = doc.name.isEmpty() ? utf8(kExportDefaultName) : doc.name;
    const QString path = prompts_.saveFile(this, translate(utf8(kExportDialogTitle)),
                                           documentsFolder() + QLatin1Char('/') + name + QStringLiteral(".json"),
                                           utf8(kExportFilter));
    if (path.isEmpty())
        return;
    fileWorkRunning_ = true;
    const QByteArray bytes = playbookToJsonText(doc).toUtf8();
    runOnPool(this, [path, bytes] { return writeWholeFile(path, bytes); }, [this](bool written) {
        fileWorkRunning_ = false;
        if (!written)
            showInfo(kExportTitle, kCannotWrite);
    });
}

void PlaybookTreeWindow::zoomToFit()
{
    if (!scrollArea_ || !canvas_)
        return;
    const QSize viewport = scrollArea_->viewport()->size();
    if (viewport.width() < kFitMinViewport || viewport.height() < kFitMinViewport) {
        if (fitRetries_ < kFitMaxRetries) {
            ++fitRetries_;
            QTimer::singleShot(kFitRetryMs, this, &PlaybookTreeWindow::zoomToFit);
        }
        return;
    }
    fitRetries_ = 0;
    const PlaybookDoc& doc = canvas_->document();
    QRectF bounds(0, 0, 900, 640);
    if (!doc.nodes.isEmpty()) {
        QRectF united;
        for (const PlaybookNode& node : doc.nodes) {
            const QRectF rect = node.isGroup() ? canvas_->groupFrame(node).adjusted(0, -16, 0, 0) : canvas_->nodeRect(node);
            united = united.isNull() ? rect : united.united(rect);
        }
        bounds = united.adjusted(-70, -70, 70, 70)
                     .intersected(QRectF(0, 0, PlaybookCanvas::kAreaWidth, PlaybookCanvas::kAreaHeight));
    }
    double zoom = std::min(viewport.width() / bounds.width(), viewport.height() / bounds.height()) * 0.96;
    zoom = std::max(std::min(zoom, 1.25), 0.3);
    canvas_->setZoom(zoom);
    scrollArea_->horizontalScrollBar()->setValue(int(zoom * bounds.center().x() - viewport.width() * 0.5));
    scrollArea_->verticalScrollBar()->setValue(int(zoom * bounds.center().y() - viewport.height() * 0.5));
}

// -- the properties panel --

void PlaybookTreeWindow::onSelectionChanged()
{
    const QScopedValueRollback<bool> syncing(syncing_, true);
    const PlaybookDoc& doc = canvas_->document();
    if (canvas_->selectedNodeId() != 0) {
        const PlaybookNode* node = selectedNode();
        if (!node)
            return;
        properties_->setCurrentIndex(1);
        labelEditor_->setText(node->label);
        kindBox_->setCurrentIndex(boxIndexForKind(node->kind));
        for (int i = 0; i < swatches_.size(); ++i)
            swatches_[i]->setStyleSheet(
                QString::fromLatin1(kSwatchStyle)
                    .arg(accentPalette(i).name(QColor::HexRgb),
                         QLatin1String(i == node->color ? kSwatchChosenBorder : kSwatchBorder)));
        noteEditor_->setPlainText(node->note);
        return;
    }
    const int edge = canvas_->selectedEdgeIndex();
    if (edge >= 0 && edge < doc.edges.size()) {
        properties_->setCurrentIndex(2);
        const PlaybookNode* from = doc.findNode(doc.edges[edge].from);
        const PlaybookNode* to = doc.findNode(doc.edges[edge].to);
        connectionLabel_->setText(utf8(kConnectionText)
                                      .arg(from ? canvas_->kindLabel(from->kind) : QString(),
                                           from ? from->label : QString(), to ? canvas_->kindLabel(to->kind) : QString(),
                                           to ? to->label : QString()));
        return;
    }
    properties_->setCurrentIndex(0);
}

void PlaybookTreeWindow::onModelEdited()
{
    markUnsaved();
}

bool PlaybookTreeWindow::editSelectedNode(const std::function<void(PlaybookNode&)>& edit)
{
    PlaybookNode* node = syncing_ ? nullptr : selectedNode();
    if (!node)
        return false;
    edit(*node);
    markUnsaved();
    canvas_->update();
    return true;
}

void PlaybookTreeWindow::onLabelEdited()
{
    editSelectedNode([this](PlaybookNode& node) { node.label = labelEditor_->text(); });
}

void PlaybookTreeWindow::onNoteEdited()
{
    editSelectedNode([this](PlaybookNode& node) { node.note = noteEditor_->toPlainText(); });
}

void PlaybookTreeWindow::onColorPicked(int paletteIndex)
{
    const int32_t color = std::clamp(paletteIndex, 0, kSwatchCount - 1);
    if (editSelectedNode([color](PlaybookNode& node) { node.color = color; }))
        onSelectionChanged();
}

void PlaybookTreeWindow::onKindChanged(int comboIndex)
{
    PlaybookNode* node = syncing_ ? nullptr : selectedNode();
    if (!node)
        return;
    const int32_t kind = int32_t(kindForBoxIndex(comboIndex));
    if (kind == node->kind)
        return;
    PlaybookDoc& doc = canvas_->document();
    const int32_t id = node->id;
    if (kind != int32_t(PlaybookNodeKind::Group)) {
        const bool wasGroup = node->isGroup();
        node->kind = kind;
        if (wasGroup)
            for (PlaybookNode& member : doc.nodes)
                if (member.group == id && member.id != id)
                    member.group = 0;
    } else {
        const int connections = doc.edgeCountOf(id);
        if (connections > 0) {
            const QString text =
                translateUtf8(connections == 1 ? kConvertText : kConvertTextMany).arg(QString::number(connections));
            if (!prompt::confirm(this, translateUtf8(kConvertTitle), text, utf8(kConvertButton))) {
                onSelectionChanged();
                return;
            }
        }
        node = doc.findNode(id);
        if (!node)
            return;
        node->kind = kind;
        node->group = 0;
        doc.disconnectAll(id);
    }
    markUnsaved();
    canvas_->update();
}

void PlaybookTreeWindow::onDeleteSelected()
{
    canvas_->deleteSelected();
}

} // namespace veltrane
