#pragma once
// The end of a program: once everything it writes is written, closed and
// synced, freeing what it holds (a million events, every window) only costs
// time, and the system takes the memory back whole. A program that says so
// ends at once after flushing its standard output and error. Builds with a
// memory checker free everything at the end, so their leak checks keep
// seeing what is really lost.
#include <memory>

namespace Core::ProcessEnd {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_LEAK__)
inline constexpr bool FreesAtEnd = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(leak_sanitizer) || __has_feature(memory_sanitizer)
inline constexpr bool FreesAtEnd = true;
#else
inline constexpr bool FreesAtEnd = false;
#endif
#else
inline constexpr bool FreesAtEnd = false;
#endif

// Called by main() of a process that ends through finish(): what is kept
// to the end (Kept below) is then not freed. Tests never call it.
void endsQuickly();
// This process ends through finish() without freeing.
bool quick();
// Ends the process with status when quick(): the C standard streams are
// flushed first (a QTextStream on them must be flushed or gone), then no
// destructor or exit handler runs. Otherwise returns status for main() to
// return. Only when every file the process wrote is closed and synced.
int finish(int status);

// Owns an object that lives to the end of the process: freed as usual,
// except in a process that ends quickly, where it is left to the end.
template<typename T>
struct KeepToEnd {
    void operator()(T *p) const
    {
        if (!quick())
            delete p;
    }
};
template<typename T>
using Kept = std::unique_ptr<T, KeepToEnd<T>>;
template<typename T, typename... Args>
Kept<T> makeKept(Args &&...args)
{
    return Kept<T>(new T(std::forward<Args>(args)...));
}

} // namespace Core::ProcessEnd
