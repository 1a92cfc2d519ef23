#pragma once

// Names code addresses of the program's own functions from its symbol table, local
// functions and lambdas included (dladdr sees only the exported ones). The table is read
// from the program file once, at the first question; a stripped program names nothing.

#include <QByteArray>

namespace veltrane {

// `address` lies in the program's own code (not a shared library's).
bool inProgramCode(const void* address);

// The demangled name of the program's function holding `returnAddress`, empty when not
// known. A return address is looked up one byte back, inside the call that made it.
QByteArray programFunctionName(const void* returnAddress);

// A demangled name shortened for a report: no namespace "veltrane", no parameter or
// template lists, a lambda named by the function it was written in
// ("MainShellWindow::saveLayout::{lambda#2}"), also where a template of Qt's holds it.
QByteArray shortFunctionName(const QByteArray& demangled);

} // namespace veltrane
