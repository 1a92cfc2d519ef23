// The footprint column's renko bricks wired to the ladder: the brick size setting that
// starts or stops the refresh, and the prints the bricks continue from.
#include "dom/DomV2Window.h"

#include "services/SettingsBehind.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace veltrane {

namespace {

const QString kRenkoBrickKeyPrefix = QStringLiteral("dom/fp_brick/");

} // namespace

double DomV2Window::setFootprintBrick(double points)
{
    const double previous = settings_.fpBrick;
    const double brick = points == 1 || points == 2 || points == 4 ? points : 0;
    if (brick == settings_.fpBrick)
        return previous;
    settings_.fpBrick = brick;
    writeSettingBehind(kRenkoBrickKeyPrefix + identity_.symbol, brick);
    renko_.clear(brick > 0 ? QStringLiteral("loading") : QString());
    prints_.clearRenkoPrints();
    if (brick > 0 && !modes_.screenshot)
        renkoRefresh_.run(identity_.symbol, brick);
    else
        renkoRefresh_.stop();
    frames_.repaintSoon = true;
    update();
    return previous;
}

void DomV2Window::setRenkoPayload(const QByteArray& body)
{
    // A payload loaded by hand switches the column to its bricks, so that later prints
    // continue them; no refresh of its own is started.
    if (!(settings_.fpBrick > 0)) {
        const double brick = QJsonDocument::fromJson(body).object().value(QLatin1String("bar_brick")).toDouble();
        if (brick == 1 || brick == 2 || brick == 4)
            settings_.fpBrick = brick;
    }
    renkoRefresh_.deliver(body);
}

std::vector<FootprintBar> DomV2Window::renkoBricks() const
{
    return renko_.forDisplay(prints_.renkoPrints(), settings_.fpBrick,
                             DomRenkoBricks::levelTick(grid_.bookTick()));
}

} // namespace veltrane
