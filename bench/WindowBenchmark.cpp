#include "WindowBenchmark.h"

// Only here: the X headers' macros (None, Status, ...) clash with the program's own names.
#include <X11/Xlib.h>

namespace bench
{
void ignoreRefusedWindowHints()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}
} // namespace bench
