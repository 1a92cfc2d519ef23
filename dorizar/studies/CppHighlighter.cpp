/*
 * Colours C++ text by writing formats into the layouts of the text blocks, leaving the document's
 * own text and character formats alone. A change marks the blocks it touches as pending; a small
 * one is coloured at once, and what remains goes through a zero-interval timer, visible blocks
 * first and then document order. Each block stores whether its colours are current and, as its
 * user state, whether it leaves a block comment open. When that open state changes, the following
 * block becomes pending too, so a new comment start spreads downwards block by block.
 */
#include "studies/CppHighlighter.h"

#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>

namespace veltrane {

namespace {

constexpr const char* kKeywords[] = {
    "alignas", "auto",     "break",   "case",     "const",  "constexpr", "continue", "default",
    "delete",  "do",       "else",    "enum",     "extern", "for",       "if",       "inline",
    "namespace", "new",    "nullptr", "operator", "return", "sizeof",    "static",   "struct",
    "switch",  "template", "this",    "typedef",  "typename", "union",   "using",    "virtual",
    "void",    "while",    "class",   "public",   "private", "protected"};
constexpr const char* kTypeNames[] = {
    "bool",     "char",     "double",   "float",   "int",         "long",        "short",
    "signed",   "unsigned", "int8_t",   "int16_t", "int32_t",     "int64_t",     "uint8_t",
    "uint16_t", "uint32_t", "uint64_t", "size_t",  "VtBar",       "VtSeries",    "VtBuf",
    "VtInput",  "VtInputSpec", "VtStudyDesc", "VtSink", "VtSinkApi"};

const QColor kKeywordColour(0xff, 0x6b, 0x35);
const QColor kTypeColour(0x5a, 0xa9, 0xe6);
const QColor kNumberColour(0xd0, 0xd0, 0xd0);
const QColor kStringColour(0x22, 0xc5, 0x5e);
const QColor kPreprocessorColour(0xc5, 0x86, 0xc0);
const QColor kCommentColour(0x70, 0x77, 0x80);

const QString kCommentStart = QStringLiteral("/*");
const QString kCommentEnd = QStringLiteral("*/");
// Qt reports -1 as the user state of a block that was never given one, and coloured blocks without
// an open comment store 0, so tests compare with this value and not with zero.
constexpr int kInsideComment = 1;

QTextCharFormat foreground(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

// Marks a block whose colours are out of date; a block never coloured carries none.
struct ColouredMark : QTextBlockUserData {
    bool current = true;
};

bool isCurrent(const QTextBlock& block)
{
    // The cast relies on ColouredMark being the only user data put on this document's blocks.
    const auto* mark = static_cast<const ColouredMark*>(block.userData());
    return mark && mark->current;
}

// One format per character, later rules overwriting earlier ones.
class BlockFormats {
public:
    explicit BlockFormats(qsizetype length) : formats_(length) {}
    void set(int start, int length, const QTextCharFormat& format)
    {
        // Clamps the run to the block, so callers may pass a run that reaches past the end.
        const int end = std::min(int(formats_.size()), start + length);
        for (int i = std::max(0, start); i < end; ++i)
            formats_[i] = format;
    }
    // Runs of one format, shifted past an input method's text as the layout holds it.
    QList<QTextLayout::FormatRange> ranges(const QTextLayout& layout) const
    {
        QList<QTextLayout::FormatRange> ranges;
        const int preeditStart = layout.preeditAreaPosition();
        const int preeditLength = int(layout.preeditAreaText().size());
        if (preeditLength > 0) {
            // Formats lying wholly inside the input method's text are carried over, because
            // setFormats replaces the entire list and would drop them.
            for (const QTextLayout::FormatRange& kept : layout.formats())
                if (kept.start >= preeditStart && kept.start + kept.length <= preeditStart + preeditLength)
                    ranges.append(kept);
        }
        const int count = int(formats_.size());
        for (int i = 0; i < count;) {
            // Characters no rule touched still hold the default format and need no range.
            if (formats_[i] == QTextCharFormat()) {
                ++i;
                continue;
            }
            QTextLayout::FormatRange run{i, 0, formats_[i]};
            while (i < count && formats_[i] == run.format)
                ++i;
            run.length = i - run.start;
            // With 2 composed characters at position 4, a run starting at 4 moves to 6, while a
            // run of 5 from position 2 spans the insertion and grows to 7.
            if (preeditLength > 0 && run.start >= preeditStart)
                run.start += preeditLength;
            else if (preeditLength > 0 && run.start + run.length >= preeditStart)
                run.length += preeditLength;
            ranges.append(run);
        }
        return ranges;
    }

private:
    QList<QTextCharFormat> formats_;
};

} // namespace

CppHighlighter::CppHighlighter(QTextDocument* document) : QObject(document), document_(document)
{
    const auto addWords = [this](const auto& words, const QColor& colour) {
        for (const char* word : words)
            rules_.append({QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word))), foreground(colour)});
    };
    // The order of the rules decides the colour, since a later match overwrites an earlier one: a
    // keyword inside quotes ends in the string colour, and quotes after // end in the comment
    // colour.
    addWords(kKeywords, kKeywordColour);
    addWords(kTypeNames, kTypeColour);
    // Takes in suffixes and hex digits, so 0x1FuL and 1.5f match whole, while the 1 in x1 is left
    // out because no word boundary precedes it.
    rules_.append({QRegularExpression(QStringLiteral("\\b[0-9][0-9a-fA-FxXuUlL.]*\\b")), foreground(kNumberColour)});
    rules_.append({QRegularExpression(QStringLiteral("\"[^\"]*\"")), foreground(kStringColour)});
    rules_.append({QRegularExpression(QStringLiteral("^\\s*#[^\\n]*")), foreground(kPreprocessorColour)});
    rules_.append({QRegularExpression(QStringLiteral("//[^\\n]*")), foreground(kCommentColour)});
    commentFormat_ = foreground(kCommentColour);

    sliceTimer_.setSingleShot(true);
    // A zero interval lets the event loop handle other events between slices.
    sliceTimer_.setInterval(0);
    connect(&sliceTimer_, &QTimer::timeout, this, &CppHighlighter::onSlice);
    // Changes are told only to a document with a layout.
    document_->documentLayout();
    connect(document_, &QTextDocument::contentsChange, this, &CppHighlighter::onContentsChange);
    // What the document already holds is coloured from the next turn, so that building an
    // editor on a whole file costs nothing here.
    if (document_->isEmpty())
        return;
    // These blocks carry no mark yet and so already count as out of date; the walk leaves
    // pendingFrom_ at the first block.
    for (QTextBlock block = document_->begin(); block.isValid(); block = block.next())
        markPending(block);
    sliceTimer_.start();
}

