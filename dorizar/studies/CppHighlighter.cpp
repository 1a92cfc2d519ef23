#include "studies/CppHighlighter.h"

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
constexpr int kInsideComment = 1;

QTextCharFormat foreground(const QColor& colour)
{
    QTextCharFormat format;
    format.setForeground(colour);
    return format;
}

} // namespace

CppHighlighter::CppHighlighter(QTextDocument* document) : QSyntaxHighlighter(document)
{
    const auto addWords = [this](const auto& words, const QColor& colour) {
        for (const char* word : words)
            rules_.append({QRegularExpression(QStringLiteral("\\b%1\\b").arg(QLatin1String(word))), foreground(colour)});
    };
    addWords(kKeywords, kKeywordColour);
    addWords(kTypeNames, kTypeColour);
    rules_.append({QRegularExpression(QStringLiteral("\\b[0-9][0-9a-fA-FxXuUlL.]*\\b")), foreground(kNumberColour)});
    rules_.append({QRegularExpression(QStringLiteral("\"[^\"]*\"")), foreground(kStringColour)});
    rules_.append({QRegularExpression(QStringLiteral("^\\s*#[^\\n]*")), foreground(kPreprocessorColour)});
    rules_.append({QRegularExpression(QStringLiteral("//[^\\n]*")), foreground(kCommentColour)});
    commentFormat_ = foreground(kCommentColour);
}

void CppHighlighter::highlightBlock(const QString& text)
{
    for (const HighlightRule& rule : rules_) {
        for (auto matches = rule.pattern.globalMatch(text); matches.hasNext();) {
            const QRegularExpressionMatch match = matches.next();
            setFormat(int(match.capturedStart()), int(match.capturedLength()), rule.format);
        }
    }
    setCurrentBlockState(0);
    int start = previousBlockState() == kInsideComment ? 0 : int(text.indexOf(kCommentStart));
    while (start >= 0) {
        // From the opening itself, so "/*/" closes at once.
        const int end = int(text.indexOf(kCommentEnd, start));
        if (end < 0) {
            setCurrentBlockState(kInsideComment);
            setFormat(start, int(text.size()) - start, commentFormat_);
            break;
        }
        setFormat(start, end + int(kCommentEnd.size()) - start, commentFormat_);
        start = int(text.indexOf(kCommentStart, end + 2));
    }
}

} // namespace veltrane
