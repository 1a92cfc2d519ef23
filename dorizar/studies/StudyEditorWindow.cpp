/*
 * An editor window in which a study is written, compiled, loaded and handed on to the rest of the
 * program by signals. A click or Ctrl+Return passes the text to the compiler object, whose
 * finished signal leads to onCompileFinished; a good build goes on to the loader, and its callback
 * ends in onBuildLoaded. The compile button stays disabled along this path and comes back on a
 * failed build or after the load attempt. The type id of the last loaded study is kept for the
 * wind tunnel button. A banner shows while no compiler is found, and a find bar works on the
 * source text.
 */
#include "studies/StudyEditorWindow.h"

#include "studies/CodeEditor.h"
#include "studies/CppHighlighter.h"
#include "studies/PluginTrustStore.h"
#include "studies/StudyPluginLoader.h"
#include "studies/StudyRegistry.h"
#include "ui/Translate.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace veltrane {

namespace {

constexpr char kEditorTitle[] = "Study Editor";
// Matches the type_id in the starter source. The messages after loading show the id the plugin
// reports, not this name.
constexpr char kDefaultStudyName[] = "my_sma";
constexpr char kStudyFileLabel[] = "STUDY FILE";
constexpr char kOutputLabel[] = "OUTPUT";
constexpr char kOutputPlaceholder[] = "Compiler output appears here.";
// Qt reads a single & in a button text as the mark of a mnemonic; the doubled one is shown as one
// &.
constexpr char kCompileCaption[] = "Compile && Load";
constexpr char kWindTunnelCaption[] = "Wind Tunnel ▸";
constexpr char kWindTunnelTip[] = "Run the study you just loaded over months of recorded tape";
// Texts with characters outside Latin-1, like this one, have to be read with fromUtf8; fromLatin1
// would turn each of their bytes into a character of its own.
constexpr char kBannerText[] = "⚠  Bundled C++ compiler not found — reinstall the app to enable study compiling.";
constexpr char kRecheckCaption[] = "Re-check";
constexpr char kFindPlaceholder[] = "Find";
constexpr char kReplacePlaceholder[] = "Replace";
constexpr char kReplaceCaption[] = "Replace";
constexpr char kReplaceAllCaption[] = "All";
constexpr char kFindPreviousCaption[] = "◀";
constexpr char kFindNextCaption[] = "▶";
constexpr char kCloseFindCaption[] = "✕";
constexpr char kCompilingText[] = "Compiling %1 …";
constexpr char kBuildFailedText[] = "✗ Build failed.";
constexpr char kLoadedText[] = "✓ Loaded study '%1' — added to Add Study.";
constexpr char kLoadFailedText[] = "✗ Built, but load failed: %1";
constexpr char kCompilerFoundText[] = "Compiler found.";
constexpr char kCompilerStillMissingText[] = "Compiler still not found.";
constexpr char kReplacedText[] = "Replaced %1 occurrence(s).";
// %1 is the colour and %2 the escaped text. white-space:pre keeps the line breaks and the
// indentation of compiler messages, which HTML would otherwise fold into single blanks.
constexpr char kOutputEntry[] = "<span style='color:%1; white-space:pre'>%2</span>";
constexpr char kErrorColour[] = "#ef4444";
constexpr char kGoodColour[] = "#22c55e";
constexpr int kInitialWidth = 860;
constexpr int kInitialHeight = 740;
constexpr int kNameFieldMaxWidth = 220;
constexpr int kOutputMaxHeight = 180;
constexpr int kCodePointSize = 11;
constexpr int kTabStopBlanks = 4;

// The named delimiter is needed because the text contains )" itself, in "My SMA (editor)", which
// would end a plain raw string. The sample keeps a running sum: with period 3, bar 3 adds its
// close and takes off that of bar 0, and the first value appears at bar 2, after three closes.
// Bars before that get VT_NOVALUE.
constexpr char kStarterSource[] = R"STARTER(// A custom study — compiles to a DLL against ONLY the Veltrane Study SDK.
// Click "Compile & Load" to build it and add it under Custom Studies > Add Study.
#include "veltrane_study_sdk.h"
#include <new>

namespace {
struct Inst { int unused = 0; };
}

extern "C" {
VELTRANE_STUDY_API int32_t veltrane_study_v1_abi_version(void) { return VELTRANE_STUDY_ABI_VERSION; }

VELTRANE_STUDY_API void veltrane_study_v1_describe(VtStudyDesc* d) {
    d->type_id = "my_sma";              // unique id for this study
    d->display_name = "My SMA (editor)";
    d->category = "Trend";
    d->target = VT_TARGET_OVERLAY;      // draw on the price plane
}

VELTRANE_STUDY_API int32_t veltrane_study_v1_inputs(VtInputSpec* out, int32_t max) {
    if (max < 1) return 1;
    out[0].type = VT_IN_INT; out[0].key = "period"; out[0].label = "Period";
    out[0].def_i = 20; out[0].min = 2; out[0].max = 400; out[0].step = 1;
    return 1;
}

VELTRANE_STUDY_API void* veltrane_study_v1_create(void) { return new (std::nothrow) Inst(); }
VELTRANE_STUDY_API void veltrane_study_v1_destroy(void* p) { delete static_cast<Inst*>(p); }
VELTRANE_STUDY_API void veltrane_study_v1_compute(void*, const VtSeries* s, uint64_t, const VtInput* in,
                                                  int32_t n, VtSink* sink, const VtSinkApi* api) {
    int period = 20;
    for (int32_t i = 0; i < n; ++i)
        if (in[i].key && in[i].key[0] == 'p') period = (int)in[i].ival;
    if (period < 2) period = 2;
    VtBuf out = api->subgraph(sink, "SMA", VT_STYLE_LINE, 0xFF5AA9E6u, 1.4f);
    if (!out.ptr) return;
    const uint64_t count = s->count < out.len ? s->count : out.len;
    double sum = 0.0;
    for (uint64_t i = 0; i < count; ++i) {
        sum += s->bars[i].close;
        if (i >= (uint64_t)period) sum -= s->bars[i - period].close;
        out.ptr[i] = (i + 1 >= (uint64_t)period) ? sum / period : VT_NOVALUE;
    }
}
VELTRANE_STUDY_API void veltrane_study_v1_shutdown(void) {}
}
)STARTER";

