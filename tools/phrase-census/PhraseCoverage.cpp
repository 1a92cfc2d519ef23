// For each language and dictionary: how many of the listed phrases have a row, and how many
// the language's table does not hold. Report only, unless asked to gate: then it fails when a
// listed phrase that is not exempt has no row in one of the nine languages, or a row that only
// copies the English: a text reads as its English only when the exemption file says so.
//   veltrane-phrase-coverage --lists DIR [--exempt FILE] [--gate] [--missing OUT]
// With --missing, OUT/missing-<lang>-<dictionary>.txt lists each language's phrases without a
// row, written as the lists are, so translators work from exactly what is left.
// DIR holds phrases-<dictionary>.txt as tools/phrase-census/phrase-census writes them.

#include "ui/PhraseTables.h"

#include <QFile>
#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdio>
#include <functional>

namespace {

using veltrane::PhraseTable;

constexpr std::array<const char*, 9> kLanguages{"es", "zh", "ko", "de", "fr", "ja", "pt", "it", "ar"};
// Missing phrases named per language when gating; the counts say the rest.
constexpr int kNamedMisses = 20;

struct Dictionary {
    const char* name;
    std::function<PhraseTable(const QString&)> rows;
};

const std::array<Dictionary, 4>& dictionaries()
{
    static const std::array<Dictionary, 4> list{{
        {"spoken", veltrane::spokenPhraseDictionary},
        {"shared", veltrane::sharedPhraseDictionary},
        {"menu", veltrane::menuPhraseDictionary},
        {"three-language", veltrane::threeLanguageDictionary},
    }};
    return list;
}

// One line of a list: "\\" is a backslash and "\n" a line feed, as the miss file writes them.
QString unescaped(const QByteArray& line)
{
    QString text = QString::fromUtf8(line);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'\\' && i + 1 < text.size()) {
            ++i;
            out += text[i] == u'n' ? QChar(u'\n') : text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

// The phrases of a list file; notes ("#") and blank lines are skipped. False when unreadable.
bool readList(const QString& path, QStringList& phrases, bool notes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        QByteArray line = file.readLine();
        if (line.endsWith('\n'))
            line.chop(1);
        if (line.isEmpty() || (notes && line.startsWith('#')))
            continue;
        phrases.append(unescaped(line));
    }
    return true;
}

// The list form of a phrase: a backslash doubled, a line feed as "\n".
QByteArray escaped(const QString& phrase)
{
    QString text = phrase;
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'\n', QStringLiteral("\\n"));
    return text.toUtf8();
}

bool writeMissing(const QString& folder, const char* code, const char* dictionary, const QStringList& phrases)
{
    QFile file(QStringLiteral("%1/missing-%2-%3.txt").arg(folder, QLatin1String(code), QLatin1String(dictionary)));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    for (const QString& phrase : phrases)
        file.write(escaped(phrase) + '\n');
    return true;
}

// The exemption file: a phrase alone reads the same in every language (a name, a symbol, a
// unit, a code); "codes<TAB>phrase" only in the languages named (comma-separated), which
// write the word as English does.
struct Exemptions {
    QSet<QString> everywhere;
    QHash<QString, QSet<QString>> byLanguage;

    bool contains(const QString& code, const QString& phrase) const
    {
        return everywhere.contains(phrase) || byLanguage.value(code).contains(phrase);
    }
};

Exemptions exemptionsOf(const QStringList& lines)
{
    Exemptions exemptions;
    for (const QString& line : lines) {
        const qsizetype tab = line.indexOf(u'\t');
        if (tab < 0) {
            exemptions.everywhere.insert(line);
            continue;
        }
        const QString phrase = line.mid(tab + 1);
        for (const QString& code : line.left(tab).split(u',', Qt::SkipEmptyParts))
            exemptions.byLanguage[code.trimmed()].insert(phrase);
    }
    return exemptions;
}

struct Options {
    QString lists;
    QString exempt;
    QString missing;
    bool gate = false;
};

bool parse(int argc, char** argv, Options& options)
{
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--gate"))
            options.gate = true;
        else if (arg == QLatin1String("--lists") && i + 1 < argc)
            options.lists = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--exempt") && i + 1 < argc)
            options.exempt = QString::fromLocal8Bit(argv[++i]);
        else if (arg == QLatin1String("--missing") && i + 1 < argc)
            options.missing = QString::fromLocal8Bit(argv[++i]);
        else
            return false;
    }
    return !options.lists.isEmpty();
}

}  // namespace

