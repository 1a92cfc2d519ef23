#include "services/ProgramSymbols.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

#include <cxxabi.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace veltrane {
namespace {

struct Function {
    uintptr_t start = 0;
    uintptr_t size = 0;
    const char* name = nullptr;
};

struct CodeRange {
    uintptr_t begin = 0;
    uintptr_t end = 0;
};

// The program's functions by start address, and where its code was loaded. The file stays
// mapped for the life of the process: the names point into it.
struct ProgramTable {
    uintptr_t loadBias = 0;
    std::vector<CodeRange> code;
    std::vector<Function> functions;
};

int onFirstObject(dl_phdr_info* info, size_t, void* data)
{
    auto& table = *static_cast<ProgramTable*>(data);
    table.loadBias = info->dlpi_addr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type == PT_LOAD && (segment.p_flags & PF_X))
            table.code.push_back({info->dlpi_addr + segment.p_vaddr, info->dlpi_addr + segment.p_vaddr + segment.p_memsz});
    }
    return 1; // the first object is the program itself
}

const char* mapProgramFile(size_t* size)
{
    const int fd = ::open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    void* mapped = MAP_FAILED;
    if (::fstat(fd, &info) == 0 && info.st_size > qint64(sizeof(ElfW(Ehdr))))
        mapped = ::mmap(nullptr, size_t(info.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (mapped == MAP_FAILED)
        return nullptr;
    *size = size_t(info.st_size);
    return static_cast<const char*>(mapped);
}

bool inFile(size_t offset, size_t length, size_t fileSize)
{
    return offset <= fileSize && length <= fileSize - offset;
}

// The full symbol table where the program keeps one, else the exported symbols.
const ElfW(Shdr)* symbolSection(const ElfW(Shdr)* sections, int count)
{
    const ElfW(Shdr)* exported = nullptr;
    for (int i = 0; i < count; ++i) {
        if (sections[i].sh_type == SHT_SYMTAB)
            return &sections[i];
        if (sections[i].sh_type == SHT_DYNSYM)
            exported = &sections[i];
    }
    return exported;
}

void readFunctions(ProgramTable& table)
{
    size_t fileSize = 0;
    const char* file = mapProgramFile(&fileSize);
    if (!file)
        return;
    const auto* header = reinterpret_cast<const ElfW(Ehdr)*>(file);
    if (std::memcmp(header->e_ident, ELFMAG, SELFMAG) != 0 || header->e_shentsize != sizeof(ElfW(Shdr)) ||
        !inFile(header->e_shoff, size_t(header->e_shnum) * sizeof(ElfW(Shdr)), fileSize))
        return;
    const auto* sections = reinterpret_cast<const ElfW(Shdr)*>(file + header->e_shoff);
    const ElfW(Shdr)* symbols = symbolSection(sections, header->e_shnum);
    if (!symbols || symbols->sh_link >= header->e_shnum || symbols->sh_entsize != sizeof(ElfW(Sym)))
        return;
    const ElfW(Shdr)& names = sections[symbols->sh_link];
    if (!inFile(symbols->sh_offset, symbols->sh_size, fileSize) || !inFile(names.sh_offset, names.sh_size, fileSize))
        return;
    const auto* first = reinterpret_cast<const ElfW(Sym)*>(file + symbols->sh_offset);
    const size_t count = symbols->sh_size / sizeof(ElfW(Sym));
    for (size_t i = 0; i < count; ++i) {
        const ElfW(Sym)& symbol = first[i];
        if (ELF64_ST_TYPE(symbol.st_info) != STT_FUNC || symbol.st_value == 0 || symbol.st_size == 0 ||
            symbol.st_name >= names.sh_size)
            continue;
        table.functions.push_back({symbol.st_value, symbol.st_size, file + names.sh_offset + symbol.st_name});
    }
    std::sort(table.functions.begin(), table.functions.end(),
              [](const Function& a, const Function& b) { return a.start < b.start; });
}

// Where the code was loaded: cheap, asked on every file call the GUI thread makes while
// watched.
ProgramTable& loadedProgram()
{
    static ProgramTable table;
    static std::once_flag found;
    std::call_once(found, [] { dl_iterate_phdr(&onFirstObject, &table); });
    return table;
}

// With the functions, read from the file at the first name asked: a report's work.
const ProgramTable& programTable()
{
    static std::once_flag read;
    std::call_once(read, [] { readFunctions(loadedProgram()); });
    return loadedProgram();
}

const Function* functionAt(uintptr_t address)
{
    const ProgramTable& table = programTable();
    const uintptr_t unbiased = address - table.loadBias;
    auto after = std::upper_bound(table.functions.begin(), table.functions.end(), unbiased,
                                  [](uintptr_t value, const Function& function) { return value < function.start; });
    if (after == table.functions.begin())
        return nullptr;
    const Function& function = *std::prev(after);
    return unbiased < function.start + function.size ? &function : nullptr;
}

QByteArray demangled(const char* symbol)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(symbol, nullptr, nullptr, &status);
    if (status != 0 || !readable)
        return QByteArray(symbol);
    QByteArray name(readable);
    std::free(readable);
    return name;
}

bool opens(char c)
{
    return c == '(' || c == '<' || c == '{';
}

bool closes(char c)
{
    return c == ')' || c == '>' || c == '}';
}

// Where the qualified name that holds `at` begins: back over balanced lists to the
// separator before it.
qsizetype qualifiedNameStart(const QByteArray& name, qsizetype at)
{
    int depth = 0;
    for (qsizetype i = at - 1; i >= 0; --i) {
        const char c = name.at(i);
        if (closes(c))
            ++depth;
        else if (opens(c) && depth-- == 0)
            return i + 1;
        else if (depth == 0 && (c == ',' || c == ' '))
            return i + 1;
    }
    return 0;
}

// A name of ours handed to a template of Qt's or the standard library's (a slot object, a
// std::function): its lambda of ours, else its first argument of ours, up to where it ends.
QByteArray ownArgumentOf(const QByteArray& name)
{
    const qsizetype lambda = name.indexOf("{lambda");
    const qsizetype start = lambda >= 0 ? qualifiedNameStart(name, lambda) : name.indexOf("veltrane::");
    int depth = 0;
    for (qsizetype i = start; i < name.size(); ++i) {
        const char c = name.at(i);
        if (opens(c))
            ++depth;
        else if (closes(c) && depth-- == 0)
            return name.mid(start, i - start);
        else if (c == ',' && depth == 0)
            return name.mid(start, i - start);
    }
    return name.mid(start);
}

// Drops every parameter and template list; a lambda's "{lambda(int)#2}" keeps its braces.
QByteArray withoutLists(const QByteArray& name)
{
    QByteArray kept;
    kept.reserve(name.size());
    int depth = 0;
    for (const char c : name) {
        if (c == '(' || c == '<')
            ++depth;
        else if ((c == ')' || c == '>') && depth > 0)
            --depth;
        else if (depth == 0)
            kept.append(c);
    }
    return kept;
}

} // namespace

