/*
 * Keeps one process-wide flag that, once set, makes finish() flush the C streams and leave through
 * _exit, unless the build frees everything at the end.
 */
#include "core/ProcessEnd.h"

#include <atomic>
#include <cstdio>
#include <unistd.h>

namespace Core::ProcessEnd {

namespace {
std::atomic<bool> &endsQuicklyFlag()
{
    static std::atomic<bool> flag{false};
    return flag;
}
} // namespace

void endsQuickly() { endsQuicklyFlag() = true; }

bool quick() { return !FreesAtEnd && endsQuicklyFlag(); }

int finish(int status)
{
    if (!quick())
        return status;
    std::fflush(nullptr);
    ::_exit(status);
}

} // namespace Core::ProcessEnd
