#include "utils/CrashHandler.h"

#include "utils/AppPaths.h"

#include <QByteArray>
#include <QDir>

#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <execinfo.h>
#include <fcntl.h>
#include <link.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/ucontext.h>
#include <unistd.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Everything below runs in signal context: fixed buffers, C library and
// system calls only, never Qt.
namespace {

constexpr size_t kPathCapacity = 1024;
constexpr size_t kAltStackSize = 262144;
constexpr int kMaxFrames = 128;

char g_crashFolder[kPathCapacity] = {0};
alignas(16) char g_altStack[kAltStackSize];
// A pipe used to test whether a word of memory is readable: write() reports
// EFAULT for an unmapped address instead of faulting inside the handler.
int g_probePipe[2] = {-1, -1};

void writeAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 1)
            return;
        data += n;
        size -= static_cast<size_t>(n);
    }
}

void writeText(int fd, const char* text) { writeAll(fd, text, std::strlen(text)); }

// Formats into a fixed buffer; a longer result is cut to the buffer.
template <size_t N>
void writeFormatted(int fd, char (&buffer)[N], const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(buffer, N, format, args);
    va_end(args);
    if (n <= 0)
        return;
    writeAll(fd, buffer, std::min(static_cast<size_t>(n), N - 1));
}

bool readWord(uintptr_t address, uintptr_t* out)
{
    if (address == 0 || (address % sizeof(uintptr_t)) != 0)
        return false;
    if (g_probePipe[1] < 0)
        return false;
    if (::write(g_probePipe[1], reinterpret_cast<const void*>(address), sizeof(uintptr_t))
        != static_cast<ssize_t>(sizeof(uintptr_t)))
        return false;
    uintptr_t value = 0;
    if (::read(g_probePipe[0], &value, sizeof(value)) != static_cast<ssize_t>(sizeof(value)))
        return false;
    *out = value;
    return true;
}

const char* baseName(const char* path)
{
    if (!path || !*path)
        return "?";
    const char* slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

bool inImage(uintptr_t address)
{
    Dl_info info;
    return address != 0 && ::dladdr(reinterpret_cast<void*>(address), &info) != 0
        && info.dli_fname != nullptr;
}

struct ModuleWalk {
    int fd;
    const char* executable;
};

void writeBuildIdAsUuid(int fd, const dl_phdr_info* info)
{
    const unsigned char* id = nullptr;
    size_t idSize = 0;
    for (int i = 0; i < info->dlpi_phnum && !id; ++i) {
        const ElfW(Phdr)& ph = info->dlpi_phdr[i];
        if (ph.p_type != PT_NOTE)
            continue;
        auto cursor = reinterpret_cast<const unsigned char*>(info->dlpi_addr + ph.p_vaddr);
        const unsigned char* end = cursor + ph.p_memsz;
        while (cursor + sizeof(ElfW(Nhdr)) <= end) {
            auto note = reinterpret_cast<const ElfW(Nhdr)*>(cursor);
            const unsigned char* name = cursor + sizeof(ElfW(Nhdr));
            const unsigned char* desc = name + ((note->n_namesz + 3u) & ~3u);
            const unsigned char* next = desc + ((note->n_descsz + 3u) & ~3u);
            if (next > end)
                break;
            if (note->n_type == NT_GNU_BUILD_ID && note->n_namesz == 4
                && std::memcmp(name, "GNU", 4) == 0) {
                id = desc;
                idSize = note->n_descsz;
                break;
            }
            cursor = next;
        }
    }
    char buffer[64];
    if (id && idSize >= 16) {
        writeFormatted(fd, buffer,
                       "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X",
                       id[0], id[1], id[2], id[3], id[4], id[5], id[6], id[7], id[8], id[9],
                       id[10], id[11], id[12], id[13], id[14], id[15]);
    } else {
        writeText(fd, "\?\?\?\?\?\?\?\?-\?\?\?\?-\?\?\?\?-\?\?\?\?-\?\?\?\?\?\?\?\?\?\?\?\?");
    }
}

int writeModule(dl_phdr_info* info, size_t, void* data)
{
    auto walk = static_cast<ModuleWalk*>(data);
    // The image header is where the segment holding file offset 0 is mapped.
    uintptr_t header = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_LOAD && info->dlpi_phdr[i].p_offset == 0) {
            header = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
            break;
        }
    }
    char buffer[128];
    writeFormatted(walk->fd, buffer, "  base=%p slide=0x%lx uuid=",
                   reinterpret_cast<void*>(header), static_cast<unsigned long>(info->dlpi_addr));
    if (header != 0)
        writeBuildIdAsUuid(walk->fd, info);
    const char* path = info->dlpi_name;
    if (!path || !*path)
        path = (header != 0 && walk->executable && *walk->executable) ? walk->executable : "?";
    char line[kPathCapacity + 8];
    writeFormatted(walk->fd, line, "  %s\n", path);
    return 0;
}