// The families are tried in this order; the style hint asks for another fixed-width font where
// none of them is installed.
QFont codeFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("Cascadia Mono"), QStringLiteral("Consolas"), QStringLiteral("Courier New")});
    font.setPointSize(kCodePointSize);
    font.setStyleHint(QFont::Monospace);
    return font;
}

// The parent owns the button and deletes it.
QToolButton* toolButton(const QString& text, QWidget* parent)
{
    auto* button = new QToolButton(parent);
    button->setText(text);
    return button;
}

} // namespace

QString StudyEditorWindow::starterSource()
{
    // The text contains a dash outside Latin-1, hence UTF-8.
    return QString::fromUtf8(kStarterSource);
}

// Qt::Window makes this a window of its own even when it has a parent, which then still owns it.
// The order below matters at the end: showBannerWhenNoCompiler needs both the compiler object and
// the banner that buildBanner creates.
StudyEditorWindow::StudyEditorWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("studyEditorWindow"));
    setWindowTitle(translate(QString::fromLatin1(kEditorTitle)));
    const QFont font = codeFont();

    nameField_ = new QLineEdit(QString::fromLatin1(kDefaultStudyName), this);
    nameField_->setObjectName(QStringLiteral("studyNameField"));
    nameField_->setMaximumWidth(kNameFieldMaxWidth);

    source_ = new CodeEditor(this);
    source_->setObjectName(QStringLiteral("sourceEditor"));
    source_->setFont(font);
    // The distance is in pixels and has to be measured with the font the editor uses: with blanks
    // 9 pixels wide a tab stop is 36 pixels. A change of font needs a new distance.
    source_->setTabStopDistance(kTabStopBlanks * QFontMetricsF(font).horizontalAdvance(QLatin1Char(' ')));
    source_->setPlainText(starterSource());
    auto* highlighter = new CppHighlighter(source_->document());
    // Gives the highlighter the first and last text block on screen, worked out anew at each call
    // because scrolling and resizing change them. The editor pointer is captured by value.
    highlighter->setVisibleBlocks([editor = source_] {
        // The last pixel row is height - 1, so a viewport 500 pixels high is probed at 499. Before
        // the layout has given it any height the result would be -1, which max raises to 0.
        const int bottom = std::max(0, editor->viewport()->height() - 1);
        return std::pair{editor->cursorForPosition(QPoint(0, 0)).blockNumber(),
                         editor->cursorForPosition(QPoint(0, bottom)).blockNumber()};
    });

    output_ = new QPlainTextEdit(this);
    output_->setObjectName(QStringLiteral("outputPane"));
    output_->setReadOnly(true);
    output_->setFont(font);
    output_->setMaximumHeight(kOutputMaxHeight);
    output_->setPlaceholderText(translate(QString::fromLatin1(kOutputPlaceholder)));

    compileButton_ = new QPushButton(QString::fromLatin1(kCompileCaption), this);
    compileButton_->setObjectName(QStringLiteral("compileButton"));
    windTunnelButton_ = new QPushButton(translate(QString::fromUtf8(kWindTunnelCaption)), this);
    windTunnelButton_->setObjectName(QStringLiteral("windTunnelButton"));
    windTunnelButton_->setToolTip(translate(QString::fromLatin1(kWindTunnelTip)));
    // Stays disabled until onBuildLoaded has a type id to send.
    windTunnelButton_->setEnabled(false);

    compiler_ = new studies::StudyCompiler(this);
    connect(compiler_, &studies::StudyCompiler::finished, this, &StudyEditorWindow::onCompileFinished);
    connect(compileButton_, &QPushButton::clicked, this, &StudyEditorWindow::onCompileClicked);
    connect(windTunnelButton_, &QPushButton::clicked, this, [this] {
        if (!lastLoadedTypeId_.isEmpty())
            emit windTunnelRequested(lastLoadedTypeId_);
    });

    auto* column = new QVBoxLayout(this);
    // Banner and find bar are built hidden but have their place in the layout, where a hidden
    // widget takes up no room.
    column->addWidget(buildBanner());
    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QString::fromLatin1(kStudyFileLabel), this));
    top->addWidget(nameField_);
    top->addStretch();
    top->addWidget(compileButton_);
    top->addWidget(windTunnelButton_);
    column->addLayout(top);
    column->addWidget(buildFindBar());
    // The stretch factor gives spare height to the source, while the output pane is capped at 180
    // pixels.
    column->addWidget(source_, 1);
    column->addWidget(new QLabel(QString::fromLatin1(kOutputLabel), this));
    column->addWidget(output_);
    resize(kInitialWidth, kInitialHeight);
    addShortcuts();
    showBannerWhenNoCompiler();
}

