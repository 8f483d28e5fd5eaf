// Every test binary runs with JUCE initialised, so singletons, async updaters and timers work.
#include "platform/clipboard/Pasteboard.h"
#include "platform/midi/MidiBackend.h"
#include "tests/support/PrivateXServer.h"

#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include <dlfcn.h>

namespace
{
// A JUCE application ignores X errors, such as the ones an X server without a window manager gives for the
// window-manager hints JUCE sets on a new window; a test binary is no JUCE application, so it does the same here
// instead of letting Xlib end the process.
void ignoreXErrors()
{
    void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_GLOBAL);
    if (x11 == nullptr)
        return;
    using ErrorHandler = int (*)(void*, void*);
    using SetErrorHandler = ErrorHandler (*)(ErrorHandler);
    if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(x11, "XSetErrorHandler")))
        set([](void*, void*) { return 0; });
}
// A write to a pipe whose reader has gone (a program's output that a test stopped reading) fails with EPIPE
// instead of ending the binary. Caught rather than ignored: programs the tests start get the default again, as
// a desktop starts them.
void survivePipesWithoutReader()
{
    struct sigaction action = {};
    action.sa_handler = [](int) {};
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGPIPE, &action, nullptr);
}
} // namespace

int main(int argc, char** argv)
{
    survivePipesWithoutReader();
    ::testing::InitGoogleTest(&argc, argv);
    // The program's texts come from the source tree unless a test run names another folder.
    setenv("SONAVIRE_RESOURCES", SONAVIRE_RESOURCES_DIR, 0);
    // Tests that follow the X keyboard run on a server of their own (tests/KeyboardFocusDisplay.cmake): on the one
    // the other tests share, any test's new window or ending dialog takes the keyboard from them at any moment.
    std::unique_ptr<testsupport::PrivateXServer> ownDisplay;
    if (const char* wanted = std::getenv("SONAVIRE_OWN_DISPLAY"); wanted != nullptr && *wanted != 0)
    {
        ownDisplay = std::make_unique<testsupport::PrivateXServer>();
        if (!ownDisplay->start())
        {
            std::fprintf(stderr, "no X server of its own could be started (Xvfb)\n");
            return 1;
        }
        setenv("DISPLAY", ownDisplay->getDisplayName().toRawUTF8(), 1);
    }
    ignoreXErrors();
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    const int result = RUN_ALL_TESTS();
    // The threads of the MIDI system and of the clipboard end with their last users among the singletons, while
    // the toolkit's message queue still takes what they post.
    platform::midi::MidiBackend::setDefault(nullptr);
    platform::clipboard::Pasteboard::setDefault(nullptr);
    juce::DeletedAtShutdown::deleteAll();
    return result;
}
