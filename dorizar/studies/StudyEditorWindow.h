#pragma once

// The in-app study editor: the user writes a study against the study SDK, builds it with
// "Compile && Load", and the build is trusted, loaded and offered to the chart and the
// Wind Tunnel at once. Find and replace work on the source; a banner says when no
// compiler is installed.

#include "studies/LoadedPlugin.h"
#include "studies/StudyCompiler.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace veltrane {

class CodeEditor;

class StudyEditorWindow : public QWidget {
    Q_OBJECT
public:
    explicit StudyEditorWindow(QWidget* parent = nullptr);

    // The editor's first text: a whole simple-moving-average plug-in.
    static QString starterSource();

    // One entry of the output pane, red for an error and green otherwise, shown as typed.
    void appendOutput(const QString& text, bool error);
    // Searches for the compiler again and shows the banner when there is none.
    void recheckCompiler();

    const QString& lastLoadedTypeId() const { return lastLoadedTypeId_; }
    studies::StudyCompiler* compiler() const { return compiler_; }

signals:
    // A study of this type was built and loaded into the registry.
    void studyLoaded(const QString& typeId);
    // The user asked to test the study of this type on recorded tape.
    void windTunnelRequested(const QString& typeId);

public slots:
    void onCompileClicked();
    void onCompileFinished(const veltrane::studies::CompileResult& result);
    void showFind(bool withReplace);
    void findNext(bool backward);
    void replaceOne();
    void replaceAll();

private:
    void onBuildLoaded(const studies::LoadedPlugin& loaded);
    QWidget* buildBanner();
    QWidget* buildFindBar();
    void addShortcuts();
    void hideFind();
    // True when a compiler was found.
    bool showBannerWhenNoCompiler();

    QLineEdit* nameField_ = nullptr;
    CodeEditor* source_ = nullptr;
    QPlainTextEdit* output_ = nullptr;
    QPushButton* compileButton_ = nullptr;
    QPushButton* windTunnelButton_ = nullptr;
    QWidget* findBar_ = nullptr;
    QLineEdit* findField_ = nullptr;
    QLineEdit* replaceField_ = nullptr;
    QWidget* banner_ = nullptr;
    studies::StudyCompiler* compiler_ = nullptr;
    QString lastLoadedTypeId_;
};

} // namespace veltrane
