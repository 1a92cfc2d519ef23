#include "shell/MainWindowState.h"

#include "services/Logger.h"
#include "ui/Translate.h"

#include <QByteArrayView>

#include <algorithm>
#include <array>

namespace veltrane {

namespace {

// The layout QMainWindow::saveState writes (a data stream of Qt 5.0, big-endian): a version
// marker and the caller's version, then the docked windows, any floating groups of them and
// the tool bars, each behind a marker byte of its own.
constexpr qint32 kVersionMarker = 0xff;
constexpr quint8 kDockSectionMarker = 0xfd;
constexpr quint8 kDockGroupMarker = 0xf9;
constexpr quint8 kToolBarSectionMarker = 0xfc;
// Inside the docked windows' section: a run of items, a run shown as tabs, one window.
constexpr quint8 kSequenceMarker = 0xfc;
constexpr quint8 kTabMarker = 0xfa;
constexpr quint8 kWidgetMarker = 0xfb;
// Left, right, top and bottom.
constexpr qint32 kWindowSides = 4;
constexpr std::array<qint32, 4> kCornerSides{0x1, 0x2, 0x4, 0x8};
constexpr qint32 kHorizontal = 1;
constexpr qint32 kVertical = 2;
// Shown and floating for a docked window; shown and vertical for a tool bar.
constexpr quint8 kMaxItemFlags = 0x3;
constexpr quint8 kFloatingFlag = 0x2;
// QWIDGETSIZE_MAX: no window is larger, nor placed further out.
constexpr qint32 kMaxWindowSize = 16777215;
constexpr quint32 kNullText = 0xffffffff;

// A reason goes into a message the trader reads: in the language shown, filled after.
QString windowReasonText(const char* text)
{
    return translateUtf8(text);
}

// The order the sections come in; only the floating groups repeat.
enum class Section { None, Docks, Groups, ToolBars };

class WindowStateReader {
public:
    explicit WindowStateReader(QByteArrayView bytes) : bytes_(bytes) {}

    QString refusal()
    {
        readState();
        return fault_;
    }

private:
    bool refuse(const QString& why)
    {
        if (fault_.isEmpty())
            fault_ = why;
        return false;
    }

    bool damaged() { return refuse(windowReasonText("it is damaged or not a window arrangement")); }

    bool byte(quint8* out)
    {
        if (position_ >= bytes_.size())
            return damaged();
        *out = quint8(bytes_[position_++]);
        return true;
    }

    bool integer(qint32* out)
    {
        if (bytes_.size() - position_ < 4)
            return damaged();
        const auto* p = reinterpret_cast<const uchar*>(bytes_.data() + position_);
        *out = qint32(quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | quint32(p[3]));
        position_ += 4;
        return true;
    }

    bool within(qint32 value, qint32 low, qint32 high)
    {
        if (value >= low && value <= high)
            return true;
        return refuse(windowReasonText("a size or place in it (%1) is past any window").arg(value));
    }

    // A size, where -1 stands for none.
    bool size()
    {
        qint32 value = 0;
        return integer(&value) && within(value, -1, kMaxWindowSize);
    }

    bool place()
    {
        qint32 value = 0;
        return integer(&value) && within(value, -kMaxWindowSize, kMaxWindowSize);
    }

    bool sizes(int count)
    {
        for (int i = 0; i < count; ++i) {
            if (!size())
                return false;
        }
        return true;
    }

    // Values Qt reads and sets aside (a docked window's least and most sizes), or unpacks
    // into a rectangle whatever they hold (a tool bar's floating geometry).
    bool anyIntegers(int count)
    {
        qint32 ignored = 0;
        for (int i = 0; i < count; ++i) {
            if (!integer(&ignored))
                return false;
        }
        return true;
    }

    bool flags(quint8* value)
    {
        if (!byte(value))
            return false;
        return *value <= kMaxItemFlags || damaged();
    }

    // An object name: its length in UTF-16 bytes, then the bytes; a null name has no bytes.
    bool name()
    {
        qint32 signedLength = 0;
        if (!integer(&signedLength))
            return false;
        const auto length = quint32(signedLength);
        if (length == kNullText)
            return true;
        if (length % 2 != 0)
            return damaged();
        if (length / 2 > quint32(kMaxWindowStateNameChars))
            return refuse(windowReasonText("a name in it is longer than %1 characters").arg(kMaxWindowStateNameChars));
        if (qsizetype(length) > bytes_.size() - position_)
            return damaged();
        position_ += qsizetype(length);
        return true;
    }

    // A count of docked-window items that must keep the whole state within the bound.
    bool dockItemCount(qint32* count)
    {
        if (!integer(count))
            return false;
        if (*count < 0)
            return damaged();
        if (*count > kMaxWindowDockEntries - dockEntries_)
            return refuse(windowReasonText("it places more than %1 docked windows").arg(kMaxWindowDockEntries));
        dockEntries_ += *count;
        return true;
    }

