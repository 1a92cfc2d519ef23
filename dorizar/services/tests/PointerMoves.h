// Pointer moves for widget tests.
#pragma once

#include <QPoint>
#include <QTest>
#include <QWidget>

namespace veltrane::testing_support {

// Moves the pointer onto `at` of `widget` from the pixel beside it. Qt drops a move to where
// the pointer already is, and an earlier test of the program may have left it just there.
inline void movePointerOnto(QWidget* widget, QPoint at)
{
    QTest::mouseMove(widget, at + QPoint(1, 1));
    QTest::mouseMove(widget, at);
}

} // namespace veltrane::testing_support