void CppHighlighter::onContentsChange(int from, int charsRemoved, int charsAdded)
{
    // markContentsDirty in highlightBlock can raise contentsChange again; without this check,
    // colouring a block would mark it out of date once more.
    if (applying_)
        return;
    QTextBlock block = document_->findBlock(from);
    // After a removal the range reaches one character further, to take in a block that now follows
    // the cut. A position beyond the document gives an invalid block, and the range then ends at
    // the last one.
    const QTextBlock last = document_->findBlock(from + charsAdded + (charsRemoved > 0 ? 1 : 0));
    const int end = last.isValid() ? last.blockNumber() : document_->blockCount() - 1;
    int marked = 0;
    for (; block.isValid() && block.blockNumber() <= end; block = block.next(), ++marked)
        markPending(block);
    // Typing is coloured at once; the editor has not laid the change out yet, so what is
    // on screen is asked for by the slices only.
    if (marked <= kSliceBlocks) {
        SliceBudget budget;
        highlightInOrder(budget);
    }
    if (hasPendingBlocks())
        sliceTimer_.start();
}

void CppHighlighter::markPending(QTextBlock block)
{
    if (auto* mark = static_cast<ColouredMark*>(block.userData()))
        mark->current = false;
    // Only ever lowers the bound. An edit marks the block it starts in, so positions that shift
    // behind it cannot leave a pending block before pendingFrom_.
    pendingFrom_ = pendingFrom_ < 0 ? block.position() : std::min(pendingFrom_, block.position());
}

