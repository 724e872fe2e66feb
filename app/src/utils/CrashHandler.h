#pragma once

// Writes a plain-text report into the crash folder when the process receives
// a fatal signal (SIGSEGV, SIGABRT, SIGFPE, SIGILL, SIGBUS, SIGTRAP), then lets
// the signal end the process as it would have without the handler.
class CrashHandler {
public:
    static void install();
};
