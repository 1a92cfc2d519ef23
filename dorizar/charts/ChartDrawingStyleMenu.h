// The menu of one drawing (mute, prompts, ray, line width and style, style presets,
// delete) and the three prompts that edit a price, the Fib ratios or a note. Nothing here
// touches the chart's list: each entry answers with the copies the owner is asked to store.
#pragma once

#include "charts/ChartDrawingSelection.h"
#include "journal/LevelObject.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QAction;
class QMenu;
class QWidget;

namespace veltrane {

class ChartDrawingStyleMenu {
public:
    // The dialogs the entries ask through; tests answer them instead.
    struct Prompts {
        std::function<QString(const QString& title, const QString& label, const QString& text, bool* ok)> text;
        std::function<double(const QString& title, const QString& label, double value, bool* ok)> number;
    };

    // What an entry asks of the owner, in this order: the selection cleared, then the edit,
    // the batch edit, the mute or the delete. Nothing is asked when the entry was
    // cancelled, unusable or not one of this menu's.
    struct Request {
        bool clearSelection = false;
        std::optional<LevelObject> edit;
        QList<LevelObject> batchBefore;
        QList<LevelObject> batchAfter;
        std::optional<bool> mute;
        QList<qint64> deleteIds;
        // The delete is of a group: one batch request.
        bool deleteBatch = false;
        // The drawings are painted anew before the requests go.
        bool repaint = false;

        bool empty() const
        {
            return !clearSelection && !edit && batchBefore.isEmpty() && !mute && deleteIds.isEmpty();
        }
        // The owner deletes the drawings: one id alone, more as one batch.
        static Request deleting(const QList<qint64>& ids);
    };
    // Where the requests go: the chart's selection, repaint and level signals, and the
    // dialogs over the chart. Set once by the chart; until then nothing goes out.
    struct Outlet {
        std::function<void()> clearSelection;
        std::function<void()> repaint;
        std::function<void(const LevelObject&)> edit;
        std::function<void(const QList<LevelObject>&, const QList<LevelObject>&)> editBatch;
        std::function<void(qint64 id, bool muted)> mute;
        std::function<void(qint64 id)> deleteOne;
        std::function<void(const QList<qint64>&)> deleteBatch;
        std::function<Prompts()> dialogs;
    };
    void setOutlet(Outlet outlet) { outlet_ = std::move(outlet); }
    // The request about `drawingId` goes out in the Request's order.
    void send(qint64 drawingId, const Request& request) const;
    // The entry chosen in `drawing`'s menu runs (run) and its request goes out.
    void choose(const LevelObject& drawing, const QAction* entry, const ChartDrawingSelection& selection,
                const QList<LevelObject>& levels) const;
    // Each prompt's answer goes out as the edit of `drawing`.
    void promptPrice(const LevelObject& drawing) const;
    void promptFibRatios(const LevelObject& drawing) const;
    void promptNote(const LevelObject& drawing) const;

    // What a double-click on a drawing opens: its prompt, or this menu for kinds without one.
    enum class Editor { Note, FibRatios, Price, Menu };
    static Editor editorFor(int32_t kind);

    // The entries for `drawing`, each carrying what it does (run). The style and delete
    // entries act on the whole selection when the drawing is one of a selected group.
    static void fill(QMenu& menu, const LevelObject& drawing, const ChartDrawingSelection& selection);
    // The entry chosen on `drawing`: the prompts it opens (the test answers, else `dialogs`),
    // the presets it saves or makes the default, and what it asks of the owner.
    Request run(const LevelObject& drawing, const QAction* entry, const ChartDrawingSelection& selection,
                const QList<LevelObject>& levels, const Prompts& dialogs) const;

    // Each prompt asks for nothing when cancelled or answered with nothing usable.
    std::optional<LevelObject> editPrice(const LevelObject& drawing, const Prompts& dialogs) const;
    std::optional<LevelObject> editFibRatios(const LevelObject& drawing, const Prompts& dialogs) const;
    std::optional<LevelObject> editNote(const LevelObject& drawing, const Prompts& dialogs) const;
    // The ratios the Fib prompt starts from: the stored ones or the ten defaults.
    static QStringList fibRatioTexts(const LevelObject& drawing);

    // The style of the active preset (by name, any case), else the house default.
    static void applyActiveStyle(LevelObject& obj);

    // The dialogs over `parent`; the price box steps on `symbol`'s tick.
    static Prompts dialogs(QWidget* parent, const QString& symbol);
    // Functions left empty fall back to the dialogs.
    void setPrompts(Prompts prompts) { prompts_ = std::move(prompts); }

private:
    QString promptText(const Prompts& dialogs, const QString& title, const QString& label, const QString& text,
                       bool* ok) const;
    double promptNumber(const Prompts& dialogs, const QString& title, const QString& label, double value,
                        bool* ok) const;

    Prompts dialogsNow() const;
    Prompts prompts_;
    Outlet outlet_;
};

} // namespace veltrane
