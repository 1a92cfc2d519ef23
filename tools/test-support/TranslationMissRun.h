// A run in one language with the miss file set, for tests of what a panel hands to
// translate. The translation state is forgotten on entry and on exit, so the tests after
// it run in English again.
#pragma once

#include "ui/Translate.h"

#include "LogTestSupport.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QStringList>
#include <QTemporaryDir>

#include <string>

namespace veltrane::testing_support {

class TranslationMissRun {
public:
    explicit TranslationMissRun(const char* language)
        : language_(QString::fromLatin1(language)),
          locale_(kLocaleEnvVar, std::string(language)),
          missFile_(kMissFileEnvVar, dir_.filePath(QStringLiteral("misses.txt")).toStdString())
    {
        detail::resetTranslationStateForTesting();
    }
    ~TranslationMissRun() { detail::resetTranslationStateForTesting(); }
    TranslationMissRun(const TranslationMissRun&) = delete;
    TranslationMissRun& operator=(const TranslationMissRun&) = delete;

    // The texts recorded so far, one per line as the miss file holds them.
    QStringList misses() const
    {
        QFile file(dir_.filePath(QStringLiteral("misses.txt")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    // Those of `misses` the language's rows do not keep as English on purpose ("TRADES" in
    // German): a text shown in English with no row, or looked up a second time.
    QStringList missesWithoutRow() const
    {
        const QSet<QString>& kept = phrasesKeptAsIs(language_);
        QStringList out;
        for (const QString& miss : misses())
            if (!kept.contains(miss))
                out << miss;
        return out;
    }

private:
    QString language_;
    QTemporaryDir dir_;
    ScopedEnv locale_;
    ScopedEnv missFile_;
};

// Those of `misses` that are a line with a number filled in (a code such as "P90" is not):
// a text put together from a translated template and handed to translate a second time.
inline QStringList filledMisses(const QStringList& misses)
{
    static const QRegularExpression filledNumber(QStringLiteral("(?<!%)\\d.*\\s|\\s.*(?<!%)\\d"));
    return misses.filter(filledNumber);
}

} // namespace veltrane::testing_support
