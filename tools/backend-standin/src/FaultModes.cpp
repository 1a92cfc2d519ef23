/*
 * Turns fault modes from text into Fault values and back, and builds the replies those faults
 * give. parsePathFault splits off the path and hands the rest to parseFault, whose accepted values
 * mode() can print again in the same form. Both parsers return nullopt on bad input and write the
 * reason through `problem`, which they dereference unchecked, so callers must pass a real string.
 */
#include "FaultModes.h"

namespace veltrane::standin {
namespace {

constexpr char kMalformedMode[] = "malformed";
constexpr char kEmptyMode[] = "empty";
constexpr char kDelayPrefix[] = "delay:";

// Opens like a real document and stops inside it, so a reader fails on the parse and
// not on a missing member.
constexpr char kMalformedBody[] = "{\"data_state\":\"live\",\"rows\":[{\"label\":\"cut";

}  // namespace

QString Fault::mode() const
{
    switch (kind) {
    case Kind::Status: return QString::number(status);
    case Kind::Malformed: return QString::fromLatin1(kMalformedMode);
    case Kind::Empty: return QString::fromLatin1(kEmptyMode);
    case Kind::Delay: return QString::fromLatin1(kDelayPrefix) + QString::number(delayMs);
    }
    // Reached only if kind holds a value outside the enum; a new Kind needs its own case above, or
    // it prints as an empty mode.
    return {};
}

std::optional<Fault> parseFault(const QString& mode, QString* problem)
{
    const QString text = mode.trimmed();
    Fault fault;
    bool ok = false;
    if (text == QLatin1String(kMalformedMode)) {
        fault.kind = Fault::Kind::Malformed;
        return fault;
    }
    if (text == QLatin1String(kEmptyMode)) {
        fault.kind = Fault::Kind::Empty;
        return fault;
    }
    if (text.startsWith(QLatin1String(kDelayPrefix))) {
        // Nothing after the prefix, or text that is no number, clears ok, so "delay:" is refused;
        // "delay:250" gives 250.
        const int ms = text.mid(int(qstrlen(kDelayPrefix))).toInt(&ok);
        if (ok && ms >= 0 && ms <= kMaxFaultDelayMs) {
            fault.kind = Fault::Kind::Delay;
            fault.delayMs = ms;
            return fault;
        }
        *problem = QStringLiteral("a delay is 0 to %1 ms, not \"%2\"").arg(QString::number(kMaxFaultDelayMs),
                                                                           text.left(40));
        return std::nullopt;
    }
    const int status = text.toInt(&ok);
    if (ok && status >= 400 && status <= 599) {
        fault.status = status;
        return fault;
    }
    *problem = QStringLiteral("a fault is a status 400-599, \"malformed\", \"empty\" or \"delay:<ms>\", not \"%1\"")
                   .arg(text.left(40));
    return std::nullopt;
}

std::optional<PathFault> parsePathFault(const QString& text, QString* problem)
{
    // Splitting at the last "=" lets the path contain one: "/a?x=1=500" gives path "/a?x=1" and
    // mode "500". With no "=" the index is -1, the path stays empty and the check below refuses
    // it.
    const int equals = int(text.lastIndexOf(QLatin1Char('=')));
    const QString path = equals > 0 ? text.left(equals) : QString();
    if (!path.startsWith(QLatin1Char('/'))) {
        *problem = QStringLiteral("a fault is <path>=<mode> with a path starting with \"/\", not \"%1\"")
                       .arg(text.left(80));
        return std::nullopt;
    }
    std::optional<Fault> fault = parseFault(text.mid(equals + 1), problem);
    if (!fault)
        return std::nullopt;
    return PathFault{path, *fault};
}

HttpReply faultReply(const Fault& fault, const QString& path)
{
    HttpReply reply;
    switch (fault.kind) {
    case Fault::Kind::Status:
        if (fault.status == 401)
            return HttpReply::error(401, QStringLiteral("Invalid or expired token"));
        // Passing both values to one arg() call keeps a "%1" inside the path from being taken as a
        // placeholder.
        return HttpReply::error(fault.status, QStringLiteral("fault %1 set for %2").arg(QString::number(fault.status),
                                                                                        path.left(200)));
    case Fault::Kind::Malformed:
        reply.headers.emplaceBack("Content-Type", "application/json");
        reply.body = kMalformedBody;
        return reply;
    case Fault::Kind::Empty:
    case Fault::Kind::Delay:
        reply.headers.emplaceBack("Content-Type", "application/json");
        return reply;
    }
    return reply;
}

}  // namespace veltrane::standin