void CppHighlighter::onSlice()
{
    // One budget covers both passes, so what the visible blocks use up is not available to the
    // rest.
    SliceBudget budget;
    highlightVisible(budget);
    highlightInOrder(budget);
    if (hasPendingBlocks())
        sliceTimer_.start();
}

void CppHighlighter::highlightVisible(SliceBudget& budget)
{
    if (!visibleBlocks_)
        return;
    // A block coloured here may precede the colouring of blocks above it and so read their old
    // comment state. If that state changes later, highlightBlock marks the next block pending and
    // the error is put right. pendingFrom_ need not move, as the ordered pass skips current
    // blocks.
    const auto [first, last] = visibleBlocks_();
    for (QTextBlock block = document_->findBlockByNumber(first);
         block.isValid() && block.blockNumber() <= last && !budget.spent(); block = block.next()) {
        if (!isCurrent(block))
            highlightBlock(block, budget);
    }
}

void CppHighlighter::highlightInOrder(SliceBudget& budget)
{
    if (!hasPendingBlocks())
        return;
    QTextBlock block = document_->findBlock(pendingFrom_);
    for (; block.isValid(); block = block.next()) {
        if (isCurrent(block))
            continue;
        // Tested only at a block that needs colouring, so skipping current blocks costs no budget
        // and the saved position is where the next slice must resume.
        if (budget.spent()) {
            pendingFrom_ = block.position();
            return;
        }
        highlightBlock(block, budget);
    }
    // Reached only when the walk ran to the end of the document with nothing left to colour.
    pendingFrom_ = -1;
}

void CppHighlighter::highlightBlock(QTextBlock& block, SliceBudget& budget)
{
    const QString text = block.text();
    BlockFormats formats(text.size());
    for (const HighlightRule& rule : rules_) {
        for (auto matches = rule.pattern.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            formats.set(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
    const QTextBlock previous = block.previous();
    const bool openedBefore = previous.isValid() && previous.userState() == kInsideComment;
    int state = 0;
    int start = openedBefore ? 0 : int(text.indexOf(kCommentStart));
    while (start >= 0) {
        // From the opening itself, so "/*/" closes at once.
        const int end = int(text.indexOf(kCommentEnd, start));
        if (end < 0) {
            state = kInsideComment;
            formats.set(start, int(text.size()) - start, commentFormat_);
            break;
        }
        formats.set(start, end + int(kCommentEnd.size()) - start, commentFormat_);
        start = int(text.indexOf(kCommentStart, end + 2));
    }

    QTextLayout* layout = block.layout();
    const QList<QTextLayout::FormatRange> ranges = formats.ranges(*layout);
    // Unchanged formats skip the relayout. Changed ones need markContentsDirty, because setFormats
    // alone does not make the document lay out and repaint the block.
    if (ranges != layout->formats()) {
        applying_ = true;
        layout->setFormats(ranges);
        document_->markContentsDirty(block.position(), block.length());
        applying_ = false;
    }
    // The next block reads only whether this one leaves a comment open.
    const bool wasOpen = block.userState() == kInsideComment;
    block.setUserState(state);
    if (!block.userData())
        block.setUserData(new ColouredMark);
    static_cast<ColouredMark*>(block.userData())->current = true;
    // Compares open with not open, so a first colouring that moves the state from -1 to 0 does not
    // make the next block pending.
    if (wasOpen != (state == kInsideComment) && block.next().isValid())
        markPending(block.next());
    ++blocksHighlighted_;
    ++budget.blocks;
    // Counted after the work: a line longer than the character limit is still coloured whole and
    // then ends the slice.
    budget.characters += int(text.size());
}

} // namespace veltrane
