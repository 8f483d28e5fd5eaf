// The program's entry point and its application object.
#include "app/ApplicationStartup.h"
#include "app/ApplicationStartupProcess.h"
#include "app/CommandLineProcessor.h"
#include "app/FileCommands.h"
#include "app/PresetIndexLockWait.h"
#include "app/ShutdownSignals.h"
#include "app/SingleInstance.h"
#include "midi/MidiCommunicationManager.h"
#include "midi/MidiDeviceManager.h"
#include "platform/clipboard/Pasteboard.h"
#include "platform/loop/EventLoop.h"
#include "platform/midi/MidiBackend.h"
#include "platform/system/FileNameBytes.h"
#include "platform/system/MemorySettings.h"
#include "platform/system/SystemLanguage.h"
#include "platform/system/X11WindowAtoms.h"
#include "settings/ApplicationCommandIds.h"
#include "settings/ApplicationInfo.h"
#include "settings/CurrentLanguageModel.h"
#include "settings/PreferencesData.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/FontLibrary.h"
#include "ui/presets/PresetWindowManager.h"
#include "ui/shell/MainWindowManager.h"

#include <JuceHeader.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>

namespace
{
x47390_application::SingleInstance* singleInstance = nullptr;
// Made from the program's arguments themselves: the toolkit's own joins them so that some names break apart.
juce::String programCommandLine;
x47390_application::ShutdownSignals* shutdownSignals = nullptr;
x47390_application::PresetIndexLockWait* presetIndexLockWait = nullptr;

// Ends by the last signal, as a program without a handler of its own would: nothing is left to save.
[[noreturn]] void endAsSignalled()
{
    const int signal = x47390_application::ShutdownSignals::getLastSignal();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
    std::_Exit(128 + signal);
}

class sonavireLibrarianApplication : public juce::JUCEApplication
{
public:
    sonavireLibrarianApplication() = default;
    ~sonavireLibrarianApplication() override = default;

    const juce::String getApplicationName() override { return x47390_application::applicationName; }
    const juce::String getApplicationVersion() override { return x47390_application::applicationVersion; }
    // One instance per preferences folder is kept by the program itself, before the toolkit starts; the
    // toolkit's own check is machine-wide and would turn away every other user.
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise(const juce::String&) override
    {
        if (shutdownSignals != nullptr)
            shutdownSignals->startDelivering([] { shutDownInOrder(); });

        auto* language = x47390_application::CurrentLanguageModel::getInstance();
        language->language = platform::isSystemLanguageJapanese() ? 1 : 0;

        auto* fonts = ui::FontLibrary::getInstance();
        const juce::String typefaceName("Arial Unicode MS");
        fonts->defaultTypefaceName = typefaceName;
        fonts->heightSteps = {{12.0f, 14.0f, 16.0f, 18.0f, 20.0f, 22.0f}};
        fonts->defaultFont = fonts->makeFont(typefaceName, fonts->heightSteps[2]);
        language->typefaceName = typefaceName;
        lookAndFeel.setDefaultSansSerifTypefaceName(typefaceName);
        juce::LookAndFeel::setDefaultLookAndFeel(&lookAndFeel);

        initializeApplicationState();
        if (presetIndexLockWait != nullptr)
        {
            // Another program kept the preset folder locked, or a signal ended the wait: no window comes.
            if (presetIndexLockWait->hasEndedTheStart())
            {
                setApplicationReturnValue(1);
                quit();
                return;
            }
            presetIndexLockWait->startIsOver();
        }

        x47390_ui::MainWindowManager::getInstance()->createMainWindow(getApplicationName());

        if (singleInstance != nullptr)
            singleInstance->startListening([this](const juce::String& line) { return takeCommandLine(line); });

        x47390_application::CommandLineProcessor(startupProcess).process(programCommandLine);
        if (startupProcess.startupDone)
            return;

        auto* preferences = x47390_preferences::PreferencesData::getInstance();
        if (preferences->getBoolValue("ShowPresetWindow", false))
        {
            x47390_ui::PresetWindowManager::getInstance()->showPresetWindow();
            if (auto* window = x47390_ui::MainWindowManager::getInstance()->getMainWindow())
                window->toFront(true);
        }

        if (preferences->getBoolValue("MidiPortAutoScan", true))
            midi::MidiDeviceManager::getInstance()->startDeviceScan();
        else
            startupProcess.triggerAsyncUpdate();
    }

    void shutdown() override
    {
        if (singleInstance != nullptr)
            singleInstance->stopListening();
        if (shutdownSignals != nullptr)
            shutdownSignals->stopDelivering();
        x47390_ui::MainWindowManager::getInstance()->deleteMainWindow();
        juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
        // The pasteboard's connection, thread and copied program go while the toolkit still runs, not
        // among the statics after it.
        platform::clipboard::Pasteboard::setDefault(nullptr);
        // The MIDI system's threads end with the last port and client that use it, among the singletons, while
        // the toolkit's message queue still takes what they post; kept here, they would outlive it.
        platform::midi::MidiBackend::setDefault(nullptr);
    }

    void anotherInstanceStarted(const juce::String& commandLine) override { takeCommandLine(commandLine); }

    void systemRequestedQuit() override
    {
        // While a dialog or a transfer waits, it has the answer first: the program stays. Exit waits for a search.
        if (x47390_menu::isQuitHeldByADialog())
        {
            bringProgramToFront();
            return;
        }
        if (auto* window = x47390_ui::MainWindowManager::getInstance()->getMainWindow())
            window->toFront(true);
        x47390_menu::performFileCommand(x47390_menu::cmdExit);
    }

private:
    // The user started the program again: it shows where it runs, and the dialog waiting there if any; what the
    // command line names is opened once no dialog waits. Why it did not take the line, when it did not.
    juce::String takeCommandLine(const juce::String& commandLine)
    {
        auto refused = handedOverLines.take(commandLine);
        if (refused.isEmpty())
            bringProgramToFront();
        return refused;
    }

