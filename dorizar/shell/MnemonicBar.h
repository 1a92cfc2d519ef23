// The terminal-style command line at the start of the top toolbar: a symbol with a
// function word, a trading, alert, layout or theme verb, a timeframe, or a mnemonic code,
// run on Return. While typing it offers backend symbol suggestions, a grey completion of
// a partly typed function word and the accepted lines of this run.
#pragma once

#include <QLineEdit>
#include <QStringList>

class QCompleter;
class QStringListModel;
class QTimer;

namespace veltrane {

class MainShellWindow;
class PanelDataFetcher;

class MnemonicBar : public QLineEdit {
    Q_OBJECT

public:
    static constexpr int kMaxHistory = 50;

    MnemonicBar(MainShellWindow* shell, QWidget* parent);

    // True when the trimmed line was understood and run.
    bool interpret(const QString& line);
    // The rest of the one function word that the second token begins; empty when none.
    QString completionSuffix(const QString& text) const;
    // The text to send to the symbol search; empty for a verb line or nothing typed.
    QString searchQuery(const QString& text) const;
    // The symbol search's answer: shown when it answers the field's current text.
    void onSearchAnswer(const QByteArray& body);

    QCompleter* completer = nullptr;
    QStringListModel* suggestionModel = nullptr;
    QTimer* debounceTimer = nullptr;
    PanelDataFetcher* searchFetcher = nullptr;
    QString pendingQuery;
    MainShellWindow* shell = nullptr;
    // Accepted lines, oldest first.
    QStringList history;
    // The entry shown while browsing with Up and Down; -1 when not browsing.
    int historyIndex = -1;
    QString ghostSuffix;

public slots:
    void onReturn();
    void onSuggestionPicked(const QString& row);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    bool runSymbolLine(const QStringList& tokens);
    void onTextEditedForSearch(const QString& text);
    void sendSearch();
    // Picks the popup's current row; false when the popup is hidden or has none.
    bool pickCurrentSuggestion();
    void flashRejected();
    void showHistoryEntry(int index, bool selected);
};

} // namespace veltrane
