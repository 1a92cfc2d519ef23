#include "InventedNames.h"

#include <QRegularExpression>

namespace veltrane::standin {

const QSet<QString>& inventedNameWords()
{
    static const QSet<QString> words = [] {
        QSet<QString> all;
        static const QRegularExpression blanks(QStringLiteral("[\\s,]+"));
        for (const QStringList& list : {issuerNameParts(), predictionVenueNames(), bankNameParts(), subsidiaryNameParts(),
                                        worldMapNameParts(), researchFirmNames(), holdingsManagerNames(), stablecoinNames()}) {
            for (const QString& phrase : list) {
                for (const QString& word : phrase.split(blanks, Qt::SkipEmptyParts))
                    all.insert(word);
            }
        }
        return all;
    }();
    return words;
}

}  // namespace veltrane::standin
