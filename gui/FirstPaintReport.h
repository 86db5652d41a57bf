#pragma once
// Header only, so that the benchmark's bare anchor window reports the same
// way without linking the programs' libraries.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace Gui {
// Called once the first frame has been painted and handed to the window
// system. With TK_QUIT_AFTER_FIRST_PAINT=report the moment goes to standard
// error on the clock the benchmark starts processes by, so that start-up can
// be timed to the painted window apart from the program's end.
inline void reportFirstPaintWhenAsked()
{
    const char *mode = std::getenv("TK_QUIT_AFTER_FIRST_PAINT");
    if (!mode || std::strcmp(mode, "report") != 0)
        return;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::fprintf(stderr, "first-paint-ms %.3f\n", double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6);
    std::fflush(stderr);
}
} // namespace Gui
