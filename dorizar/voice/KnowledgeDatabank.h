// Short vetted explanations of the terminal's panels and trading ideas, so a question
// such as "what is gamma exposure" is answered from fixed text, not by the language model.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

namespace veltrane {

struct KnowledgeEntry {
    QString id;
    QString title;
    QStringList aliases;
    QString fact;
    QString spoken;
    QString panelKey;
    QString commonTrap;

    QString spokenLine() const { return spoken.isEmpty() ? fact : spoken; }
};

class KnowledgeDatabank {
public:
    static KnowledgeDatabank& instance();

    // Reads "databank.json" beside the executable once; the seed facts stand in when it
    // gives nothing. A failed load is never retried.
    void ensureLoaded();

    const QList<KnowledgeEntry>& entries() const { return entries_; }
    int count() const { return int(entries_.size()); }

    // Free-text lookup over titles and aliases; null when no entry holds every word.
    const KnowledgeEntry* find(const QString& query);
    // Callers load first; -1 when no entry holds every word of the query.
    int matchIndex(const QString& query) const;
    // The first entry whose panel key reduces to the same letters and digits.
    const KnowledgeEntry* factFor(const QString& panelKey);

    int loadFrom(const QString& path);

    static QList<KnowledgeEntry> parseEntries(const QByteArray& bytes);
    static QList<KnowledgeEntry> seedFacts();
    static QString normalizeKey(const QString& text);
    static QString noInfoLine();
    static QString databankPath();

    static constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;

private:
    void replaceEntries(QList<KnowledgeEntry> entries);
    static QList<KnowledgeEntry> readEntriesFile(const QString& path);

    QList<KnowledgeEntry> entries_;
    QHash<QString, int> panelKeyIndex_;
    bool loaded_ = false;
};

} // namespace veltrane
