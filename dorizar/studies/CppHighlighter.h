#pragma once

// C++ colouring of the study editor, the study SDK's record types among the type names.
// A change is coloured in slices of the event loop, the blocks on screen first, so that a
// long paste never holds the GUI thread for the whole document at once.

#include <QList>
#include <QObject>
#include <QRegularExpression>
#include <QTextCharFormat>
#include <QTimer>

#include <functional>
#include <utility>

class QTextBlock;
class QTextDocument;

namespace veltrane {

class CppHighlighter : public QObject {
    Q_OBJECT
public:
    // A slice colours at most this many blocks, or stops once it has read this many characters.
    static constexpr int kSliceBlocks = 64;
    static constexpr int kSliceCharacters = 4096;

    explicit CppHighlighter(QTextDocument* document);

    // The first and last block numbers on screen; these are coloured before the rest.
    void setVisibleBlocks(std::function<std::pair<int, int>()> visible) { visibleBlocks_ = std::move(visible); }
    // Blocks still waiting for their colours.
    bool hasPendingBlocks() const { return pendingFrom_ >= 0; }
    // Every block coloured so far, counting a block again each time it is recoloured.
    int blocksHighlighted() const { return blocksHighlighted_; }

private:
    struct HighlightRule {
        QRegularExpression pattern;
        QTextCharFormat format;
    };
    struct SliceBudget {
        int blocks = 0;
        int characters = 0;
        bool spent() const { return blocks >= kSliceBlocks || characters >= kSliceCharacters; }
    };

    void onContentsChange(int from, int charsRemoved, int charsAdded);
    void onSlice();
    void highlightVisible(SliceBudget& budget);
    void highlightInOrder(SliceBudget& budget);
    void highlightBlock(QTextBlock& block, SliceBudget& budget);
    void markPending(QTextBlock block);

    QTextDocument* document_;
    QList<HighlightRule> rules_;
    QTextCharFormat commentFormat_;
    std::function<std::pair<int, int>()> visibleBlocks_;
    QTimer sliceTimer_;
    // No pending block starts before this position; -1 when none is pending.
    int pendingFrom_ = -1;
    int blocksHighlighted_ = 0;
    bool applying_ = false;
};

} // namespace veltrane
