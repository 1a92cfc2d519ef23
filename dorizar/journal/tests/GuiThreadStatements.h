#pragma once

// Counts the database statements the GUI thread runs while it lives, with what each was,
// and the paths of the file writes, fsyncs and renames it makes, for a test that shows a
// piece of work runs elsewhere.

#include "services/GuiThreadWork.h"

#include <QByteArray>
#include <QByteArrayList>

namespace veltrane::testing_support {

class GuiThreadStatements final : public GuiThreadWatcher {
public:
    GuiThreadStatements() { setGuiThreadWatcher(this); }
    ~GuiThreadStatements() override { setGuiThreadWatcher(nullptr); }
    GuiThreadStatements(const GuiThreadStatements&) = delete;
    GuiThreadStatements& operator=(const GuiThreadStatements&) = delete;

    void blockingWorkDone(BlockingWork kind, qint64, const char* caller) override
    {
        if (kind == BlockingWork::DatabaseStatement)
            statements.append(QByteArray(caller));
    }
    void fileCallMade(BlockingWork, qint64, const QByteArray& path) override { filePaths.append(path); }
    void inputShutOutBegan() override {}
    void inputShutOutEnded() override {}

    // The statements' names, one per line, for a failure message.
    std::string names() const { return statements.join('\n').toStdString(); }
    // The statements that write or open a write (inserts, updates, deletes, transactions).
    QByteArrayList writes() const
    {
        static const char* const verbs[] = {": INSERT", ": UPDATE", ": DELETE", ": REPLACE",
                                            ": BEGIN",  ": COMMIT", ": SAVEPOINT"};
        QByteArrayList found;
        for (const QByteArray& statement : statements) {
            for (const char* verb : verbs) {
                if (statement.contains(verb)) {
                    found.append(statement);
                    break;
                }
            }
        }
        return found;
    }

    QByteArrayList statements;
    QByteArrayList filePaths;
};

} // namespace veltrane::testing_support