QWidget* StudyEditorWindow::buildBanner()
{
    banner_ = new QWidget(this);
    banner_->setObjectName(QStringLiteral("compilerBanner"));
    auto* row = new QHBoxLayout(banner_);
    row->setContentsMargins(6, 4, 6, 4);
    auto* text = new QLabel(QString::fromUtf8(kBannerText), banner_);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    QToolButton* recheck = toolButton(translate(QString::fromLatin1(kRecheckCaption)), banner_);
    recheck->setObjectName(QStringLiteral("recheckButton"));
    connect(recheck, &QToolButton::clicked, this, &StudyEditorWindow::recheckCompiler);
    row->addWidget(recheck);
    // Without an explicit hide the banner would appear together with the window; from here on
    // showBannerWhenNoCompiler decides.
    banner_->hide();
    return banner_;
}

// Creates the bar and its fields once; showFind and hideFind merely switch it on and off, so the
// search text survives closing.
QWidget* StudyEditorWindow::buildFindBar()
{
    findBar_ = new QWidget(this);
    findBar_->setObjectName(QStringLiteral("findBar"));
    auto* row = new QHBoxLayout(findBar_);
    row->setContentsMargins(0, 0, 0, 0);
    findField_ = new QLineEdit(findBar_);
    findField_->setObjectName(QStringLiteral("findField"));
    findField_->setPlaceholderText(translate(QString::fromLatin1(kFindPlaceholder)));
    replaceField_ = new QLineEdit(findBar_);
    replaceField_->setObjectName(QStringLiteral("replaceField"));
    replaceField_->setPlaceholderText(translate(QString::fromLatin1(kReplacePlaceholder)));
    QToolButton* previous = toolButton(QString::fromUtf8(kFindPreviousCaption), findBar_);
    QToolButton* next = toolButton(QString::fromUtf8(kFindNextCaption), findBar_);
    auto* replace = new QPushButton(QString::fromLatin1(kReplaceCaption), findBar_);
    replace->setObjectName(QStringLiteral("replaceButton"));
    auto* all = new QPushButton(QString::fromLatin1(kReplaceAllCaption), findBar_);
    all->setObjectName(QStringLiteral("replaceAllButton"));
    QToolButton* close = toolButton(QString::fromUtf8(kCloseFindCaption), findBar_);
    close->setObjectName(QStringLiteral("closeFindButton"));
    row->addWidget(findField_, 2);
    row->addWidget(previous);
    row->addWidget(next);
    row->addWidget(replaceField_, 2);
    row->addWidget(replace);
    row->addWidget(all);
    row->addWidget(close);
    connect(findField_, &QLineEdit::returnPressed, this, [this] { findNext(false); });
    // The lambdas fix the direction. Connected directly, clicked would pass its checked flag as
    // the `backward` argument.
    connect(previous, &QToolButton::clicked, this, [this] { findNext(true); });
    connect(next, &QToolButton::clicked, this, [this] { findNext(false); });
    connect(replace, &QPushButton::clicked, this, &StudyEditorWindow::replaceOne);
    connect(all, &QPushButton::clicked, this, &StudyEditorWindow::replaceAll);
    connect(close, &QToolButton::clicked, this, &StudyEditorWindow::hideFind);
    findBar_->hide();
    return findBar_;
}

