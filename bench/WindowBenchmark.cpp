#include "WindowBenchmark.h"

// Only here: the X headers' macros (None, Status, ...) clash with the program's own names.
#include <X11/Xlib.h>

namespace bench
{
void ignoreRefusedWindowHints()
{
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
}

juce::File takeProgramArgument(int& argc, char** argv)
{
    const juce::String prefix("--program=");
    juce::File program;
    int kept = 1;
    for (int i = 1; i < argc; ++i)
    {
        if (juce::String(argv[i]).startsWith(prefix))
            program = juce::File::getCurrentWorkingDirectory().getChildFile(juce::String(argv[i]).substring(prefix.length()));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
    return program;
}
} // namespace bench
