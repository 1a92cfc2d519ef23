#pragma once

// Main-window states as QMainWindow::saveState writes them, and the few bytes a crafted
// one changes in them.

#include <QByteArray>
#include <QtEndian>

#include <limits>

namespace veltrane::testing_support {

// Where the fields of a state with no docked windows lie: the version marker and version
// (8 bytes), the docked windows' section (its marker, no sides, the centre's size, four
// corners), then the tool bars' section: its marker, its rows, and the first row's side,
// count and first name.
struct WindowStateLayout {
    static constexpr qsizetype kVersionAt = 4;
    static constexpr qsizetype kDockSectionAt = 8;
    static constexpr qsizetype kDockSidesAt = 9;
    static constexpr qsizetype kToolBarSectionAt = 37;
    static constexpr qsizetype kToolBarRowsAt = 38;
    static constexpr qsizetype kToolBarCountAt = 46;
    static constexpr qsizetype kFirstNameLengthAt = 50;
};

inline QByteArray withInteger(QByteArray state, qsizetype at, qint32 value)
{
    qToBigEndian(value, state.data() + at);
    return state;
}

// The window's own state with its first row's tool-bar count raised to the largest a count
// can be: Qt's restore reads past the end for each of them, minutes on end.
inline QByteArray craftedWindowState(const QByteArray& saved)
{
    return withInteger(saved, WindowStateLayout::kToolBarCountAt, std::numeric_limits<qint32>::max());
}

} // namespace veltrane::testing_support