void StudyEditorWindow::addShortcuts()
{
    const auto shortcut = [this](const QKeySequence& keys, auto action) {
        auto* key = new QShortcut(keys, this);
        // The keys work whichever child of the window has the focus, the source text or one of the
        // fields.
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, action);
    };
    shortcut(QKeySequence(QStringLiteral("Ctrl+Return")), [this] { onCompileClicked(); });
    shortcut(QKeySequence::Find, [this] { showFind(false); });
    shortcut(QKeySequence::Replace, [this] { showFind(true); });
    shortcut(QKeySequence::FindNext, [this] { findNext(false); });
    shortcut(QKeySequence::FindPrevious, [this] { findNext(true); });
    // Escape acts only while the find bar is open, so it does not pull the focus into the source
    // at other times.
    shortcut(QKeySequence(Qt::Key_Escape), [this] {
        if (findBar_->isVisible())
            hideFind();
    });
}

// An empty path means that no compiler was found. The result is returned as well, so that
// recheckCompiler can report it.
bool StudyEditorWindow::showBannerWhenNoCompiler()
{
    const bool found = !compiler_->findCompiler().isEmpty();
    banner_->setVisible(!found);
    return found;
}

void StudyEditorWindow::appendOutput(const QString& text, bool error)
{
    // Escaping is essential, since compiler messages are full of angle brackets: unescaped, the
    // <int> in vector<int> would be taken for a tag and vanish from the output.
    output_->appendHtml(QString::fromLatin1(kOutputEntry)
                            .arg(QLatin1String(error ? kErrorColour : kGoodColour), text.toHtmlEscaped()));
}

void StudyEditorWindow::recheckCompiler()
{
    // Has to come before the banner check, which is meant to search again and not to repeat the
    // earlier answer.
    compiler_->forgetCompilerSearch();
    const bool found = showBannerWhenNoCompiler();
    appendOutput(QString::fromLatin1(found ? kCompilerFoundText : kCompilerStillMissingText), !found);
}

void StudyEditorWindow::onCompileClicked()
{
    // Ctrl+Return gets here even while the button is disabled, so the compiler itself is asked.
    if (compiler_->busy())
        return;
    const QString name = nameField_->text().trimmed();
    output_->clear();
    appendOutput(QString::fromUtf8(kCompilingText).arg(name), false);
    // Disabled before compile() is called, so that a finished signal sent during that call would
    // still find the button off and switch it on again last.
    compileButton_->setEnabled(false);
    compiler_->compile(source_->toPlainText(), name);
}

