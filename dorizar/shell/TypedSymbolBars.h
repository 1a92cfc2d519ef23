#pragma once

// A panel that reads the bars registry for a symbol typed into it: each symbol typed is
// watched by the bar feed like a bus symbol, and the panel recomputes as soon as the feed
// lands bars of its symbol, so it does not wait a whole tick (the feed drops the bar
// cache's copies of the series before it says so). Every such panel is wired here.

#include "marketdata/BarFeed.h"
#include "marketdata/Symbols.h"

#include <QObject>

namespace veltrane {

// `Window` announces a typed symbol with `symbolEdited` and names its own with `symbol`;
// `barFeed` is the shell's.
template <class Window, class OnBars>
void feedTypedSymbolBars(BarFeed* barFeed, Window* window, OnBars onBars)
{
    if (!barFeed || !window)
        return;
    QObject::connect(window, &Window::symbolEdited, barFeed, &BarFeed::watchSymbol);
    QObject::connect(barFeed, &BarFeed::barsIngested, window, [window, onBars](const QString& symbol) {
        if (symbolsMatch(symbol, window->symbol()))
            onBars(*window);
    });
}

} // namespace veltrane
