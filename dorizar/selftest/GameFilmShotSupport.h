#pragma once

// What the phases of the game-film shot share: the fixed clock and tape start, the
// fixtures, the failure list and the renders.

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

class QWidget;

namespace veltrane {

class GameFilmWindow;

struct GameFilmShot {
    QString basePath;
    std::FILE* out = stderr;
    qint64 now = 0;
    qint64 t0 = 0;
    QByteArray ticks;
    QByteArray bars;
    QStringList failures;

    void fail(const QString& text) { failures.append(text); }
    // Grabs the widget whole and saves it beside the base path; a failed save is a failure.
    void render(QWidget* widget, const QString& suffix);
};

void pumpGameFilm(int times);
// Plays the window's feed up to `tMs` and holds it there (or stops at its end, on an error
// or after `limitMs` of wall time), then pauses it.
void runFeedUntil(GameFilmWindow& window, qint64 tMs, int limitMs);

// The drill scenario store checks, first in the shot.
void runGameFilmStoreChecks(GameFilmShot& shot);
// The drill picker checks, after the bar-replay render.
void runGameFilmPickerChecks(GameFilmShot& shot);

} // namespace veltrane
