// The real program from start to end, seen from outside: its preferences file, where its window opens,
// its title, the files named on its command line, a second start, quitting and signals.
#include "files/PresetFileReader.h"
#include "midi/MidiDeviceScanner.h"
#include "settings/ApplicationInfo.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::RealProgram;

namespace
{

// A MIDI bridge peer that calls itself a sonavire, records every system exclusive message the program
// sends and, when asked, answers the instrument search.
class FakeInstrument
{
public:
    FakeInstrument(const juce::File& socketFile, bool answersSearch) : path(socketFile), answers(answersSearch)
    {
        listenFd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const auto name = path.getFullPathName().toStdString();
        std::snprintf(address.sun_path, sizeof(address.sun_path), "%s", name.c_str());
        if (::bind(listenFd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) == 0 && ::listen(listenFd, 4) == 0)
            thread = std::thread([this] { serve(); });
    }

    ~FakeInstrument()
    {
        stopping = true;
        if (thread.joinable())
            thread.join();
        ::close(listenFd);
        path.deleteFile();
    }

    // The messages received so far that begin with these bytes.
    int count(const std::vector<std::uint8_t>& prefix)
    {
        std::lock_guard<std::mutex> guard(lock);
        int found = 0;
        for (const auto& message : messages)
            found += message.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), message.begin()) ? 1 : 0;
        return found;
    }

    // When the program first connected (the epoch while it has not): a search it began then ends no earlier than
    // its time-out later.
    std::chrono::steady_clock::time_point getFirstConnection() const { return firstConnection; }

    static inline const std::vector<std::uint8_t> searchRequest{0xF0, 0x7D, 0x50, 0x00};
    static inline const std::vector<std::uint8_t> identityRequest{0xF0, 0x7E, 0x7F, 0x06, 0x01};

private:
    // Each connection of the program (the search and the transfers may each have one) is served alike.
    void serve()
    {
        std::vector<pollfd> watched{{listenFd, POLLIN, 0}};
        std::vector<std::vector<std::uint8_t>> pending{{}};
        while (!stopping)
        {
            if (::poll(watched.data(), (nfds_t) watched.size(), 50) <= 0)
                continue;
            if ((watched[0].revents & POLLIN) != 0)
                if (const int fd = ::accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC); fd >= 0)
                {
                    if (firstConnection.load() == std::chrono::steady_clock::time_point())
                        firstConnection = std::chrono::steady_clock::now();
                    const std::string hello = "NAME sonavire\n";
                    ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
                    watched.push_back({fd, POLLIN, 0});
                    pending.emplace_back();
                }
            for (size_t i = 1; i < watched.size(); ++i)
            {
                if (watched[i].revents == 0)
                    continue;
                std::uint8_t buffer[512];
                const auto got = ::recv(watched[i].fd, buffer, sizeof buffer, 0);
                if (got <= 0)
                {
                    ::close(watched[i].fd);
                    watched.erase(watched.begin() + (long) i);
                    pending.erase(pending.begin() + (long) i);
                    --i;
                    continue;
                }
                for (ssize_t k = 0; k < got; ++k)
                {
                    auto& current = pending[i];
                    if (buffer[k] == 0xF0)
                        current.clear();
                    current.push_back(buffer[k]);
                    if (buffer[k] == 0xF7)
                        received(watched[i].fd, current);
                }
            }
        }
        for (size_t i = 1; i < watched.size(); ++i)
            ::close(watched[i].fd);
    }

    void received(int fd, const std::vector<std::uint8_t>& message)
    {
        {
            std::lock_guard<std::mutex> guard(lock);
            messages.push_back(message);
        }
        if (answers && message.size() == 6 && std::equal(searchRequest.begin(), searchRequest.end(), message.begin()))
        {
            // Found: family 309 (0x35, 0x01), member 0, on the output the request names.
            const std::uint8_t reply[] = {0xF0, 0x7D, 0x50, 0x01, 0x00, message[4], 0x35, 0x01,
                                          0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0xF7};
            ::send(fd, reply, sizeof reply, MSG_NOSIGNAL);
        }
    }

    juce::File path;
    bool answers;
    int listenFd = -1;
    std::atomic<bool> stopping{false};
    std::atomic<std::chrono::steady_clock::time_point> firstConnection{};
    std::thread thread;
    std::mutex lock;
    std::vector<std::vector<std::uint8_t>> messages;
};

// Preferences written before a start, as a user's earlier run would leave them.
void writePreferences(const juce::File& configHome, const juce::String& body)
{
    const auto folder = configHome.getChildFile("VEXO sonavire Sound Librarian");
    ASSERT_TRUE(folder.createDirectory());
    ASSERT_TRUE(folder.getChildFile("PreferencesData.xml")
                    .replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PreferencesData>" + body
                                     + "</PreferencesData>\n"));
}

juce::String entry(const juce::String& key, const juce::String& value)
{
    return "<" + key + " Value=\"" + value + "\"/>";
}

// Key=value of every entry of a preferences file, in file order.
juce::StringArray entriesOf(const juce::File& file)
{
    juce::StringArray entries;
    if (const auto root = juce::XmlDocument::parse(file))
        for (const auto* child : root->getChildIterator())
            entries.add(child->getTagName() + "=" + child->getStringAttribute("Value"));
    return entries;
}

// The built program started from a terminal with exactly this environment, outside any X server of the
// tests; what it wrote to standard output and standard error, and its exit code (-1 when it hung, 128 + n
// when signal n ended it).
struct TerminalRun
{
    int exitCode = -1;
    juce::String standardOutput, standardError;
};