    // One side's docked windows, or a run nested in them: tabbed or in a row, then items.
    bool dockRun(int depth)
    {
        if (depth > kMaxWindowDockNesting)
            return refuse(windowReasonText("its docked windows nest deeper than %1 levels").arg(kMaxWindowDockNesting));
        quint8 marker = 0;
        if (!byte(&marker))
            return false;
        if (marker != kTabMarker && marker != kSequenceMarker)
            return damaged();
        qint32 currentTab = -1;
        if (marker == kTabMarker && !integer(&currentTab))
            return false;
        quint8 orientation = 0;
        qint32 count = 0;
        if (!byte(&orientation) || !dockItemCount(&count))
            return false;
        if (orientation != kHorizontal && orientation != kVertical)
            return damaged();
        if (currentTab < -1 || (count > 0 && currentTab >= count) || (count == 0 && currentTab != -1))
            return damaged();
        for (qint32 i = 0; i < count; ++i) {
            if (!dockItem(depth))
                return false;
        }
        return true;
    }

    // A window (its name, flags and either its floating rectangle or its place in the run)
    // or a nested run.
    bool dockItem(int depth)
    {
        quint8 marker = 0;
        if (!byte(&marker))
            return false;
        if (marker == kWidgetMarker) {
            quint8 windowFlags = 0;
            if (!name() || !flags(&windowFlags))
                return false;
            if (windowFlags & kFloatingFlag)
                return place() && place() && size() && size();
            return place() && size() && anyIntegers(2);
        }
        if (marker == kSequenceMarker)
            return place() && size() && anyIntegers(2) && dockRun(depth + 1);
        return damaged();
    }

    bool dockSection()
    {
        qint32 sides = 0;
        if (!integer(&sides))
            return false;
        if (sides < 0 || sides > kWindowSides)
            return refuse(windowReasonText("it lists %1 sides of the window for docked windows").arg(sides));
        bool seen[kWindowSides] = {};
        for (qint32 i = 0; i < sides; ++i) {
            qint32 side = 0;
            if (!integer(&side))
                return false;
            if (side < 0 || side >= kWindowSides || seen[side])
                return damaged();
            seen[side] = true;
            if (!sizes(2) || !dockRun(1))
                return false;
        }
        if (!sizes(2))
            return false;
        for (int corner = 0; corner < 4; ++corner) {
            qint32 side = 0;
            if (!integer(&side))
                return false;
            if (std::find(kCornerSides.cbegin(), kCornerSides.cend(), side) == kCornerSides.cend())
                return damaged();
        }
        return true;
    }

    // A floating group of docked windows: its rectangle, then its run.
    bool dockGroup()
    {
        if (++dockGroups_ > kMaxWindowDockGroups)
            return refuse(windowReasonText("it opens more than %1 floating groups of docked windows").arg(kMaxWindowDockGroups));
        return place() && place() && place() && place() && dockRun(1);
    }

    bool toolBar()
    {
        quint8 shown = 0;
        return name() && flags(&shown) && place() && size() && anyIntegers(2);
    }

    // Rows of tool bars, each on a side of the window.
    bool toolBarSection()
    {
        const QString tooMany = windowReasonText("it names more than %1 tool bars").arg(kMaxWindowToolBars);
        qint32 rows = 0;
        if (!integer(&rows))
            return false;
        if (rows < 0)
            return damaged();
        if (rows > kMaxWindowToolBars)
            return refuse(windowReasonText("it lays out more than %1 rows of tool bars").arg(kMaxWindowToolBars));
        for (qint32 row = 0; row < rows; ++row) {
            qint32 side = 0;
            qint32 count = 0;
            if (!integer(&side) || !integer(&count))
                return false;
            if (side < 0 || side >= kWindowSides || count < 0)
                return damaged();
            if (count > kMaxWindowToolBars - toolBars_)
                return refuse(tooMany);
            toolBars_ += count;
            for (qint32 i = 0; i < count; ++i) {
                if (!toolBar())
                    return false;
            }
        }
        return true;
    }

    bool section(quint8 marker)
    {
        switch (marker) {
        case kDockSectionMarker:
            return follows(Section::Docks) && dockSection();
        case kDockGroupMarker:
            return follows(Section::Groups) && dockGroup();
        case kToolBarSectionMarker:
            return follows(Section::ToolBars) && toolBarSection();
        default:
            return damaged();
        }
    }

    bool follows(Section next)
    {
        if (next < last_ || (next == last_ && next != Section::Groups))
            return damaged();
        last_ = next;
        return true;
    }

    bool readState()
    {
        if (bytes_.size() > kMaxMainWindowStateBytes)
            return refuse(windowReasonText("it is larger than %1 KiB").arg(kMaxMainWindowStateBytes / 1024));
        qint32 marker = 0;
        qint32 version = 0;
        if (!integer(&marker) || !integer(&version))
            return false;
        if (marker != kVersionMarker)
            return damaged();
        if (version != kMainWindowStateVersion)
            return refuse(windowReasonText("its version %1 is not one this window reads").arg(version));
        while (position_ < bytes_.size()) {
            quint8 next = 0;
            if (!byte(&next) || !section(next))
                return false;
        }
        return true;
    }

    QByteArrayView bytes_;
    qsizetype position_ = 0;
    QString fault_;
    Section last_ = Section::None;
    int dockEntries_ = 0;
    int dockGroups_ = 0;
    int toolBars_ = 0;
};

} // namespace

QString mainWindowStateRefusal(const QByteArray& state)
{
    if (state.isEmpty())
        return {};
    const QString refusal = WindowStateReader(state).refusal();
    if (!refusal.isEmpty())
        logFormat(LogLevel::Warn, "window state: refused before Qt ({} bytes): {}", state.size(), refusal.toStdString());
    return refusal;
}

} // namespace veltrane