    // A signal from outside: a running transfer stops where a message ends, then the program shuts down.
    static void shutDownInOrder()
    {
        if (!x47390_midi::MidiCommunicationManager::getInstance()->cancelTransfer([] { quit(); }))
            quit();
    }

    static void bringProgramToFront()
    {
        if (auto* modal = juce::Component::getCurrentlyModalComponent())
        {
            modal->toFront(true);
            return;
        }
        if (auto* window = x47390_ui::MainWindowManager::getInstance()->getMainWindow())
        {
            if (window->isMinimised())
                window->setMinimised(false);
            window->toFront(true);
        }
    }

    x47390_ui::DefaultLookAndFeel lookAndFeel;
    // Created with the application object, so the MIDI device manager is the first singleton.
    x47390_application::ApplicationStartupProcess startupProcess;
    // What later starts name, opened once no dialog waits for an answer.
    x47390_application::HandedOverCommandLines handedOverLines{startupProcess};
};

juce::JUCEApplicationBase* createApplication() { return new sonavireLibrarianApplication(); }

// What "--help" prints.
constexpr const char* usage = "Usage: sonavire-sound-librarian [FILE]\n"
                              "Keeps, edits and transfers the sound library of the sonavire synthesizer.\n"
                              "\n"
                              "FILE is a library (.snvrlib), program (.snvrprog) or preset (.snvrpreset) file to\n"
                              "open. When the program runs already on the same preferences, the running one\n"
                              "opens it.\n"
                              "\n"
                              "  -h, --help     show this help and exit\n"
                              "      --version  show the version and exit\n";

// Answers "--help" ("-h") and "--version" as any program started from a terminal does, before anything else
// starts: no window, no hand-over to a running program. The exit code when it answered: 1 when the answer
// could not be written.
std::optional<int> answerInformationOption(const juce::StringArray& arguments)
{
    for (const auto& argument : arguments)
    {
        bool written = true;
        if (argument == "--help" || argument == "-h")
            written = std::fputs(usage, stdout) >= 0;
        else if (argument == "--version")
            written = std::printf("%s %s\n", x47390_application::applicationName,
                                  x47390_application::applicationVersion)
                      > 0;
        else
            continue;
        return written && std::fflush(stdout) == 0 ? 0 : 1;
    }
    return std::nullopt;
}
} // namespace

// Standard error may be a pipe whose reader has gone (a launcher's log, "| head"): a message written there must
// not end the program, nor may a thread's write to a socket or pipe whose other end has gone. Every write checks
// its result instead. Before the static constructors run: the toolkit's debug build names itself on standard
// error from one of them.
__attribute__((constructor(101))) void ignoreBrokenPipes()
{
    std::signal(SIGPIPE, SIG_IGN);
}

int main(int argc, char* argv[])
{
    // A file name need not be UTF-8: it is kept by its bytes.
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add(platform::fileNameFromBytes(argv[i]));
    if (const auto answered = answerInformationOption(arguments))
        return *answered;
    // Desktop launchers may pass options of their own: the start goes on.
    for (const auto& option : x47390_application::CommandLineProcessor::findUnknownOptions(arguments))
        std::fprintf(stderr, "sonavire Sound Librarian: unknown option \"%s\" ignored.\n",
                     platform::fileNameBytes(option).c_str());

    platform::keepFreedMemoryForReuse();
    x47390_application::ShutdownSignals signals;
    shutdownSignals = &signals;

    // Whatever its runtime folder, a start finds the program that runs on the same preferences.
    x47390_application::SingleInstance instance(x47390_preferences::PreferencesData::getPreferencesFolder(),
                                                x47390_application::SingleInstance::getRuntimeFolder());
    programCommandLine = x47390_application::CommandLineProcessor::makeCommandLine(
        arguments, juce::File::getCurrentWorkingDirectory());
    switch (instance.acquireOrHandOver(programCommandLine, signals.getSignalledFd()))
    {
        case x47390_application::SingleInstance::Role::handedOver: return 0;
        case x47390_application::SingleInstance::Role::failed:
            if (const auto failure = instance.getFailure(); failure.isNotEmpty())
                std::fprintf(stderr, "%s\n", failure.toRawUTF8());
            else
                std::fprintf(stderr, "sonavire Sound Librarian runs already but does not answer.\n");
            return 1;
        case x47390_application::SingleInstance::Role::interrupted: endAsSignalled();
        case x47390_application::SingleInstance::Role::first: break;
    }
    singleInstance = &instance;

    // A later start hands its files over without a display of its own; the first needs one.
    const platform::WindowManagerAtoms atoms;
    if (!atoms.isConnected())
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == 0)
            std::fprintf(stderr, "sonavire Sound Librarian: cannot open the display: DISPLAY is not set.\n");
        else
            std::fprintf(stderr, "sonavire Sound Librarian: cannot open the display \"%s\".\n", display);
        return 1;
    }
    x47390_application::PresetIndexLockWait indexLockWait(signals.getSignalledFd());
    presetIndexLockWait = &indexLockWait;
    juce::JUCEApplicationBase::createInstance = &createApplication;
    const int result = platform::runApplication(argc, const_cast<const char**>(argv));
    singleInstance = nullptr;
    shutdownSignals = nullptr;
    presetIndexLockWait = nullptr;
    if (indexLockWait.wasStartStopped())
        endAsSignalled();
    return result;
}