// The main thread carries the program's name unless someone renamed it;
// report it as "main" like an unnamed thread.
void currentThreadName(char* name, size_t size, const char* executable)
{
    name[0] = '\0';
    pthread_getname_np(pthread_self(), name, size);
    if (name[0] != '\0' && static_cast<pid_t>(::syscall(SYS_gettid)) == ::getpid()) {
        // The kernel keeps the first 15 bytes of the program name.
        char comm[16];
        const char* base = baseName(executable);
        size_t n = 0;
        for (; n < sizeof(comm) - 1 && base[n] != '\0'; ++n)
            comm[n] = base[n];
        comm[n] = '\0';
        if (std::strcmp(comm, name) == 0)
            name[0] = '\0';
    }
    if (name[0] == '\0')
        std::snprintf(name, size, "main");
}

void reraise(int sig)
{
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

void signalHandler(int sig, siginfo_t* info, void* context)
{
    if (g_crashFolder[0] == '\0') {
        reraise(sig);
        return;
    }

    const time_t now = ::time(nullptr);
    struct tm local;
    std::memset(&local, 0, sizeof(local));
    ::localtime_r(&now, &local);

    char fileName[1280];
    std::snprintf(fileName, sizeof(fileName), "%s/crash_%04d%02d%02d_%02d%02d%02d_%d.log",
                  g_crashFolder, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday,
                  local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(::getpid()));
    const int fd = ::open(fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        reraise(sig);
        return;
    }

    uintptr_t pc = 0, fp = 0, sp = 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
    if (uc) {
        pc = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RIP]);
        fp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RBP]);
        sp = static_cast<uintptr_t>(uc->uc_mcontext.gregs[REG_RSP]);
    }
    const int code = info ? info->si_code : 0;
    void* faultAddress = info ? info->si_addr : nullptr;

    char header[768];
    writeFormatted(fd, header,
                   "Signal:  %d (%s)\nCode:    %d\nAddress: %p\nPID:     %d\nPC:      %p\n"
                   "FP:      %p\nSP:      %p\nLR:      %p\nTime:    %04d-%02d-%02d %02d:%02d:%02d\n"
                   "\nBacktrace:\n",
                   sig, strsignal(sig), code, faultAddress, static_cast<int>(::getpid()),
                   reinterpret_cast<void*>(pc), reinterpret_cast<void*>(fp),
                   reinterpret_cast<void*>(sp), static_cast<void*>(nullptr),
                   local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                   local.tm_min, local.tm_sec);

    void* frames[kMaxFrames];
    int count = 0;
    if (pc != 0 && inImage(pc))
        frames[count++] = reinterpret_cast<void*>(pc);
    uintptr_t frame = fp;
    while (frame != 0 && count < kMaxFrames) {
        uintptr_t next = 0, ret = 0;
        if (!readWord(frame, &next) || !readWord(frame + sizeof(uintptr_t), &ret))
            break;
        if (ret == 0 || !inImage(ret))
            break;
        frames[count++] = reinterpret_cast<void*>(ret);
        if (next <= frame)
            break;
        frame = next;
    }
    if (count <= 2) {
        const int own = ::backtrace(frames, kMaxFrames);
        count = std::max(count, own);
    }

    if (count == 0)
        writeText(fd, "(no frames captured)\n");
    for (int i = 0; i < count; ++i) {
        char line[1024];
        Dl_info dl;
        std::memset(&dl, 0, sizeof(dl));
        const bool found = ::dladdr(frames[i], &dl) != 0;
        const auto address = reinterpret_cast<uintptr_t>(frames[i]);
        const unsigned long imageOffset =
            found && dl.dli_fbase ? address - reinterpret_cast<uintptr_t>(dl.dli_fbase) : 0;
        if (found && dl.dli_sname) {
            int status = -1;
            char* demangled = abi::__cxa_demangle(dl.dli_sname, nullptr, nullptr, &status);
            const char* symbol = (status == 0 && demangled) ? demangled : dl.dli_sname;
            writeFormatted(fd, line, "%-3d %-28s %p [+0x%lx]  %s + %ld\n", i,
                           baseName(dl.dli_fname), frames[i], imageOffset, symbol,
                           static_cast<long>(address - reinterpret_cast<uintptr_t>(dl.dli_saddr)));
            std::free(demangled);
        } else {
            writeFormatted(fd, line, "%-3d %-28s %p [+0x%lx]\n", i,
                           found ? baseName(dl.dli_fname) : "?", frames[i], imageOffset);
        }
    }
    writeText(fd, "\n");

    char executable[1024];
    const ssize_t exeLength = ::readlink("/proc/self/exe", executable, sizeof(executable) - 1);
    executable[exeLength > 0 ? exeLength : 0] = '\0';
    char threadName[64];
    currentThreadName(threadName, sizeof(threadName), executable);
    char identity[1280];
    writeFormatted(fd, identity, "Executable: %s\nThread:     %s (id=%p)\n", executable,
                   threadName, reinterpret_cast<void*>(pthread_self()));

    if (uc) {
        const greg_t* r = uc->uc_mcontext.gregs;
        const auto u = [r](int index) { return static_cast<unsigned long long>(r[index]); };
        const unsigned long long csgsfs = u(REG_CSGSFS);
        char registers[2048];
        writeFormatted(fd, registers,
                       "Registers (x86_64):\n"
                       " rax=0x%016llx  rbx=0x%016llx  rcx=0x%016llx  rdx=0x%016llx\n"
                       " rsi=0x%016llx  rdi=0x%016llx  rbp=0x%016llx  rsp=0x%016llx\n"
                       " r8 =0x%016llx  r9 =0x%016llx  r10=0x%016llx  r11=0x%016llx\n"
                       " r12=0x%016llx  r13=0x%016llx  r14=0x%016llx  r15=0x%016llx\n"
                       " rip=0x%016llx  rflags=0x%016llx  cs=0x%llx fs=0x%llx gs=0x%llx\n\n",
                       u(REG_RAX), u(REG_RBX), u(REG_RCX), u(REG_RDX), u(REG_RSI), u(REG_RDI),
                       u(REG_RBP), u(REG_RSP), u(REG_R8), u(REG_R9), u(REG_R10), u(REG_R11),
                       u(REG_R12), u(REG_R13), u(REG_R14), u(REG_R15), u(REG_RIP), u(REG_EFL),
                       csgsfs & 0xffffULL, (csgsfs >> 32) & 0xffffULL, (csgsfs >> 16) & 0xffffULL);
    }

    writeText(fd, "\nLoaded modules:\n");
    ModuleWalk walk{fd, executable};
    ::dl_iterate_phdr(&writeModule, &walk);

    writeText(fd, "\n--\nSymbolicate with addr2line (the [+0x...] offset of a frame within its module):\n"
                  "  addr2line -f -C -e <module path> <module offset>\n"
                  "Example: addr2line -f -C -e /usr/bin/Leafwright 0x1a2b3c\n");

    ::fsync(fd);
    ::close(fd);
    reraise(sig);
}

} // namespace

void CrashHandler::install()
{
    const QString folder = AppPaths::crashPath();
    QDir().mkpath(folder);
    const QByteArray utf8 = folder.toUtf8();
    if (static_cast<size_t>(utf8.size()) >= kPathCapacity)
        return;
    std::memcpy(g_crashFolder, utf8.constData(), static_cast<size_t>(utf8.size()));
    g_crashFolder[utf8.size()] = '\0';

    if (g_probePipe[0] < 0 && ::pipe2(g_probePipe, O_CLOEXEC | O_NONBLOCK) != 0)
        g_probePipe[0] = g_probePipe[1] = -1;
    // The first backtrace() loads the unwinder; do it now, not in the handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    stack_t stack;
    std::memset(&stack, 0, sizeof(stack));
    stack.ss_sp = g_altStack;
    stack.ss_size = kAltStackSize;
    stack.ss_flags = 0;
    ::sigaltstack(&stack, nullptr);

    struct sigaction action;
    std::memset(&action, 0, sizeof(action));
    action.sa_sigaction = &signalHandler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTRAP})
        ::sigaction(sig, &action, nullptr);
}
