#include "journal/SqliteStatement.h"

#include <QCoreApplication>

#include <sqlite3.h>

#include <algorithm>

namespace veltrane {

namespace {

// The Qt SQLite driver's own words, translated as it translates them.
QString driverText(const char* text)
{
    return QCoreApplication::translate("QSQLiteResult", text);
}

} // namespace

sqlite3* sqliteConnectionOf(const QVariant& driverHandle)
{
    if (!driverHandle.isValid() || qstrcmp(driverHandle.typeName(), "sqlite3*") != 0)
        return nullptr;
    return *static_cast<sqlite3* const*>(driverHandle.constData());
}

SqliteStatement::SqliteStatement(sqlite3* connection, const QString& sql)
    : connection_(connection), sql_(sql.toUtf8())
{
    prepare();
}

SqliteStatement::~SqliteStatement()
{
    sqlite3_finalize(statement_);
}

bool SqliteStatement::prepare()
{
    if (!connection_) {
        error_ = QSqlError(driverText("Unable to execute statement"), QStringLiteral("no SQLite connection"),
                           QSqlError::StatementError, QString::number(SQLITE_MISUSE));
        return false;
    }
    const int code = sqlite3_prepare_v3(connection_, sql_.constData(), int(sql_.size()), SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
    if (code == SQLITE_OK) {
        // Sized once: the texts stay where they were bound until the statement runs.
        texts_.resize(std::size_t(sqlite3_bind_parameter_count(statement_)));
        return true;
    }
    sqlite3_finalize(statement_);
    statement_ = nullptr;
    fail(code, driverText("Unable to execute statement"), QSqlError::StatementError);
    return false;
}

bool SqliteStatement::readyFor(int position)
{
    // Values come from the first on, so one that could not be prepared is tried again at
    // the first value of a run, never halfway through them.
    return statement_ || (position == 1 && prepare());
}

void SqliteStatement::fail(int code, const QString& driverText, QSqlError::ErrorType type)
{
    const auto* message = static_cast<const char16_t*>(sqlite3_errmsg16(connection_));
    error_ = QSqlError(driverText, QString::fromUtf16(message), type, QString::number(code));
}

void SqliteStatement::bound(int code)
{
    if (code == SQLITE_OK || bindFailure_ != SQLITE_OK)
        return;
    bindFailure_ = code;
    fail(code, driverText("Unable to bind parameters"), QSqlError::StatementError);
}

void SqliteStatement::bindInt(int position, int64_t value)
{
    if (readyFor(position))
        bound(sqlite3_bind_int64(statement_, position, value));
}

void SqliteStatement::bindDouble(int position, double value)
{
    if (readyFor(position))
        bound(sqlite3_bind_double(statement_, position, value));
}

void SqliteStatement::bindText(int position, const QString& text)
{
    if (!readyFor(position))
        return;
    if (text.isEmpty()) {
        bound(sqlite3_bind_text(statement_, position, "", 0, SQLITE_STATIC));
        return;
    }
    // ASCII is the same bytes in UTF-8; any other text goes through SQLite's own
    // conversion, so every text is stored exactly as the Qt driver stores it.
    const qsizetype size = text.size();
    const auto* utf16 = reinterpret_cast<const char16_t*>(text.constData());
    const bool ascii = std::none_of(utf16, utf16 + size, [](char16_t c) { return c >= 0x80; });
    if (!ascii || position < 1 || std::size_t(position) > texts_.size()) {
        bound(sqlite3_bind_text16(statement_, position, utf16, int(size * qsizetype(sizeof(char16_t))),
                                  SQLITE_TRANSIENT));
        return;
    }
    std::string& narrow = texts_[std::size_t(position) - 1];
    narrow.resize(std::size_t(size));
    std::transform(utf16, utf16 + size, narrow.begin(), [](char16_t c) { return char(c); });
    bound(sqlite3_bind_text(statement_, position, narrow.data(), int(size), SQLITE_STATIC));
}

bool SqliteStatement::run()
{
    // Not prepared when its values came: refused for that reason. One without values is
    // tried again here.
    if (!statement_ && (!prepare() || sqlite3_bind_parameter_count(statement_) > 0))
        return false;
    if (bindFailure_ != SQLITE_OK) {
        bindFailure_ = SQLITE_OK;
        sqlite3_reset(statement_);
        return false;
    }
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_DONE || code == SQLITE_ROW) {
        sqlite3_reset(statement_);
        return true;
    }
    fail(code, driverText("Unable to fetch row"), QSqlError::ConnectionError);
    sqlite3_reset(statement_);
    return false;
}

} // namespace veltrane
