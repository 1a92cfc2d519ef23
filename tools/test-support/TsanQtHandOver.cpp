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
//   - the receiving thread acquires on the same address when the event is delivered, or,
//     when its receiver is deleted first, before the undelivered event is freed.
// A queued signal's arguments are copied into fresh blocks after its event is allocated;
// the sender's accesses between that allocation and the next slot it calls directly (or the
// end of the emit) are ignored, so the copies count as new memory rather than as unordered
// writes. A functor connected directly after a queued connection of the same signal runs
// inside that window unchecked: Qt calls it without the slot callback that ends the window.
// A call a thread still running delivers while the process exits, once QtCore's statics
// (its table of callbacks among them) are gone, is delivered without this edge: what such
// a call needs from its poster has to travel under a lock of our own.

#include <QCoreApplication>
#include <QEvent>
#include <QRunnable>
#include <QThreadPool>
#include <QtCore/private/qcoreapplication_p.h>
#include <QtCore/private/qhooks_p.h>
#include <QtCore/private/qobject_p.h>
#include <QtCore/private/qthread_p.h>

#include <sanitizer/tsan_interface.h>

#include <cstddef>
#include <functional>
#include <memory>

#include <dlfcn.h>
#include <pthread.h>
#include <time.h>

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

} // namespace

