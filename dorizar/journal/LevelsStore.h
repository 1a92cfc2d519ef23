// The store of chart levels (lines, zones, notes) as its listeners reach it: the
// process-wide instance and its change signals. Storage comes with the journal.
// GUI thread only.
#pragma once

#include <QObject>
#include <QString>

namespace veltrane {

class LevelsStore : public QObject {
    Q_OBJECT
public:
    static LevelsStore& instance()
    {
        static LevelsStore store;
        return store;
    }

signals:
    void levelsChanged(const QString& symbol);
    void touchesChanged(const QString& symbol);

private:
    LevelsStore() = default;
};

} // namespace veltrane
