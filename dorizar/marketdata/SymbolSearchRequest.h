#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace veltrane {

// What typed text becomes on its way to the backend's symbol search.
enum class SymbolSearchCheck {
    Blank,
    ControlCharacter, // refused: the text would travel into a request path
    Ready,
};

struct SymbolSearchQuery {
    QString text; // trimmed
    SymbolSearchCheck check = SymbolSearchCheck::Blank;
};

SymbolSearchQuery cleanSymbolSearchQuery(const QString& typed);

// The request path for a Ready query, the query percent-encoded; empty for any other.
QString symbolSearchPath(const SymbolSearchQuery& query, int limit);

struct SymbolSearchRow {
    QString ticker; // trimmed, never blank, no control character
    QString name;
};

struct SymbolSearchAnswer {
    QString query; // trimmed, as the backend echoes it
    QList<SymbolSearchRow> rows;
};

// None for a body too large or not an object; rows a picker could not use are left out.
std::optional<SymbolSearchAnswer> readSymbolSearchAnswer(const QByteArray& body);

} // namespace veltrane
