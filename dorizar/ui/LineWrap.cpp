#include "ui/LineWrap.h"

#include <QTextBoundaryFinder>

#include <vector>

namespace veltrane {

namespace {

// The positions after which `text` may break, by the Unicode line-breaking rules (or, with
// `anywhere`, between any two characters a reader sees as one), the end included.
std::vector<qsizetype> breakPositions(const QString& text, bool anywhere)
{
    QTextBoundaryFinder finder(anywhere ? QTextBoundaryFinder::Grapheme : QTextBoundaryFinder::Line, text);
    std::vector<qsizetype> positions;
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        positions.push_back(at);
    return positions;
}

// Greedy: each line takes as many pieces between breaks as fit; a piece too wide alone is
// broken between its characters.
void appendLines(const QString& text, qreal width, const std::function<qreal(const QString&)>& advance,
                 bool anywhere, QStringList& lines)
{
    qsizetype start = 0;
    qsizetype fits = 0;
    for (const qsizetype at : breakPositions(text, anywhere)) {
        if (advance(text.mid(start, at - start).trimmed()) <= width) {
            fits = at;
            continue;
        }
        if (fits > start) {
            lines << text.mid(start, fits - start).trimmed();
            start = fits;
        }
        if (advance(text.mid(start, at - start).trimmed()) <= width) {
            fits = at;
        } else if (anywhere) {
            // A single character wider than the line stands alone.
            lines << text.mid(start, at - start).trimmed();
            start = fits = at;
        } else {
            appendLines(text.mid(start, at - start).trimmed(), width, advance, true, lines);
            start = fits = at;
        }
    }
    const QString rest = text.mid(start).trimmed();
    if (!rest.isEmpty())
        lines << rest;
}

} // namespace

QStringList wrapLines(const QString& text, qreal width, const std::function<qreal(const QString&)>& advance)
{
    QStringList lines;
    appendLines(text.simplified(), width, advance, false, lines);
    lines.removeAll(QString());
    return lines;
}

} // namespace veltrane