int main(int argc, char** argv)
{
    Options options;
    if (!parse(argc, argv, options)) {
        std::fprintf(stderr, "usage: veltrane-phrase-coverage --lists DIR [--exempt FILE] [--gate] [--missing OUT]\n");
        return 2;
    }
    QStringList exemptList;
    if (!options.exempt.isEmpty() && !readList(options.exempt, exemptList, true)) {
        std::fprintf(stderr, "phrase coverage: cannot read %s\n", qPrintable(options.exempt));
        return 2;
    }
    const Exemptions exempt = exemptionsOf(exemptList);

    std::array<QStringList, 4> listed;
    for (std::size_t d = 0; d < dictionaries().size(); ++d) {
        const QString path = QStringLiteral("%1/phrases-%2.txt").arg(options.lists, QLatin1String(dictionaries()[d].name));
        if (!readList(path, listed[d], false)) {
            std::fprintf(stderr, "phrase coverage: cannot read %s\n", qPrintable(path));
            return 2;
        }
    }

    std::printf("%-4s %-15s %7s %7s %7s %8s %8s %8s %7s\n", "lang", "dictionary", "listed", "exempt", "rows", "in-table",
                "missing", "entries", "copies");
    int gateFailures = 0;
    for (const char* code : kLanguages) {
        const QString language = QLatin1String(code);
        const PhraseTable* table = veltrane::phraseTable(language);
        QStringList missing;
        QStringList copies;
        for (std::size_t d = 0; d < dictionaries().size(); ++d) {
            const PhraseTable rows = dictionaries()[d].rows(language);
            int exempted = 0;
            int present = 0;
            int found = 0;
            int copied = 0;
            QStringList missingHere;
            for (const QString& phrase : listed[d]) {
                if (exempt.contains(language, phrase)) {
                    ++exempted;
                    continue;
                }
                present += rows.contains(phrase) ? 1 : 0;
                const auto entry = table ? table->constFind(phrase) : PhraseTable::const_iterator();
                if (table && entry != table->cend() && *entry != phrase) {
                    ++found;
                    continue;
                }
                // A row that repeats the English covers nothing: the trader reads English.
                if (table && (entry != table->cend() || veltrane::phrasesKeptAsIs(language).contains(phrase))) {
                    ++copied;
                    if (!copies.contains(phrase))
                        copies.append(phrase);
                }
                missingHere.append(phrase);
                if (!missing.contains(phrase))
                    missing.append(phrase);
            }
            if (!options.missing.isEmpty() && !writeMissing(options.missing, code, dictionaries()[d].name, missingHere)) {
                std::fprintf(stderr, "phrase coverage: cannot write into %s\n", qPrintable(options.missing));
                return 2;
            }
            const auto counted = static_cast<int>(listed[d].size()) - exempted;
            std::printf("%-4s %-15s %7d %7d %7d %8d %8d %8d %7d\n", code, dictionaries()[d].name,
                        static_cast<int>(listed[d].size()), exempted, present, found, counted - found,
                        static_cast<int>(rows.size()), copied);
        }
        if (!options.gate || missing.isEmpty())
            continue;
        gateFailures += static_cast<int>(missing.size());
        for (qsizetype i = 0; i < missing.size() && i < kNamedMisses; ++i) {
            const char* form = copies.contains(missing[i]) ? "phrase coverage: the %s row only copies the English: %s\n"
                                                           : "phrase coverage: no %s row: %s\n";
            std::fprintf(stderr, form, code, qPrintable(missing[i]));
        }
        if (missing.size() > kNamedMisses)
            std::fprintf(stderr, "phrase coverage: ... and %d more without a %s row\n",
                         static_cast<int>(missing.size()) - kNamedMisses, code);
    }
    if (!options.gate) {
        std::printf("phrase coverage: report only (gate off)\n");
        return 0;
    }
    std::printf("phrase coverage: %s (%d phrase(s) without a row)\n", gateFailures ? "FAILED" : "PASSED",
                gateFailures);
    return gateFailures ? 1 : 0;
}
