// Compiled into the Qt test programs of ThreadSanitizer builds only.
//
// Qt is not built with the sanitizer, so the lock inside its event queue is invisible to
// it: without help, whatever a thread wrote before posting a queued call looks unordered
// with what the receiving thread reads in the call. This file draws that one edge and no
// other, keyed by the posted event itself, so that a write made after the post is still
// reported:
//   - the sending thread releases on the event's address when the event is allocated,
//     after everything it wrote before the emit or invokeMethod (a functor slot object is
//     built before its event);
//   - the receiving thread acquires on the same address when the event is delivered.
// A queued signal's arguments are copied into fresh blocks after its event is allocated;
// the sender's accesses between that allocation and the next slot it calls directly (or the
// end of the emit) are ignored, so the copies count as new memory rather than as unordered
// writes. A functor connected directly after a queued connection of the same signal runs
// inside that window unchecked: Qt calls it without the slot callback that ends the window.

#include <QCoreApplication>
#include <QEvent>
#include <QtCore/private/qcoreapplication_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>

#include <sanitizer/tsan_interface.h>

#include <cstddef>

extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                              void (*freeHook)(const volatile void*));
void AnnotateIgnoreReadsBegin(const char* file, int line);
void AnnotateIgnoreReadsEnd(const char* file, int line);
void AnnotateIgnoreWritesBegin(const char* file, int line);
void AnnotateIgnoreWritesEnd(const char* file, int line);
}

namespace {

// Emits in progress on this thread, and whether the innermost one has opened the window in
// which a queued call's arguments are copied.
struct EmitState {
    int depth = 0;
    bool copying[64] = {};
};

thread_local EmitState tsanQtEmitState;

void tsanQtCloseCopyWindow()
{
    EmitState& state = tsanQtEmitState;
    if (state.depth <= 0 || state.depth > 64 || !state.copying[state.depth - 1])
        return;
    state.copying[state.depth - 1] = false;
    AnnotateIgnoreWritesEnd(__FILE__, __LINE__);
    AnnotateIgnoreReadsEnd(__FILE__, __LINE__);
}

void tsanQtOnAlloc(const volatile void* block, size_t size)
{
    // Only blocks the size of a queued call's event; a stray block of the same size gets a
    // release nobody acquires.
    if (size != sizeof(QMetaCallEvent))
        return;
    __tsan_release(const_cast<void*>(block));
    EmitState& state = tsanQtEmitState;
    if (state.depth <= 0 || state.depth > 64 || state.copying[state.depth - 1])
        return;
    state.copying[state.depth - 1] = true;
    AnnotateIgnoreReadsBegin(__FILE__, __LINE__);
    AnnotateIgnoreWritesBegin(__FILE__, __LINE__);
}

// A free acquires what was released on the block: an event freed without being delivered
// (its receiver went first) is ordered after its post, and the slot object of a queued
// functor, shared by the event and the sender and freed by whichever lets go last, after the
// receiver's call (released one byte into the block, where nothing else releases).
void tsanQtOnFree(const volatile void* block)
{
    auto* address = const_cast<char*>(static_cast<const volatile char*>(block));
    __tsan_acquire(address);
    __tsan_acquire(address + 1);
}

void tsanQtOnSignalBegin(QObject*, int, void**)
{
    ++tsanQtEmitState.depth;
}

void tsanQtOnSignalEnd(QObject*, int)
{
    tsanQtCloseCopyWindow();
    --tsanQtEmitState.depth;
}

// A slot called directly runs our code again: its accesses count.
void tsanQtOnSlotBegin(QObject*, int, void**)
{
    tsanQtCloseCopyWindow();
}

// QMetaCallEvent keeps its slot object private; the layout is checked against the class.
struct TsanQtMetaCallEventLayout : QAbstractMetaCallEvent {
    QtPrivate::QSlotObjectBase* slotObj;
    void** args;
    QObjectPrivate::StaticMetaCallFunction callFunction;
    int nargs;
    ushort methodOffset;
    ushort methodRelative;
    alignas(void*) char prealloc[3 * sizeof(void*) + 3 * sizeof(QMetaType)];
};
static_assert(sizeof(TsanQtMetaCallEventLayout) == sizeof(QMetaCallEvent));

QtPrivate::QSlotObjectBase* tsanQtSlotObject(QEvent* event)
{
    if (event->type() != QEvent::MetaCall || !dynamic_cast<QMetaCallEvent*>(event))
        return nullptr;
    return reinterpret_cast<TsanQtMetaCallEventLayout*>(event)->slotObj;
}

// Qt's own bookkeeping for the delivery (QScopedScopeLevelCounter), uninstrumented as it
// is inside Qt: the thread's data is Qt's, freed by Qt under its own locks.
__attribute__((no_sanitize_thread, noinline)) QThreadData* tsanQtEnterScope(QObject* receiver)
{
    QThreadData* threadData = QObjectPrivate::get(receiver)->threadData.loadRelaxed();
    ++threadData->scopeLevel;
    return threadData;
}

__attribute__((no_sanitize_thread, noinline)) void tsanQtLeaveScope(QThreadData* threadData)
{
    --threadData->scopeLevel;
}

bool tsanQtOnNotify(void** data)
{
    auto* receiver = static_cast<QObject*>(data[0]);
    auto* event = static_cast<QEvent*>(data[1]);
    __tsan_acquire(event);
    QtPrivate::QSlotObjectBase* slotObject = tsanQtSlotObject(event);
    if (!slotObject || !QCoreApplicationPrivate::threadRequiresCoreApplication())
        return false; // delivered as usual
    // Delivered here, as QCoreApplication::notifyInternal2 would, so that the end of the
    // call is seen before the event lets go of its slot object.
    QThreadData* threadData = tsanQtEnterScope(receiver);
    *static_cast<bool*>(data[2]) = QCoreApplication::instance()->notify(receiver, event);
    tsanQtLeaveScope(threadData);
    __tsan_release(reinterpret_cast<char*>(slotObject) + 1);
    return true;
}

QSignalSpyCallbackSet tsanQtSignalCallbacks = {tsanQtOnSignalBegin, tsanQtOnSlotBegin, tsanQtOnSignalEnd, nullptr};

// Before main, so before any thread or application exists.
const bool tsanQtInstalled = [] {
    qt_register_signal_spy_callbacks(&tsanQtSignalCallbacks);
    __sanitizer_install_malloc_and_free_hooks(tsanQtOnAlloc, tsanQtOnFree);
    return QInternal::registerCallback(QInternal::EventNotifyCallback, tsanQtOnNotify);
}();

} // namespace