void StudyEditorWindow::onCompileFinished(const studies::CompileResult& result)
{
    const QString log = result.log.trimmed();
    // The log is shown for good builds too, as it may hold warnings. The colour follows the result
    // of the build, so warnings of a good build appear in green.
    if (!log.isEmpty())
        appendOutput(log, !result.ok);
    if (!result.ok) {
        compileButton_->setEnabled(true);
        appendOutput(QString::fromUtf8(kBuildFailedText), true);
        return;
    }
    // The pending copy has the same bytes, so the next start trusts it too. Replace: a
    // rebuilt study takes its earlier build's place under the same type id. The button comes
    // back once the build is loaded.
    studies::trustAndLoadStudyDllBehind(this, studies::StudyRegistry::instance(), result.dllPath, true,
                                        [this](const studies::LoadedPlugin& loaded, const QString&) {
                                            // Comes before the outcome is looked at, so a failed
                                            // load gives the button back as well.
                                            compileButton_->setEnabled(true);
                                            onBuildLoaded(loaded);
                                        });
}

void StudyEditorWindow::onBuildLoaded(const studies::LoadedPlugin& loaded)
{
    // A failed load leaves the last type id and the wind tunnel button as they were: after one
    // good load the button goes on offering that earlier study.
    if (!loaded.registered) {
        appendOutput(QString::fromUtf8(kLoadFailedText).arg(loaded.error), true);
        return;
    }
    appendOutput(QString::fromUtf8(kLoadedText).arg(loaded.typeId), false);
    // The id is stored before the button is enabled and the signal sent, so whoever reacts to
    // either finds it in place.
    lastLoadedTypeId_ = loaded.typeId;
    windTunnelButton_->setEnabled(true);
    emit studyLoaded(loaded.typeId);
}

void StudyEditorWindow::showFind(bool withReplace)
{
    replaceField_->setVisible(withReplace);
    findBar_->show();
    const QString selected = source_->textCursor().selectedText();
    // A selection in the source becomes the search text; without one the previous search text
    // stays in the field.
    if (!selected.isEmpty())
        findField_->setText(selected);
    findField_->setFocus();
    // Selects the whole field, so that typing replaces the old search text.
    findField_->selectAll();
}

void StudyEditorWindow::hideFind()
{
    findBar_->hide();
    // Puts the cursor back into the source, so typing can go on where the last match was found.
    source_->setFocus();
}

void StudyEditorWindow::findNext(bool backward)
{
    const QString text = findField_->text();
    if (text.isEmpty())
        return;
    const QTextDocument::FindFlags flags = backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
    if (source_->find(text, flags))
        return;
    source_->moveCursor(backward ? QTextCursor::End : QTextCursor::Start);
    source_->find(text, flags);
}

// Replaces the selection when it equals the search text and then moves on to the next match. With
// nothing selected yet, the first press merely selects a match and the second one replaces it.
void StudyEditorWindow::replaceOne()
{
    QTextCursor cursor = source_->textCursor();
    if (cursor.hasSelection() && cursor.selectedText() == findField_->text()) {
        cursor.insertText(replaceField_->text());
        // textCursor() gave a copy. Setting it back leaves the editor's cursor behind the inserted
        // text, from where findNext goes on.
        source_->setTextCursor(cursor);
    }
    findNext(false);
}

void StudyEditorWindow::replaceAll()
{
    const QString text = findField_->text();
    if (text.isEmpty())
        return;
    QTextCursor edit(source_->document());
    // The edit block belongs to the document, so it also takes in the changes made through the
    // other cursors below, and one undo takes back all replacements together.
    edit.beginEditBlock();
    // Starting at the top lets a forward search cover the whole text without wrapping, so the loop
    // ends at the last match. Replacing "a" by "aa" in "aba" gives "aabaa" and a count of 2.
    source_->moveCursor(QTextCursor::Start);
    int count = 0;
    // Each search resumes after the text just put in, so a replacement is never replaced.
    while (source_->find(text)) {
        QTextCursor match = source_->textCursor();
        match.insertText(replaceField_->text());
        source_->setTextCursor(match);
        ++count;
    }
    edit.endEditBlock();
    appendOutput(translateCounted(QString::fromUtf8(kReplacedText), count), false);
}

} // namespace veltrane