bool inProgramCode(const void* address)
{
    const auto at = reinterpret_cast<uintptr_t>(address);
    const std::vector<CodeRange>& code = loadedProgram().code;
    return std::any_of(code.begin(), code.end(), [at](const CodeRange& range) { return at >= range.begin && at < range.end; });
}

QByteArray shortFunctionName(const QByteArray& demangledName)
{
    QByteArray name = demangledName;
    const qsizetype clone = name.indexOf(" [clone");
    if (clone >= 0)
        name.truncate(clone);
    if (!name.startsWith("veltrane::") && name.contains("veltrane::"))
        name = ownArgumentOf(name);
    name.replace("(anonymous namespace)::", "");
    name = withoutLists(name);
    name.replace(" const", "");
    if (name.endsWith("::operator"))
        name.chop(int(sizeof("::operator") - 1));
    if (name.startsWith("veltrane::"))
        name.remove(0, int(sizeof("veltrane::") - 1));
    return name.trimmed();
}

QByteArray programFunctionName(const void* returnAddress)
{
    if (!returnAddress || !inProgramCode(returnAddress))
        return {};
    const Function* function = functionAt(reinterpret_cast<uintptr_t>(returnAddress) - 1);
    return function ? demangled(function->name) : QByteArray();
}

} // namespace veltrane
