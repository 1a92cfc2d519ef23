// The ship's codex: a read-only browser of the knowledge databank, entries grouped by
// section, the selected one rendered as a page, the tree filtered and ranked as the user types.
#pragma once

#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QTextBrowser;
class QTreeWidget;
class QTreeWidgetItem;

namespace veltrane {

struct KnowledgeEntry;

// The section an entry files under: "Glossary", "Concepts", "How-To", "Market Lore",
// "Symbols", "The Ship" or "Panels".
QString codexSectionTitle(const KnowledgeEntry& entry);
// 0..100: the title with the id as its secondary key, then the aliases until one reaches 96.
double codexEntryScore(const QString& query, const KnowledgeEntry& entry);

class CodexWindow : public QWidget {
    Q_OBJECT
public:
    explicit CodexWindow(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return search_; }
    QTreeWidget* tree() const { return tree_; }
    QTextBrowser* page() const { return page_; }
    QLabel* countLabel() const { return count_; }
    // Entry rows in the tree: every databank entry once.
    int entryCount() const;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fillTree();
    void refilter(const QString& text);
    void onCurrentItemChanged(QTreeWidgetItem* current);
    void showWelcome();
    void showSection(const QTreeWidgetItem* section);
    void showEntry(int index);
    void showNoMatch(const QString& query);
    void updateCount(int shownRows);
    bool typeIntoSearch(const QKeyEvent* event);

    QLineEdit* search_ = nullptr;
    QTreeWidget* tree_ = nullptr;
    QTextBrowser* page_ = nullptr;
    QLabel* count_ = nullptr;
};

// A section's line under its title: how many entries it holds.
QString codexEntriesText(qsizetype entries);
// The count line under the search: the facts and sections the databank holds.
QString codexCountsText(int facts, int sections);
// The count line while typing filters the facts.
QString codexMatchText(int shown, int facts);

} // namespace veltrane
