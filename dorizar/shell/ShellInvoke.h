#pragma once

// Calls a method of the shell by its signature. Openers and stages of panels not built
// yet are simply missing, so a call that names one does nothing and says nothing (no Qt
// warning either).

#include <QByteArray>
#include <QMetaMethod>
#include <QMetaObject>
#include <QObject>

#include <utility>

namespace veltrane {

// True when the method exists and ran; `signature` is normalised first ("applyPreset(QString)").
template <typename... Args>
bool invokeShellMethod(QObject* shell, const QByteArray& signature, Args&&... args)
{
    const QMetaObject* meta = shell->metaObject();
    const int index = meta->indexOfMethod(QMetaObject::normalizedSignature(signature.constData()));
    if (index < 0)
        return false;
    return meta->method(index).invoke(shell, Qt::DirectConnection, std::forward<Args>(args)...);
}

// Whether the shell has the method at all.
inline bool shellHasMethod(const QObject* shell, const QByteArray& signature)
{
    return shell->metaObject()->indexOfMethod(QMetaObject::normalizedSignature(signature.constData())) >= 0;
}

} // namespace veltrane