TerminalRun runInTerminal(const juce::StringArray& arguments, const juce::StringArray& environment,
                          const juce::File& folder)
{
    std::vector<std::string> words{testsupport::programExecutable().getFullPathName().toStdString()};
    for (const auto& argument : arguments)
        words.push_back(argument.toStdString());
    std::vector<std::string> settings;
    for (const auto& setting : environment)
        settings.push_back(setting.toStdString());
    const auto outFile = folder.getChildFile("stdout.txt"), errFile = folder.getChildFile("stderr.txt");
    const auto outPath = outFile.getFullPathName().toStdString(), errPath = errFile.getFullPathName().toStdString();

    const pid_t child = fork();
    if (child == 0)
    {
        const int out = ::open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0)
            _exit(127);
        std::vector<char*> argv, envp;
        for (auto& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        for (auto& setting : settings)
            envp.push_back(setting.data());
        envp.push_back(nullptr);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    TerminalRun run;
    int status = 0;
    if (RealProgram::waitUntil([&] { return waitpid(child, &status, WNOHANG) == child; }))
        run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    else
    {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    run.standardOutput = outFile.loadFileAsString();
    run.standardError = errFile.loadFileAsString();
    // A debug build of the toolkit names itself on standard error first.
    if (run.standardError.startsWith("JUCE v"))
        run.standardError = run.standardError.fromFirstOccurrenceOf("\n", false, false);
    return run;
}

// The report of the receive at start that no instrument was found, once it shows its text; 0 when none came.
unsigned long waitForTheStartsReport(RealProgram& program)
{
    const auto report = program.waitForTitle("Receive Library");
    if (report != 0)
        program.waitWhileMoving(report, {2, 2},
                                [&]
                                {
                                    const auto shot = program.screenshot(report);
                                    for (int y = 0; y < shot.getHeight(); y += 4)
                                        for (int x = 0; x < shot.getWidth(); x += 4)
                                            if (shot.getPixelAt(x, y).getBrightness() > 0.5f)
                                                return true;
                                    return false;
                                });
    return report;
}

class RealProgramStartup : public ::testing::Test
{
protected:
    juce::File libraryFile() const { return samples.library; }
    juce::File programFile() const { return samples.program; }
    juce::File presetFile() const { return samples.preset; }
    juce::File configHome(const char* name = "config") const { return files.file(name); }

    // Preferences of a user who switched the automatic receive off.
    void writeQuietPreferences(const juce::String& more = {}, const char* name = "config") const
    {
        writePreferences(configHome(name), entry("AutoReceive", "0") + more);
    }

    static RealProgram::Options optionsWith(const juce::File& config, const juce::StringArray& arguments = {})
    {
        RealProgram::Options options;
        options.configHome = config;
        options.arguments = arguments;
        return options;
    }

    // A start with the receive at start on, in preferences of its own, whose search meets the instrument at the
    // socket.
    RealProgram::Options receivingAtStart(int number, const juce::File& socket) const
    {
        const auto config = configHome(("config-" + juce::String(number)).toRawUTF8());
        writePreferences(config, entry("AutoReceive", "1"));
        auto options = optionsWith(config);
        options.bridgeSocket = socket.getFullPathName();
        return options;
    }

    testsupport::TemporaryFolder files;
    testsupport::CommandLineFiles samples{files.get()};
};
} // namespace

TEST_F(RealProgramStartup, FirstStartWritesTheDefaultsInstallsTheFactoryPresetsAndEndsInOrderOnSigterm)
{
    RealProgram program(optionsWith(configHome()));
    ASSERT_TRUE(program.isStarted());
    const auto window = program.waitForMainWindow();
    ASSERT_NE(window, 0u) << program.getOutput();
    EXPECT_EQ(program.getTitle(window), "sonavire Sound Librarian - Untitled");
    // Centred on the 1280 x 1024 screen.
    const auto bounds = program.getWindowBounds(window);
    EXPECT_LE(std::abs(bounds.getCentreX() - 640), 1) << bounds.toString();
    EXPECT_LE(std::abs(bounds.getCentreY() - 512), 1) << bounds.toString();

    program.sendSignal(SIGTERM);
    ASSERT_EQ(program.waitForExit(), 0) << program.getOutput();

    const auto file = program.getPreferencesFile();
    EXPECT_TRUE(file.loadFileAsString().startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?>"));
    const auto root = juce::XmlDocument::parse(file);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->getTagName(), "PreferencesData");
    EXPECT_EQ(entriesOf(file), (juce::StringArray{"MidiPortAutoScan=1", "AutoReceive=1", "WarnBeforeWriting=1",
                                                  "MidiInPort=", "MidiOutPort=", "LastSavedFolder=",
                                                  "ShowPresetWindow=0", "ProgramListHeight=25",
                                                  "MainWindowPositionX=" + juce::String(bounds.getX()),
                                                  "MainWindowPositionY=" + juce::String(bounds.getY()),
                                                  "MainWindowWidth=" + juce::String(bounds.getWidth()),
                                                  "MainWindowHeight=" + juce::String(bounds.getHeight())}));

    const auto presets = program.getPreferencesFolder().getChildFile("Preset Data");
    EXPECT_EQ(presets.getNumberOfChildFiles(juce::File::findFiles, "*.isnvrpreset"), 1);
    EXPECT_EQ(program.getTemporaryFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
    EXPECT_FALSE(program.getOutput().contains("Font not found")) << program.getOutput();
    EXPECT_FALSE(program.getOutput().contains("ERROR")) << program.getOutput();
}

TEST_F(RealProgramStartup, StoredBoundsAreClampedAndANegativePositionCentres)
{
    struct Case
    {
        int x, y, height;
        juce::Rectangle<int> expected; // empty: centred at that height
    };
    const Case cases[] = {
        {100, 80, 2000, {100, 80, 940, 1400}},
        {100, 80, 100, {100, 80, 940, 620}},
        {-8, 80, 700, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(juce::String(c.x) + "," + juce::String(c.y) + "," + juce::String(c.height));
        const auto config = configHome("bounds");
        config.deleteRecursively();
        writeQuietPreferences(entry("MainWindowPositionX", juce::String(c.x))
                                  + entry("MainWindowPositionY", juce::String(c.y))
                                  + entry("MainWindowHeight", juce::String(c.height)),
                              "bounds");
        RealProgram program(optionsWith(config));
        const auto window = program.waitForMainWindow();
        ASSERT_NE(window, 0u) << program.getOutput();
        const auto bounds = program.getWindowBounds(window);
        if (c.expected.isEmpty())
        {
            EXPECT_EQ(bounds.getHeight(), c.height);
            EXPECT_LE(std::abs(bounds.getCentreX() - 640), 1) << bounds.toString();
            EXPECT_LE(std::abs(bounds.getCentreY() - 512), 1) << bounds.toString();
        }
        else
        {
            EXPECT_EQ(bounds, c.expected);
        }
        ASSERT_EQ(program.closeAndWaitForExit(window), 0) << program.getOutput();
        const auto stored = entriesOf(program.getPreferencesFile());
        EXPECT_TRUE(stored.contains("MainWindowHeight=" + juce::String(bounds.getHeight()))) << stored.joinIntoString(" ");
    }
}

TEST_F(RealProgramStartup, KeysWrittenInAnotherCaseStayAndABrokenFileIsReplaced)
{
    writePreferences(configHome(), entry("autoreceive", "0") + entry("mainwindowpositionx", "60")
                                       + entry("MainWindowPositionY", "70"));
    {
        RealProgram program(optionsWith(configHome()));
        const auto window = program.waitForMainWindow();
        ASSERT_NE(window, 0u) << program.getOutput();
        EXPECT_EQ(program.getWindowBounds(window).getPosition(), juce::Point<int>(60, 70));
        ASSERT_EQ(program.closeAndWaitForExit(window), 0);
        const auto stored = entriesOf(program.getPreferencesFile());
        EXPECT_EQ(stored[0], "autoreceive=0");
        EXPECT_EQ(stored[1], "mainwindowpositionx=60");
        EXPECT_FALSE(stored.joinIntoString(" ").contains("AutoReceive"));
        EXPECT_FALSE(stored.joinIntoString(" ").contains("MainWindowPositionX"));
    }

    const auto broken = configHome("broken");
    writePreferences(broken, "<unclosed");
    RealProgram program(optionsWith(broken));
    const auto window = program.waitForMainWindow();
    ASSERT_NE(window, 0u) << program.getOutput();
    program.sendSignal(SIGTERM);
    ASSERT_EQ(program.waitForExit(), 0);
    const auto stored = entriesOf(program.getPreferencesFile());
    ASSERT_EQ(stored.size(), 12) << stored.joinIntoString(" ");
    EXPECT_EQ(stored[0], "MidiPortAutoScan=1");
    EXPECT_EQ(stored[7], "ProgramListHeight=25");
}

TEST_F(RealProgramStartup, TitleNamesTheLibraryAndASecondStartHandsItsFileOver)
{
    writeQuietPreferences();
    RealProgram first(optionsWith(configHome(), {libraryFile().getFullPathName()}));
    const auto window = first.waitForWindow([](const juce::String& title)
                                            { return title == "sonavire Sound Librarian - My Sounds.snvrlib"; });
    ASSERT_NE(window, 0u) << first.getOutput();

    // A second start of the same user names a program file: it loads into the selected program of
    // the running program, whose library is then edited; the second start shows nothing and ends.
    auto secondOptions = optionsWith(configHome(), {programFile().getFullPathName()});
    secondOptions.shareDisplayWith = &first;
    RealProgram second(secondOptions);
    EXPECT_EQ(second.waitForExit(), 0) << second.getOutput();
    EXPECT_TRUE(first.waitUntil(
        [&] { return first.getTitle(window) == "sonavire Sound Librarian - My Sounds.snvrlib (edited)"; }))
        << first.getTitle(window);
    EXPECT_EQ(first.getWindows().size(), 1u);

    first.sendSignal(SIGINT);
    EXPECT_EQ(first.waitForExit(), 0) << first.getOutput();
}

TEST_F(RealProgramStartup, CommandLineSkipsOptionPairsAndImportsPresets)
{
    writeQuietPreferences();
    {
        RealProgram program(optionsWith(
            configHome(), {"-NS", libraryFile().getFullPathName(), "-psn_0_42", programFile().getFullPathName()}));
        // The library after "-NS" is not opened; the program file is loaded into the selected first program.
        const auto window = program.waitForWindow([](const juce::String& title)
                                                  { return title == "sonavire Sound Librarian - Untitled (edited)"; });
        EXPECT_NE(window, 0u) << program.getOutput();
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0);
    }

    RealProgram program(optionsWith(configHome(), {presetFile().getFullPathName()}));
    const auto window = program.waitForWindow([](const juce::String& title)
                                              { return title == "sonavire Sound Librarian - Untitled"; });
    ASSERT_NE(window, 0u) << program.getOutput();
    // The window shows before the command line is handled.
    const auto imported = program.getPreferencesFolder().getChildFile("Preset Data/COMMAND-LINE-TEST.isnvrpreset");
    EXPECT_TRUE(program.waitUntil([&] { return imported.existsAsFile(); }));
    EXPECT_EQ(program.closeAndWaitForExit(window), 0);
}

// Preset files handed over by later starts, each of a DataID whose entry names something that is not a library
// of its own: a link to a file outside the folder, the user's own file, the index. None of them is written; each
// library goes under a new name, which its entry then names.
TEST_F(RealProgramStartup, APresetFileHandedOverWritesOnlyIntoALibraryOfItsOwn)
{
    writeQuietPreferences();
    const auto presets = configHome().getChildFile("VEXO sonavire Sound Librarian/Preset Data");
    ASSERT_TRUE(presets.createDirectory());
    const auto outside = files.file("my settings.txt");
    ASSERT_TRUE(outside.replaceWithText("export PATH=$HOME/bin:$PATH\n"));
    ASSERT_EQ(symlink(outside.getFullPathName().toRawUTF8(),
                      presets.getChildFile("Linked.isnvrpreset").getFullPathName().toRawUTF8()),
              0);
    const auto notes = presets.getChildFile("notes.txt");
    ASSERT_TRUE(notes.replaceWithText("my notes"));
    const auto writePreset = [&](const juce::String& dataID)
    {
        x47390_data::PresetData preset;
        preset.information.dataID = dataID;
        const auto file = files.file(dataID + ".snvrpreset");
        EXPECT_EQ(x47390_file::PresetFileWriter(&preset).write(file), 0);
        return file;
    };
    ASSERT_TRUE(writePreset("FIRST").copyFileTo(presets.getChildFile("First.isnvrpreset")));
    const auto index = presets.getChildFile("PresetFileInformation.xml");
    ASSERT_TRUE(index.replaceWithText("<sonavire_PresetInformation>"
                                      "<Preset><DataID>FIRST</DataID><File>First.isnvrpreset</File></Preset>"
                                      "<Preset><DataID>LINKED</DataID><File>Linked.isnvrpreset</File></Preset>"
                                      "<Preset><DataID>NOTES</DataID><File>notes.txt</File></Preset>"
                                      "<Preset><DataID>INDEXED</DataID><File>PresetFileInformation.xml</File></Preset>"
                                      "</sonavire_PresetInformation>"));
    const auto bytesOf = [](const juce::File& file)
    {
        juce::MemoryBlock bytes;
        file.loadFileAsData(bytes);
        return bytes;
    };
    const auto outsideBefore = bytesOf(outside);
    const auto notesBefore = bytesOf(notes);

    RealProgram first(optionsWith(configHome()));
    const auto window = first.waitForMainWindow();
    ASSERT_NE(window, 0u) << first.getOutput();
    for (const char* dataID : {"LINKED", "NOTES", "INDEXED"})
    {
        auto secondOptions = optionsWith(configHome(), {writePreset(dataID).getFullPathName()});
        secondOptions.shareDisplayWith = &first;
        RealProgram second(secondOptions);
        EXPECT_EQ(second.waitForExit(), 0) << second.getOutput();
    }
    const auto entries = [&]
    {
        juce::StringArray all;
        if (const auto root = juce::parseXML(index))
            for (auto* entry : root->getChildIterator())
                all.add(entry->getChildElementAllSubText("DataID", {}) + " -> " +
                        entry->getChildElementAllSubText("File", {}));
        return all.joinIntoString(", ");
    };
    const juce::String expected = "FIRST -> First.isnvrpreset, LINKED -> LINKED.isnvrpreset, "
                                  "NOTES -> NOTES.isnvrpreset, INDEXED -> INDEXED.isnvrpreset";
    EXPECT_TRUE(first.waitUntil([&] { return entries() == expected; })) << entries();
    EXPECT_TRUE(bytesOf(outside) == outsideBefore) << "the file the link leads to";
    EXPECT_TRUE(bytesOf(notes) == notesBefore) << "the user's file";
    EXPECT_TRUE(presets.getChildFile("Linked.isnvrpreset").isSymbolicLink());
    for (const char* dataID : {"LINKED", "NOTES", "INDEXED"})
    {
        x47390_data::PresetData installed;
        EXPECT_EQ(x47390_file::PresetFileReader(&installed).read(presets.getChildFile(juce::String(dataID) + ".isnvrpreset")), 0);
        EXPECT_EQ(installed.information.dataID, dataID);
    }
    EXPECT_EQ(first.closeAndWaitForExit(window), 0);
}

TEST_F(RealProgramStartup, MissingFileOnTheCommandLineShowsTheOpenFileError)
{
    writeQuietPreferences();
    RealProgram program(optionsWith(configHome(), {files.file("gone.snvrlib").getFullPathName()}));
    const auto alert = program.waitForTitle("Error");
    ASSERT_NE(alert, 0u) << program.getOutput();
    // The dark panel with a line of light text near its top.
    int light = 0;
    EXPECT_TRUE(program.waitUntil([&] {
        const auto picture = program.screenshot(alert);
        light = 0;
        for (int y = 0; y < picture.getHeight(); ++y)
            for (int x = 0; x < picture.getWidth(); ++x)
                light += picture.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
        return light > 100;
    })) << light;

    program.closeWindow(alert);
    const auto window = program.waitForMainWindow();
    ASSERT_TRUE(program.waitUntil([&] { return program.getWindows().size() == 1; }));
    EXPECT_EQ(program.getTitle(window), "sonavire Sound Librarian - Untitled");
    EXPECT_EQ(program.closeAndWaitForExit(window), 0);
}

TEST_F(RealProgramStartup, AutomaticReceiveFollowsTheSearchUnlessALibraryCameOnTheCommandLine)
{
    writePreferences(configHome(), entry("AutoReceive", "1"));
    for (const bool withLibrary : {true, false})
    {
        SCOPED_TRACE(withLibrary ? "library on the command line" : "no file");
        const auto socket = files.file(withLibrary ? "with.sock" : "without.sock");
        FakeInstrument instrument(socket, true);
        auto options = optionsWith(configHome());
        if (withLibrary)
            options.arguments.add(libraryFile().getFullPathName());
        options.bridgeSocket = socket.getFullPathName();
        RealProgram program(options);
        const auto window = program.waitForMainWindow();
        ASSERT_NE(window, 0u) << program.getOutput();

        // The search finds the instrument; Receive Library then asks it who it is, unless suppressed.
        ASSERT_TRUE(program.waitUntil([&] { return instrument.count(FakeInstrument::searchRequest) > 0; }));
        if (withLibrary)
        {
            // The program refuses to quit until the search has ended, and makes its choice in the same turn
            // as the search's end: once a close quits it, a receive would have begun, and its dialog would
            // have refused the close.
            EXPECT_EQ(program.closeAndWaitForExit(window), 0) << program.getOutput();
            // The opened library's current program goes to the instrument once the search has found it, which
            // asks who it is once; a receive would have asked as well.
            EXPECT_LE(instrument.count(FakeInstrument::identityRequest), 1);
        }
        else
        {
            EXPECT_TRUE(program.waitUntil([&] { return instrument.count(FakeInstrument::identityRequest) > 0; }));
            program.sendSignal(SIGTERM);
            EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
        }
    }
}

// At a first start the automatic receive runs; without an instrument its library receive says that none was found,
// and the receive of the user data does not say it a second time.
TEST_F(RealProgramStartup, AtTheFirstStartAMissingInstrumentIsReportedOnce)
{
    RealProgram program(optionsWith(configHome())); // no preferences yet, and nobody on the MIDI bridge
    const auto window = program.waitForMainWindow();
    ASSERT_NE(window, 0u) << program.getOutput();
    const auto report = waitForTheStartsReport(program);
    ASSERT_NE(report, 0u) << program.describeDesktop();
    program.keepScreenshot(report, "startup/instrument-not-found");
    // The communication dialog shows the window manager the program's icon, as every other window.
    EXPECT_TRUE(testsupport::samePixels(program.getWindowIcon(report), program.getWindowIcon(window)));

    ASSERT_TRUE(program.focusWindow(report));
    program.pressKey("Return");
    ASSERT_TRUE(program.waitForMainWindowAlone()) << program.describeDesktop();
    // A second report would be on the screen before the program answers anything sent after the first one's OK.
    ASSERT_TRUE(program.waitUntilHandled(window));
    EXPECT_EQ(program.getWindows().size(), 1u) << program.describeDesktop();
    EXPECT_EQ(program.closeAndWaitForExit(window), 0) << program.getOutput();
}

// Closing while the instrument search runs does nothing; once the search has ended, closing asks about the
// unsaved edit, and No ends the program. The search runs for 1.5 seconds, which a busy machine may spend on
// the start alone: it is started again from the preferences once the program has nothing else to do. A
// close counts when the search's thread is still there after the program has handled the close (the search
// ends only after that thread has gone); a close that came too late is tried again.
TEST_F(RealProgramStartup, QuitWaitsForTheInstrumentSearchToEnd)
{
    writeQuietPreferences();
    const auto socket = files.file("silent.sock");
    FakeInstrument instrument(socket, false); // never answers: the search waits its full time
    auto options = optionsWith(configHome(), {programFile().getFullPathName()});
    options.bridgeSocket = socket.getFullPathName();
    RealProgram program(options);
    const auto window = program.waitForWindow([](const juce::String& title)
                                              { return title == "sonavire Sound Librarian - Untitled (edited)"; });
    ASSERT_NE(window, 0u) << program.getOutput();
    const juce::File mainThread("/proc/" + juce::String(program.getPid()));
    // The ids of the program's threads, but those given.
    const auto threadsBesides = [&](const juce::StringArray& known)
    {
        juce::StringArray ids;
        for (const auto& task : mainThread.getChildFile("task").findChildFiles(juce::File::findDirectories, false))
            if (!known.contains(task.getFileName()))
                ids.add(task.getFileName());
        return ids;
    };
    const auto question = [&]
    {
        for (const auto& [shown, title] : program.getWindows())
            if (title == "Unsaved changes")
                return shown;
        return 0ul;
    };

    // Closing asks once a search has ended; the question is answered with Escape, which keeps the program.
    const auto closeUntilAsked = [&]
    {
        unsigned long asked = 0;
        EXPECT_TRUE(program.waitUntil(
            [&]
            {
                program.closeWindow(window);
                asked = program.waitUntilHandled(window) ? question() : 0;
                return asked != 0;
            }));
        return asked;
    };
    // The start's own search ends first.
    program.pressKeyIn(closeUntilAsked(), "Escape");
    ASSERT_TRUE(program.waitForMainWindowAlone());

    const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
    for (;;)
    {
        ASSERT_LT(juce::Time::getMillisecondCounter(), giveUpAt) << "every close came after the search";
        // The program waits for nothing but the user: the last search's end has been handled too.
        ASSERT_TRUE(program.waitUntil([&] { return testsupport::sleepsInPollWithoutDeadline(mainThread); }));
        const auto before = threadsBesides({});
        const int searchesBefore = instrument.count(FakeInstrument::searchRequest);
        program.pressKeyIn(window, "ctrl+comma");
        const auto preferences = program.waitForTitle("Preferences");
        ASSERT_NE(preferences, 0u) << program.getOutput();
        program.clickIn(preferences, {479, 290}); // OK: the preferences start a search
        ASSERT_TRUE(
            program.waitUntil([&] { return instrument.count(FakeInstrument::searchRequest) > searchesBefore; }));
        // The search's thread has asked; it is the one that was not there before.
        const auto search = threadsBesides(before);

        program.closeWindow(window);
        ASSERT_TRUE(program.waitUntilHandled(window));
        if (!search.isEmpty() && threadsBesides(before) == search)
        {
            EXPECT_EQ(question(), 0u) << "the close was carried out during the search";
            break;
        }
        if (const auto asked = question())
            program.pressKeyIn(asked, "Escape");
        ASSERT_TRUE(program.waitForMainWindowAlone());
    }

    // The search gives up after 1.5 seconds; then the close taken during it asks, and No ends the program.
    unsigned long asked = 0;
    ASSERT_TRUE(program.waitUntil([&] { return (asked = question()) != 0; })) << program.getOutput();
    program.clickIn(asked, {164, 72}); // No, below the one-line question
    EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
}

// A quit asked while the start's search runs, by Ctrl+Q or the window's close, ends the program once the search has
// ended, without the report that no instrument answered. The search waits 1.5 seconds for an answer, which a busy
// machine may spend on the start alone: the quit goes as soon as the main window is on the screen, before the program
// has handled anything, and waits in its queue while the search begins. It counts when the program has handled it
// before the search's time has passed since it connected to the instrument (the search cannot have ended by then),
// and the program is started again when it came too late.
TEST_F(RealProgramStartup, AQuitAskedDuringTheStartsSearchEndsTheProgramWithoutTheReport)
{
    const std::pair<const char*, std::function<void(RealProgram&, unsigned long)>> ways[] = {
        {"Ctrl+Q", [](RealProgram& program, unsigned long window) { program.pressKeyIn(window, "ctrl+q"); }},
        {"the window's close", [](RealProgram& program, unsigned long window) { program.closeWindow(window); }},
    };
    int tries = 0;
    for (const auto& [name, quit] : ways)
    {
        SCOPED_TRACE(name);
        const auto giveUpAt = juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs;
        for (;;)
        {
            ASSERT_LT(juce::Time::getMillisecondCounter(), giveUpAt) << "every quit came after the search";
            const auto socket = files.file("silent-" + juce::String(++tries) + ".sock");
            FakeInstrument instrument(socket, false); // never answers: the search waits its full time
            RealProgram program(receivingAtStart(tries, socket));
            unsigned long window = 0;
            ASSERT_TRUE(program.waitUntil(
                [&]
                {
                    for (const auto& [shown, title] : program.getWindows())
                        if (title.startsWith(x47390_application::applicationName))
                            window = shown;
                    return window != 0 || !program.isRunning();
                }));
            ASSERT_NE(window, 0u) << program.getOutput();
            ASSERT_TRUE(program.focusWindow(window));
            quit(program, window);
            if (!program.waitUntilHandled(window))
                continue; // the toolkit put another window in its place: the quit went nowhere
            // The search had begun, and cannot have ended before the quit was handled: it waits its time for an
            // answer after it connected. Only which try counts depends on the clock.
            const auto connected = instrument.getFirstConnection();
            if (connected == std::chrono::steady_clock::time_point() ||
                std::chrono::steady_clock::now() >=
                    connected + std::chrono::milliseconds(midi::MidiDeviceScanner::defaultTimeoutMs))
                continue; // perhaps too late
            bool reported = false;
            EXPECT_TRUE(program.waitUntil(
                [&]
                {
                    for (const auto& [shown, title] : program.getWindows())
                        reported = reported || title == "Receive Library";
                    return reported || !program.isRunning();
                }));
            EXPECT_FALSE(reported) << "the report came instead";
            EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
            break;
        }
    }
}

// Ctrl+C, a session's end and a closed terminal end the program in order whatever shows: the start's search and
// the report after it. It ends with 0 and writes its preferences.
TEST_F(RealProgramStartup, ASignalEndsTheProgramInOrderDuringTheStartsSearchAndItsReport)
{
    const auto socket = files.file("silent.sock");
    FakeInstrument instrument(socket, false);
    int tries = 0;
    for (const bool duringTheReport : {false, true})
        for (const int signal : {SIGINT, SIGTERM, SIGHUP})
        {
            SCOPED_TRACE(juce::String(strsignal(signal)) + (duringTheReport ? " during the report" : " during the search"));
            RealProgram program(receivingAtStart(++tries, socket));
            const auto window = program.waitForMainWindow();
            ASSERT_NE(window, 0u) << program.getOutput();
            if (duringTheReport)
                ASSERT_NE(waitForTheStartsReport(program), 0u) << program.describeDesktop();
            program.sendSignal(signal);
            EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
            // The window stored its bounds as it went.
            EXPECT_TRUE(entriesOf(program.getPreferencesFile()).joinIntoString(" ").contains("MainWindowWidth="))
                << program.getPreferencesFile().loadFileAsString();
        }
}

// Second starts while the start's report shows hand their files over and end with 0 at once; the running program
// keeps them, and once the report is answered opens them in the order asked: the library, then the program into it.
TEST_F(RealProgramStartup, FilesHandedOverDuringTheStartsReportAreOpenedAfterIt)
{
    RealProgram program(optionsWith(configHome())); // no preferences yet, and nobody on the MIDI bridge
    const auto window = program.waitForMainWindow();
    ASSERT_NE(window, 0u) << program.getOutput();
    const auto report = waitForTheStartsReport(program);
    ASSERT_NE(report, 0u) << program.describeDesktop();
    for (const auto& file : {libraryFile(), programFile()})
    {
        auto laterOptions = optionsWith(configHome(), {file.getFullPathName()});
        laterOptions.shareDisplayWith = &program;
        RealProgram later(laterOptions);
        EXPECT_EQ(later.waitForExit(), 0) << later.getOutput();
    }
    EXPECT_EQ(program.getTitle(window), "sonavire Sound Librarian - Untitled");

    ASSERT_TRUE(program.focusWindow(report));
    program.pressKey("Return");
    EXPECT_TRUE(program.waitForWindowTitle(window, "sonavire Sound Librarian - My Sounds.snvrlib (edited)"))
        << program.getTitle(window);
    EXPECT_EQ(program.getWindows().size(), 1u) << program.describeDesktop();
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
}

TEST_F(RealProgramStartup, ProgramsOfSeparatePreferencesRunSideBySideInOneRuntimeFolder)
{
    // Another user, or the same one with other preferences: neither program turns the other away.
    writeQuietPreferences({}, "one");
    writeQuietPreferences({}, "two");
    RealProgram one(optionsWith(configHome("one")));
    auto twoOptions = optionsWith(configHome("two"));
    twoOptions.shareDisplayWith = &one; // and with it the runtime folder
    RealProgram two(twoOptions);
    EXPECT_NE(one.waitForMainWindow(), 0u) << one.getOutput();
    EXPECT_NE(two.waitForMainWindow(), 0u) << two.getOutput();
    EXPECT_TRUE(one.isRunning());
    EXPECT_TRUE(two.isRunning());
}

// A start outside the desktop session (su -, sudo -iu, cron) has no runtime folder, or another one, or keeps
// another user's; on the same preferences it still reaches the running program, which opens what it names,
// and opens no window of its own: after the program's start and again after a second start.
TEST_F(RealProgramStartup, AStartOnTheSamePreferencesHandsOverWhateverItsRuntimeFolder)
{
    const auto anotherRuntime = files.file("another-run"), foreignRuntime = files.file("foreign-run");
    ASSERT_TRUE(anotherRuntime.createDirectory());
    ASSERT_TRUE(foreignRuntime.createDirectory());
    ::chmod(anotherRuntime.getFullPathName().toRawUTF8(), 0700);
    // Another user's: root could still write it, so it belongs to nobody then; anyone else cannot write it.
    [[maybe_unused]] const int changed = ::chown(foreignRuntime.getFullPathName().toRawUTF8(), 65534, 65534);
    ::chmod(foreignRuntime.getFullPathName().toRawUTF8(), 0500);

    struct Case
    {
        const char* name;
        juce::StringArray firstEnvironment, laterEnvironment; // added to the runtime folder of the tests
    };
    const Case cases[] = {
        {"the program with a runtime folder, later starts without", {}, {"XDG_RUNTIME_DIR"}},
        {"the program without, later starts with another", {"XDG_RUNTIME_DIR"},
         {"XDG_RUNTIME_DIR=" + anotherRuntime.getFullPathName()}},
        {"the program with another user's, later starts with their own",
         {"XDG_RUNTIME_DIR=" + foreignRuntime.getFullPathName()}, {}},
    };
    writeQuietPreferences();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto firstOptions = optionsWith(configHome());
        firstOptions.environment = c.firstEnvironment;
        RealProgram first(firstOptions);
        const auto window = first.waitForMainWindow();
        ASSERT_NE(window, 0u) << first.getOutput();

        const std::pair<juce::File, juce::String> starts[] = {
            {libraryFile(), "sonavire Sound Librarian - My Sounds.snvrlib"},
            {programFile(), "sonavire Sound Librarian - My Sounds.snvrlib (edited)"},
        };
        for (const auto& [file, title] : starts)
        {
            auto laterOptions = optionsWith(configHome(), {file.getFullPathName()});
            laterOptions.shareDisplayWith = &first;
            laterOptions.environment = c.laterEnvironment;
            RealProgram later(laterOptions);
            ASSERT_TRUE(later.waitUntil([&] { return !later.isRunning() || !later.getWindows().empty(); }));
            EXPECT_TRUE(later.getWindows().empty()) << "a second window opened";
            EXPECT_EQ(later.waitForExit(), 0) << later.getOutput();
            EXPECT_TRUE(first.waitForWindowTitle(window, title)) << first.getTitle(window);
        }
        first.sendSignal(SIGTERM);
        EXPECT_EQ(first.waitForExit(), 0) << first.getOutput();
    }
}

// Whatever lies in the preferences folder and however long its path, a second start on it hands its file over to
// the running program at once and opens nothing: a symbolic link as the lock file (whose target stays as it
// was), a folder that takes no file, a path too long for a socket beside the lock with no runtime folder.
TEST_F(RealProgramStartup, ASecondStartHandsOverWhateverTheLockFileAndThePathLength)
{
    enum class Kind
    {
        linkedLockFile,
        readOnlyFolder,
        longPathWithoutRuntimeFolder
    };
    const std::pair<Kind, const char*> kinds[] = {
        {Kind::linkedLockFile, "a symbolic link as the lock file"},
        {Kind::readOnlyFolder, "a read-only preferences folder"},
        {Kind::longPathWithoutRuntimeFolder, "a long preferences path and no runtime folder"},
    };
    // A preferences path of 90 bytes: no socket beside the lock fits an address. (Much longer configuration paths
    // make the system's font configuration leak.)
    const auto longName = "config-" + juce::String::repeatedString(
                                          "x", juce::jmax(1, 90 - (int) std::strlen("/VEXO sonavire Sound Librarian") -
                                                                 files.get().getFullPathName().length() - 8));
    const auto target = files.file("notes.txt");
    const juce::String notes = "the user's own notes\n";
    for (const auto& [kind, name] : kinds)
    {
        SCOPED_TRACE(name);
        const auto config = configHome(kind == Kind::longPathWithoutRuntimeFolder ? longName.toRawUTF8() : name);
        if (kind == Kind::longPathWithoutRuntimeFolder)
            ASSERT_GE(config.getChildFile("VEXO sonavire Sound Librarian").getFullPathName().length(), 90);
        writeQuietPreferences({}, config.getFileName().toRawUTF8());
        const auto preferences = config.getChildFile("VEXO sonavire Sound Librarian");
        ASSERT_TRUE(target.replaceWithText(notes, false, false, "\n"));
        if (kind == Kind::linkedLockFile)
            ASSERT_TRUE(target.createSymbolicLink(preferences.getChildFile("sonavire-sound-librarian.lock"), false));
        std::unique_ptr<ziptest::ImmutableFile> unwritable;
        if (kind == Kind::readOnlyFolder)
        {
            unwritable = std::make_unique<ziptest::ImmutableFile>(preferences);
            ASSERT_TRUE(unwritable->isImmutable());
        }
        juce::StringArray environment;
        if (kind == Kind::longPathWithoutRuntimeFolder)
            environment.add("XDG_RUNTIME_DIR");

        auto firstOptions = optionsWith(config);
        firstOptions.environment = environment;
        RealProgram first(firstOptions);
        const auto window = first.waitForMainWindow();
        ASSERT_NE(window, 0u) << first.getOutput();
        auto laterOptions = optionsWith(config, {libraryFile().getFullPathName()});
        laterOptions.shareDisplayWith = &first;
        laterOptions.environment = environment;
        RealProgram later(laterOptions);
        EXPECT_EQ(later.waitForExit(), 0) << later.getOutput();
        EXPECT_TRUE(later.getWindows().empty()) << "a second window opened";
        EXPECT_TRUE(first.waitForWindowTitle(window, "sonavire Sound Librarian - My Sounds.snvrlib"))
            << first.getTitle(window) << later.getOutput();
        first.sendSignal(SIGTERM);
        EXPECT_EQ(first.waitForExit(), 0) << first.getOutput();
        EXPECT_EQ(target.loadFileAsString(), notes);
    }
}

// Another program holds the preset folder's lock (one on another computer that shares the folder): the start
// says so on standard error after a second, naming the lock, opens no window, and ends at once on Ctrl+C, a
// session's end or a closed terminal; without them it gives up when its time is up and says so.
TEST_F(RealProgramStartup, AStartWaitingForThePresetFolderLockSaysSoAndEndsOnASignalOrWhenItGivesUp)
{
    writeQuietPreferences();
    const auto presetFolder = configHome().getChildFile("VEXO sonavire Sound Librarian").getChildFile("Preset Data");
    ASSERT_TRUE(presetFolder.createDirectory());
    const auto lock = presetFolder.getChildFile(".PresetFileInformation.xml.lock");
    const int holder = ::open(lock.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(holder, 0);
    ASSERT_EQ(::flock(holder, LOCK_EX), 0);
    const juce::String waiting = "sonavire Sound Librarian: waiting for another program, which holds the lock \"" +
                                 lock.getFullPathName() + "\"";

    for (const int signal : {SIGINT, SIGTERM, SIGHUP, 0})
    {
        SCOPED_TRACE(signal != 0 ? strsignal(signal) : "no signal");
        RealProgram program(optionsWith(configHome()));
        const auto started = std::chrono::steady_clock::now();
        ASSERT_TRUE(program.waitUntil([&] { return program.getOutput().contains(waiting); }))
            << program.getOutput();
        EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(1));
        if (signal != 0)
        {
            program.sendSignal(signal);
            EXPECT_EQ(program.waitForExit(), 128 + signal) << program.getOutput();
        }
        else
        {
            EXPECT_EQ(program.waitForExit(), 1) << program.getOutput();
            EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
            EXPECT_TRUE(program.getOutput().contains("sonavire Sound Librarian: gave up after 30 seconds: another "
                                                     "program still holds the lock \"" +
                                                     lock.getFullPathName() + "\"."))
                << program.getOutput();
        }
        EXPECT_TRUE(program.getWindows().empty());
        EXPECT_FALSE(presetFolder.getChildFile("PresetFileInformation.xml").exists());
    }
    ::close(holder);
}

// The running program takes nothing (stopped here): Ctrl+C or a session's end while a later start waits for it
// ends that start at once, and without them the start says so when its time is up; it opens no window either way.
TEST_F(RealProgramStartup, AStartThatCannotReachTheRunningProgramSaysSoAndASignalEndsItsWait)
{
    writeQuietPreferences();
    RealProgram first(optionsWith(configHome()));
    ASSERT_NE(first.waitForMainWindow(), 0u) << first.getOutput();
    first.sendSignal(SIGSTOP);
    struct Resume
    {
        RealProgram& program;
        ~Resume() { program.sendSignal(SIGCONT); }
    } resume{first};

    auto laterOptions = optionsWith(configHome(), {libraryFile().getFullPathName()});
    laterOptions.shareDisplayWith = &first;
    laterOptions.environment = {"XDG_RUNTIME_DIR"};
    for (const int signal : {SIGINT, SIGTERM})
    {
        SCOPED_TRACE(strsignal(signal));
        RealProgram later(laterOptions);
        // It waits for the running program's answer: its connection is open and it sleeps in poll.
        const juce::File process("/proc/" + juce::String(later.getPid()));
        const auto waitsForAnswer = [&]
        {
            const auto call = testsupport::currentSystemCall(process);
            if ((call != SYS_poll && call != SYS_ppoll) || !testsupport::isAsleep(process))
                return false;
            // (The toolkit takes a socket for a folder.)
            for (const auto& fd :
                 process.getChildFile("fd").findChildFiles(juce::File::findFilesAndDirectories, false))
                if (fd.getLinkedTarget().getFileName().startsWith("socket:"))
                    return true;
            return false;
        };
        ASSERT_TRUE(later.waitUntil(waitsForAnswer)) << later.getOutput();
        later.sendSignal(signal);
        EXPECT_EQ(later.waitForExit(), 128 + signal) << later.getOutput();
        EXPECT_FALSE(later.getOutput().contains("does not answer")) << later.getOutput();
    }
    RealProgram later(laterOptions);
    EXPECT_EQ(later.waitForExit(), 1) << later.getOutput();
    EXPECT_TRUE(later.getOutput().contains("sonavire Sound Librarian runs already but does not answer.\n"))
        << later.getOutput();
    EXPECT_TRUE(later.getWindows().empty());
}

// An option of a launcher's own is named on standard error and the start goes on, also when that is a pipe whose
// reader has gone (a launcher's log that was closed): writing there ends nothing.
TEST_F(RealProgramStartup, AnUnknownOptionIsNamedAndTheStartGoesOnWhenNobodyReadsStandardError)
{
    writeQuietPreferences();
    auto options = optionsWith(configHome(), {"--frobnicate", programFile().getFullPathName()});
    options.standardErrorReaderGone = true;
    RealProgram program(options);
    const auto window = program.waitForWindow([](const juce::String& title)
                                              { return title == "sonavire Sound Librarian - Untitled (edited)"; });
    ASSERT_NE(window, 0u) << program.getOutput() << " exit " << program.waitForExit(0);
    program.sendSignal(SIGTERM);
    EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
}

// Ctrl+C in the terminal and the terminal's closing end the program in order, its edits unsaved as they
// are: it ends with 0 and stores its window's bounds.
TEST_F(RealProgramStartup, SigintAndSighupEndInOrderAndStoreTheWindowBounds)
{
    for (const int signal : {SIGINT, SIGHUP})
    {
        SCOPED_TRACE(strsignal(signal));
        const auto name = signal == SIGINT ? "interrupted" : "hung-up";
        writeQuietPreferences(entry("MainWindowPositionX", "120") + entry("MainWindowPositionY", "90")
                                  + entry("MainWindowHeight", "700"),
                              name);
        RealProgram program(optionsWith(configHome(name), {programFile().getFullPathName()}));
        ASSERT_NE(program.waitForWindow([](const juce::String& title)
                                        { return title == "sonavire Sound Librarian - Untitled (edited)"; }),
                  0u)
            << program.getOutput();
        program.sendSignal(signal);
        ASSERT_EQ(program.waitForExit(), 0) << program.getOutput();
        const auto stored = entriesOf(program.getPreferencesFile());
        for (const auto* expected : {"MainWindowPositionX=120", "MainWindowPositionY=90", "MainWindowWidth=940",
                                     "MainWindowHeight=700", "ProgramListHeight=25"})
            EXPECT_TRUE(stored.contains(expected)) << expected << " in " << stored.joinIntoString(" ");
        EXPECT_EQ(program.getTemporaryFolder().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        EXPECT_FALSE(program.getOutput().contains("ERROR")) << program.getOutput();
    }
}

TEST_F(RealProgramStartup, ThePresetWindowOpensAtStartWhenItWasOpenAtTheEnd)
{
    for (const bool shown : {true, false})
    {
        SCOPED_TRACE(shown ? "shown" : "not shown");
        const auto config = configHome(shown ? "shown" : "hidden");
        writeQuietPreferences(entry("ShowPresetWindow", shown ? "1" : "0"), shown ? "shown" : "hidden");
        RealProgram program(optionsWith(config));
        ASSERT_NE(program.waitForMainWindow(), 0u) << program.getOutput();
        // The start shows the preset window before the program handles anything: once the main window has
        // answered, the preset window is there, or it is not going to come.
        const auto isPresets = [](const juce::String& title) { return title == "Presets"; };
        if (shown)
        {
            EXPECT_NE(program.waitForWindow(isPresets), 0u);
        }
        else
        {
            for (const auto& [window, title] : program.getWindows())
                EXPECT_FALSE(isPresets(title));
        }
        program.sendSignal(SIGTERM);
        EXPECT_EQ(program.waitForExit(), 0) << program.getOutput();
    }
}

TEST_F(RealProgramStartup, FromATerminalItAnswersHelpAndVersionAndSaysWhenItHasNoDisplay)
{
    // No display of the tests' X servers: :65000 names one nobody runs.
    const auto configHome = files.file("terminal-config"), runtime = files.file("terminal-run");
    ASSERT_TRUE(configHome.createDirectory());
    ASSERT_TRUE(runtime.createDirectory());
    const juce::StringArray user{"PATH=/usr/bin:/bin", "HOME=" + files.get().getFullPathName(),
                                 "XDG_CONFIG_HOME=" + configHome.getFullPathName(),
                                 "XDG_RUNTIME_DIR=" + runtime.getFullPathName(),
                                 "TMPDIR=" + files.get().getFullPathName()};
    const juce::String usage = "Usage: sonavire-sound-librarian [FILE]\n";

    struct Case
    {
        const char* name;
        juce::StringArray arguments;
        juce::String display; // not set when empty
        int exitCode;
        juce::String standardOutputStart, standardError;
    };
    const std::vector<Case> cases{
        {"help", {"--help"}, {}, 0, usage, {}},
        {"help by its short name", {"-h"}, {}, 0, usage, {}},
        {"help before a file", {"--help", libraryFile().getFullPathName()}, ":65000", 0, usage, {}},
        {"version after a file", {libraryFile().getFullPathName(), "--version"}, {}, 0,
         "sonavire Sound Librarian 1.1.1\n", {}},
        {"no display", {libraryFile().getFullPathName()}, {}, 1, {},
         "sonavire Sound Librarian: cannot open the display: DISPLAY is not set.\n"},
        {"a display nobody runs", {}, ":65000", 1, {},
         "sonavire Sound Librarian: cannot open the display \":65000\".\n"},
        {"unknown options", {"--frobnicate", "-NS", "-value", "-x"}, ":65000", 1, {},
         "sonavire Sound Librarian: unknown option \"--frobnicate\" ignored.\n"
         "sonavire Sound Librarian: unknown option \"-x\" ignored.\n"
         "sonavire Sound Librarian: cannot open the display \":65000\".\n"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        auto environment = user;
        if (c.display.isNotEmpty())
            environment.add("DISPLAY=" + c.display);
        const auto run = runInTerminal(c.arguments, environment, files.get());
        EXPECT_EQ(run.exitCode, c.exitCode) << run.standardOutput << run.standardError;
        EXPECT_EQ(run.standardError, c.standardError);
        if (c.standardOutputStart.isEmpty())
            EXPECT_EQ(run.standardOutput, "");
        else
            EXPECT_TRUE(run.standardOutput.startsWith(c.standardOutputStart)) << run.standardOutput;
        // An answer to an option leaves no trace: no preferences, no lock or socket of a running program.
        if (c.exitCode == 0)
        {
            EXPECT_EQ(configHome.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
            EXPECT_EQ(runtime.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        }
    }
}

TEST_F(RealProgramStartup, HelpAndVersionAreAnsweredByTheNewStartAndNotHandedToTheRunningProgram)
{
    writeQuietPreferences();
    RealProgram first(optionsWith(configHome()));
    const auto window = first.waitForMainWindow();
    ASSERT_NE(window, 0u) << first.getOutput();

    for (const char* option : {"--help", "--version"})
    {
        auto options = optionsWith(configHome(), {option, libraryFile().getFullPathName()});
        options.shareDisplayWith = &first;
        RealProgram second(options);
        EXPECT_EQ(second.waitForExit(), 0) << option;
        EXPECT_TRUE(second.getOutput().contains(juce::String(option) == "--help"
                                                    ? "Usage: sonavire-sound-librarian"
                                                    : "sonavire Sound Librarian 1.1.1"))
            << second.getOutput();
    }
    // A program file handed over after them is loaded into the untitled library: the library named after
    // the options was never opened.
    auto options = optionsWith(configHome(), {programFile().getFullPathName()});
    options.shareDisplayWith = &first;
    RealProgram third(options);
    EXPECT_EQ(third.waitForExit(), 0) << third.getOutput();
    EXPECT_TRUE(first.waitForWindowTitle(window, "sonavire Sound Librarian - Untitled (edited)"))
        << first.getTitle(window);
    first.sendSignal(SIGINT);
    EXPECT_EQ(first.waitForExit(), 0) << first.getOutput();
}
