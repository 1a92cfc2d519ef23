// ThreadSanitizer builds only. Qt is not built with the sanitizer, so the lock of its event
// queue is invisible to it: what a sender wrote before a queued call looks unordered with the
// slot that reads it. This file names the hand-over instead of hiding the slot: a post from our
// code (a signal, QMetaObject::invokeMethod by functor or by name, QCoreApplication::postEvent)
// releases a clock before it (what the sender wrote) and after it (what Qt read of the receiver
// on the way), and every event Qt delivers acquires it. What a thread does after its post stays
// unordered, so a race through a queued slot, our own included, is still reported.
#include <QCoreApplication>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QThread>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

// A signal's receivers are not known where it is emitted: one clock serves all of them.
char tsanSignalClock;

// A post to one object releases the clock of the thread that will run it.
void tsanReleaseTowards(const QObject* receiver)
{
    const QThread* thread = receiver ? receiver->thread() : nullptr;
    __tsan_release(thread ? const_cast<QThread*>(thread) : static_cast<void*>(&tsanSignalClock));
}

bool tsanAcquireOnDelivery(void**)
{
    __tsan_acquire(&tsanSignalClock);
    __tsan_acquire(QThread::currentThread());
    return false;  // the event goes on to its receiver
}

const bool tsanDeliveryHooked = QInternal::registerCallback(QInternal::EventNotifyCallback, tsanAcquireOnDelivery);

// QtCore's own definition of a function this file stands in front of.
template <typename Function>
Function qtCoreDefinition(const char* mangled)
{
    void* found = dlvsym(RTLD_NEXT, mangled, "Qt_6");
    if (!found)
        qFatal("ThreadSanitizer hand-over: QtCore has no %s", mangled);
    return reinterpret_cast<Function>(found);
}

} // namespace

void QMetaObject::activate(QObject* sender, const QMetaObject* meta, int localSignalIndex, void** argv)
{
    using Activate = void (*)(QObject*, const QMetaObject*, int, void**);
    static const Activate next = qtCoreDefinition<Activate>("_ZN11QMetaObject8activateEP7QObjectPKS_iPPv");
    __tsan_release(&tsanSignalClock);
    next(sender, meta, localSignalIndex, argv);
    __tsan_release(&tsanSignalClock);
}

bool QMetaObject::invokeMethodImpl(QObject* object, QtPrivate::QSlotObjectBase* slot, Qt::ConnectionType type,
                                   void* ret)
{
    using Invoke = bool (*)(QObject*, QtPrivate::QSlotObjectBase*, Qt::ConnectionType, void*);
    static const Invoke next = qtCoreDefinition<Invoke>(
        "_ZN11QMetaObject16invokeMethodImplEP7QObjectPN9QtPrivate15QSlotObjectBaseEN2Qt14ConnectionTypeEPv");
    tsanReleaseTowards(object);
    const bool invoked = next(object, slot, type, ret);
    tsanReleaseTowards(object);
    return invoked;
}

bool QMetaObject::invokeMethod(QObject* object, const char* member, Qt::ConnectionType type, QGenericReturnArgument ret,
                               QGenericArgument a0, QGenericArgument a1, QGenericArgument a2, QGenericArgument a3,
                               QGenericArgument a4, QGenericArgument a5, QGenericArgument a6, QGenericArgument a7,
                               QGenericArgument a8, QGenericArgument a9)
{
    using Invoke = bool (*)(QObject*, const char*, Qt::ConnectionType, QGenericReturnArgument, QGenericArgument,
                            QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument,
                            QGenericArgument, QGenericArgument, QGenericArgument, QGenericArgument);
    static const Invoke next = qtCoreDefinition<Invoke>(
        "_ZN11QMetaObject12invokeMethodEP7QObjectPKcN2Qt14ConnectionTypeE22QGenericReturnArgument16QGenericArgumentS7_"
        "S7_S7_S7_S7_S7_S7_S7_S7_");
    tsanReleaseTowards(object);
    const bool invoked = next(object, member, type, ret, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9);
    tsanReleaseTowards(object);
    return invoked;
}

void QCoreApplication::postEvent(QObject* receiver, QEvent* event, int priority)
{
    using Post = void (*)(QObject*, QEvent*, int);
    static const Post next = qtCoreDefinition<Post>("_ZN16QCoreApplication9postEventEP7QObjectP6QEventi");
    tsanReleaseTowards(receiver);
    next(receiver, event, priority);
    tsanReleaseTowards(receiver);
}
