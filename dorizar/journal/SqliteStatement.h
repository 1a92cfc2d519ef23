// One statement prepared once on a SQLite connection and run again and again, its values
// bound by position straight into SQLite: no placeholder names, no QVariant per value.
// A refusal reads as the Qt SQLite driver words it, so logs and callers see one text.
#pragma once

#include <QByteArray>
#include <QSqlError>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace veltrane {

// The connection behind a Qt SQLite driver's handle(); null for any other driver.
sqlite3* sqliteConnectionOf(const QVariant& driverHandle);

class SqliteStatement {
public:
    SqliteStatement(sqlite3* connection, const QString& sql);
    ~SqliteStatement();
    SqliteStatement(const SqliteStatement&) = delete;
    SqliteStatement& operator=(const SqliteStatement&) = delete;

    // Values by position, counted from 1 as SQLite counts them; each run binds them all.
    void bindInt(int position, int64_t value);
    // NaN binds NULL, as SQLite stores it.
    void bindDouble(int position, double value);
    // A null string binds an empty text, never NULL. Copied, so a temporary may be bound.
    void bindText(int position, const QString& text);

    // Runs the statement to its end and resets it for the next values. False with the
    // refusal in error(). One that could not be prepared is refused for that reason, and
    // tried again at the next run's first value.
    bool run();
    const QSqlError& error() const { return error_; }

private:
    bool prepare();
    // Whether the value at `position` can be bound, preparing the statement again if need be.
    bool readyFor(int position);
    // Keeps the first refused bind since the last run, for run() to report.
    void bound(int code);
    void fail(int code, const QString& driverText, QSqlError::ErrorType type);

    sqlite3* connection_;
    QByteArray sql_;
    sqlite3_stmt* statement_ = nullptr;
    // Each position's text as UTF-8, kept until the next run; one a position, made when
    // prepared and never moved, and reused, so binding allocates nothing once a text as
    // long has been bound there.
    std::vector<std::string> texts_;
    int bindFailure_ = 0; // the first refused bind since the last run
    QSqlError error_;
};

} // namespace veltrane