// Qt's QWaitCondition (under QThreadPool, QThread::wait, QFuture) waits and wakes through
// these; QtCore's own calls of the C library are left unchecked by the suppressions, which
// would hide the ordering with the memory accesses. Defined here, the program's copies come
// first: QtCore's calls pass through them to the next definition, the sanitizer's own (GCC
// links it as libtsan.so, ahead of the C library), which sees each lock and wake as made
// from this program, and checks it.
namespace {

template <typename Function>
Function tsanQtNext(const char* name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

} // namespace

extern "C" {

int pthread_mutex_lock(pthread_mutex_t* mutex)
{
    static const auto next = tsanQtNext<int (*)(pthread_mutex_t*)>("pthread_mutex_lock");
    return next(mutex);
}

int pthread_mutex_unlock(pthread_mutex_t* mutex)
{
    static const auto next = tsanQtNext<int (*)(pthread_mutex_t*)>("pthread_mutex_unlock");
    return next(mutex);
}

int pthread_cond_wait(pthread_cond_t* condition, pthread_mutex_t* mutex)
{
    static const auto next = tsanQtNext<int (*)(pthread_cond_t*, pthread_mutex_t*)>("pthread_cond_wait");
    return next(condition, mutex);
}

int pthread_cond_timedwait(pthread_cond_t* condition, pthread_mutex_t* mutex, const timespec* deadline)
{
    static const auto next =
        tsanQtNext<int (*)(pthread_cond_t*, pthread_mutex_t*, const timespec*)>("pthread_cond_timedwait");
    return next(condition, mutex, deadline);
}

int pthread_cond_clockwait(pthread_cond_t* condition, pthread_mutex_t* mutex, clockid_t clock, const timespec* deadline)
{
    static const auto next =
        tsanQtNext<int (*)(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*)>("pthread_cond_clockwait");
    return next(condition, mutex, clock, deadline);
}

int pthread_cond_signal(pthread_cond_t* condition)
{
    static const auto next = tsanQtNext<int (*)(pthread_cond_t*)>("pthread_cond_signal");
    return next(condition);
}

int pthread_cond_broadcast(pthread_cond_t* condition)
{
    static const auto next = tsanQtNext<int (*)(pthread_cond_t*)>("pthread_cond_broadcast");
    return next(condition);
}

} // extern "C"

// The thread pool hands its tasks over under its own uninstrumented lock, and a task may run
// on a thread already awake, which never waits on a condition. Started through these, a task
// acquires what its starter released once the task was wrapped, and releases on its pool
// when it ends, which waitForDone acquires. A runnable started here is wrapped, so tryTake
// does not find it; none of our code takes a runnable back.
namespace {

char* tsanQtPoolKey(QThreadPool* pool)
{
    return reinterpret_cast<char*>(pool) + 3;
}

// The task's key, read before the acquire that orders the rest of the task after its start.
__attribute__((no_sanitize_thread, noinline)) char* tsanQtLoadKey(char* const* key)
{
    return *key;
}

std::function<void()> tsanQtHandOverTask(QThreadPool* pool, std::function<void()> task)
{
    auto token = std::make_shared<char>();
    std::function<void()> handedOver = [key = token.get(), pool, token, task = std::move(task)]() mutable {
        __tsan_acquire(tsanQtLoadKey(&key));
        task();
        __tsan_release(tsanQtPoolKey(pool));
    };
    __tsan_release(token.get());
    return handedOver;
}

QRunnable* tsanQtHandOverRunnable(QThreadPool* pool, QRunnable* runnable)
{
    return QRunnable::create(tsanQtHandOverTask(pool, [runnable, owned = runnable->autoDelete()] {
        runnable->run();
        if (owned)
            delete runnable;
    }));
}

} // namespace

// std::function and the QRunnable pointer are passed as Qt's own out-of-line functions take
// them (a class passed by value travels as a pointer to the caller's copy).
void QThreadPool::start(std::function<void()> functionToRun, int priority)
{
    static const auto next =
        tsanQtNext<void (*)(QThreadPool*, std::function<void()>*, int)>("_ZN11QThreadPool5startESt8functionIFvvEEi");
    std::function<void()> task = tsanQtHandOverTask(this, std::move(functionToRun));
    next(this, &task, priority);
}

bool QThreadPool::tryStart(std::function<void()> functionToRun)
{
    static const auto next =
        tsanQtNext<bool (*)(QThreadPool*, std::function<void()>*)>("_ZN11QThreadPool8tryStartESt8functionIFvvEE");
    std::function<void()> task = tsanQtHandOverTask(this, std::move(functionToRun));
    return next(this, &task);
}

void QThreadPool::start(QRunnable* runnable, int priority)
{
    static const auto next = tsanQtNext<void (*)(QThreadPool*, QRunnable*, int)>("_ZN11QThreadPool5startEP9QRunnablei");
    next(this, runnable ? tsanQtHandOverRunnable(this, runnable) : nullptr, priority);
}

bool QThreadPool::waitForDone(int msecs)
{
    static const auto next = tsanQtNext<bool (*)(QThreadPool*, int)>("_ZN11QThreadPool11waitForDoneEi");
    const bool done = next(this, msecs);
    if (done)
        __tsan_acquire(tsanQtPoolKey(this));
    return done;
}

namespace {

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

// An object deleted before its queued calls ran frees them undelivered, on the deleting
// thread, from its private part's destructor, which runs after this hook: each of those
// calls acquires what its post released, as its delivery would have, before what it
// carries is destroyed. The posted list is Qt's, read under its own lock.
QHooks::RemoveQObjectCallback tsanQtPreviousRemoveHook = nullptr;

__attribute__((no_sanitize_thread, noinline)) void tsanQtOnRemoveObject(QObject* object)
{
    if (tsanQtPreviousRemoveHook)
        tsanQtPreviousRemoveHook(object);
    QObjectPrivate* d = QObjectPrivate::get(object);
    if (d->postedEvents.loadRelaxed() == 0)
        return;
    QThreadData* threadData = d->threadData.loadRelaxed();
    if (!threadData)
        return;
    const QMutexLocker locker(&threadData->postEventList.mutex);
    const QPostEvent* posted = threadData->postEventList.constData();
    const qsizetype count = threadData->postEventList.size();
    for (qsizetype i = 0; i < count; ++i) {
        if (posted[i].receiver == object && posted[i].event)
            __tsan_acquire(posted[i].event);
    }
}

QSignalSpyCallbackSet tsanQtSignalCallbacks = {tsanQtOnSignalBegin, tsanQtOnSlotBegin, tsanQtOnSignalEnd, nullptr};

// Before main, so before any thread or application exists.
const bool tsanQtInstalled = [] {
    qt_register_signal_spy_callbacks(&tsanQtSignalCallbacks);
    __sanitizer_install_malloc_and_free_hooks(tsanQtOnAlloc, tsanQtOnFree);
    tsanQtPreviousRemoveHook = reinterpret_cast<QHooks::RemoveQObjectCallback>(qtHookData[QHooks::RemoveQObject]);
    qtHookData[QHooks::RemoveQObject] = reinterpret_cast<quintptr>(&tsanQtOnRemoveObject);
    return QInternal::registerCallback(QInternal::EventNotifyCallback, tsanQtOnNotify);
}();

} // namespace
