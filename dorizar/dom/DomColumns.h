// The ladder's optional right-edge columns: the ids it knows in their default order, the
// stored form ("key:1|key:0|..."), and what a list of them says.
#pragma once

#include "dom/DomFrameLayout.h"
#include "dom/DomLadderSettings.h"

#include <QList>
#include <QString>

namespace veltrane {

class DomColumns {
public:
    static inline const QString kDepthProfile = QStringLiteral("depthProfile");
    static inline const QString kGexLevels = QStringLiteral("gexLevels");
    static inline const QString kVolumeBuckets = QStringLiteral("volumeBuckets");
    static inline const QString kTapeStrip = QStringLiteral("tapeStrip");
    static inline const QString kReconTape = QStringLiteral("reconTape");
    static inline const QString kCumDepth = QStringLiteral("cumDepth");
    static QList<DomColumn> defaults();
    // Holds: every known column once, those stored in their stored order, the rest after
    // them in the default order; unknown and repeated keys go.
    static QList<DomColumn> load(const QString& stored);
    static QString serialize(const QList<DomColumn>& columns);

    // False for a hidden column and for an id the list does not hold.
    static bool isOn(const QList<DomColumn>& columns, const QString& key);
    // kDomColumnPositionMissing for an id the list does not hold.
    static int indexOf(const QList<DomColumn>& columns, const QString& key);
    // The column the D, G, T and V keys show or hide; empty for any other key.
    static QString forKey(int qtKey);
    static QList<DomColumn> toggled(QList<DomColumn> columns, const QString& key);
};

} // namespace veltrane
