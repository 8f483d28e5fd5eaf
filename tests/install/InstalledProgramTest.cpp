// The program as `cmake --install` lays it out (staged with DESTDIR below a prefix of its own, by the
// CTest fixture "install_into_test_prefix"): its files, its desktop entry and MIME types as the desktop's
// own tools read them, and the installed executable started the way a launcher, a file manager or a terminal
// starts it. And an install of its own into a prefix that other programs share, removed again.
#include "data/TuneOctData.h"
#include "data/TuneScaleData.h"
#include "files/TuneOctFileWriter.h"
#include "files/TuneScaleFileWriter.h"
#include "tests/app/ShellTestSupport.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include <unistd.h>

using testsupport::RealProgram;

namespace
{
const juce::String entryName = "sonavire-sound-librarian.desktop";

juce::File installedRoot() { return juce::File(SONAVIRE_INSTALLED_ROOT); }
juce::File installedShare() { return installedRoot().getChildFile("share"); }
juce::File desktopEntry() { return installedShare().getChildFile("applications/" + entryName); }

struct Result
{
    int exitCode = -1;
    juce::String output; // standard output and standard error
};

Result run(const juce::StringArray& command)
{
    Result result;
    juce::ChildProcess process;
    if (!process.start(command, juce::ChildProcess::wantStdOut | juce::ChildProcess::wantStdErr))
        return result;
    result.output = process.readAllProcessOutput();
    if (process.waitForProcessToFinish(testsupport::hangMs))
        result.exitCode = (int) process.getExitCode();
    else
        process.kill();
    return result;
}

// The value of a key of the desktop entry's main group.
juce::String entryValue(const juce::String& key)
{
    juce::StringArray lines;
    lines.addLines(desktopEntry().loadFileAsString());
    for (const auto& line : lines)
        if (line.startsWith(key + "="))
            return line.fromFirstOccurrenceOf("=", false, false);
    return {};
}

// What a file manager runs for these files: the entry's Exec line with %F replaced by the paths, each one
// argument.
juce::StringArray desktopEntryCommand(const juce::StringArray& paths)
{
    juce::StringArray command;
    for (const auto& word : juce::StringArray::fromTokens(entryValue("Exec"), " ", ""))
    {
        if (word == "%F")
            command.addArray(paths);
        else
            command.add(word);
    }
    return command;
}

// The program started by its name, as a launcher or a shell starts it: found through a PATH that holds the
// installed bin/ folder, in a working folder that is not the installed tree's.
RealProgram::Options startedByName(const juce::StringArray& command, const juce::File& workingFolder,
                                   const RealProgram* running = nullptr)
{
    RealProgram::Options options;
    options.executable = installedRoot().getChildFile("bin").getChildFile(command[0]);
    options.startByName = true;
    options.workingFolder = workingFolder;
    options.arguments = juce::StringArray(command.strings.begin() + 1, command.size() - 1);
    options.shareDisplayWith = running;
    options.environment.add("PATH=" + installedRoot().getChildFile("bin").getFullPathName() + ":/usr/bin:/bin");
    // The installed program must find its resources by itself.
    options.environment.add("SONAVIRE_RESOURCES=");
    return options;
}

class InstalledProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installedRoot().getChildFile("bin/sonavire-sound-librarian").existsAsFile())
            << "nothing installed at " << installedRoot().getFullPathName()
            << " (the CTest fixture install_into_test_prefix installs it)";
    }

    testsupport::TemporaryFolder files;
};
} // namespace

TEST_F(InstalledProgram, LaysOutTheProgramItsTextsADesktopEntryIconsAndMimeTypes)
{
    const auto bin = installedRoot().getChildFile("bin");
    EXPECT_EQ(access(bin.getChildFile("sonavire-sound-librarian").getFullPathName().toRawUTF8(), X_OK), 0);
    // Nothing beside the executable: the program must look in share/ for its texts.
    EXPECT_FALSE(bin.getChildFile("Resources").exists());
    EXPECT_TRUE(installedShare().getChildFile("sonavire-sound-librarian/LocalizableStrings.xml").existsAsFile());

    // Installed without its debugging information, which would make it many times larger.
    const auto sections = run({"readelf", "--section-headers", "--wide",
                               bin.getChildFile("sonavire-sound-librarian").getFullPathName()});
    EXPECT_EQ(sections.exitCode, 0) << sections.output;
    EXPECT_TRUE(sections.output.contains(".text"));
    EXPECT_FALSE(sections.output.contains(".debug_")) << sections.output;

    const auto validation = run({"desktop-file-validate", desktopEntry().getFullPathName()});
    EXPECT_EQ(validation.exitCode, 0) << validation.output;
    EXPECT_EQ(validation.output, "");
    EXPECT_EQ(entryValue("Exec"), "sonavire-sound-librarian %F");
    EXPECT_EQ(entryValue("Categories"), "AudioVideo;Audio;Music;");

    // The entry claims only types the package defines.
    const auto package = juce::XmlDocument::parse(installedShare().getChildFile("mime/packages/sonavire-sound-librarian.xml"));
    ASSERT_NE(package, nullptr);
    juce::StringArray defined;
    for (const auto* type : package->getChildWithTagNameIterator("mime-type"))
        defined.add(type->getStringAttribute("type"));
    EXPECT_EQ(defined.size(), 5) << defined.joinIntoString(" ");
    const auto claimed = juce::StringArray::fromTokens(entryValue("MimeType"), ";", "");
    EXPECT_FALSE(claimed.isEmpty());
    for (const auto& type : claimed)
        EXPECT_TRUE(type.isEmpty() || defined.contains(type)) << type;

    // Our own artwork at each size of the theme: the dark tile fills the middle, the corners stay clear.
    const auto icon = entryValue("Icon");
    EXPECT_EQ(icon, "sonavire-sound-librarian");
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256, 512})
    {
        const auto sizeName = juce::String(size) + "x" + juce::String(size);
        const auto image = juce::ImageFileFormat::loadFrom(
            installedShare().getChildFile("icons/hicolor/" + sizeName + "/apps/" + icon + ".png"));
        ASSERT_TRUE(image.isValid()) << sizeName;
        EXPECT_EQ(image.getWidth(), size);
        EXPECT_EQ(image.getHeight(), size);
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha(), 0) << sizeName;
        EXPECT_EQ(image.getPixelAt(size / 2, size / 2).getAlpha(), 255) << sizeName;
    }
}

TEST_F(InstalledProgram, DesktopToolsNameOurTypesForOurFilesAndOurEntryToOpenThem)
{
    ASSERT_EQ(run({"update-mime-database", installedShare().getChildFile("mime").getFullPathName()}).exitCode, 0);
    // Each type shows the theme's icon of sound files, not the zip archive's it would inherit.
    const auto genericIcons = installedShare().getChildFile("mime/generic-icons").loadFileAsString();

    // Files as the program writes them.
    const testsupport::CommandLineFiles written(files.get());
    x47390_data::TuneScaleData scale;
    ASSERT_EQ(x47390_file::TuneScaleFileWriter(&scale).write(files.file("scale.snvrtuns")), 0);
    x47390_data::TuneOctData octave;
    ASSERT_EQ(x47390_file::TuneOctFileWriter(&octave).write(files.file("octave.snvrtuno")), 0);
    juce::ZipFile::Builder otherZip;
    otherZip.addEntry(new juce::MemoryInputStream(juce::MemoryBlock("text", 4), true), 0, "readme.txt",
                      juce::Time::getCurrentTime());
    {
        juce::FileOutputStream out(files.file("other.zip"));
        ASSERT_TRUE(otherZip.writeToStream(out, nullptr));
    }

    // xdg-mime sees only the installed share/ folder and the system's types, and no desktop of the
    // machine's session: its answers depend on nothing else.
    const auto home = files.file("home");
    const auto xdgMime = [&](const juce::String& query, const juce::String& argument)
    {
        const auto result = run({"env", "-i", "PATH=/usr/bin:/bin", "HOME=" + home.getFullPathName(),
                                 "XDG_DATA_HOME=" + installedShare().getFullPathName(),
                                 "XDG_DATA_DIRS=" + installedShare().getFullPathName() + ":/usr/share",
                                 "XDG_CONFIG_HOME=" + home.getChildFile("config").getFullPathName(),
                                 "XDG_CONFIG_DIRS=" + home.getChildFile("config-dirs").getFullPathName(),
                                 "XDG_CURRENT_DESKTOP=X-Generic", "xdg-mime", "query", query, argument});
        EXPECT_EQ(result.exitCode, 0) << query << " " << argument << ": " << result.output;
        return result.output.trim();
    };

    struct Case
    {
        juce::File file;
        juce::String type;
        bool opensInProgram;
    };
    const std::vector<Case> cases{
        {written.library, "application/x-sonavire-library", true},
        {written.program, "application/x-sonavire-program", true},
        {written.preset, "application/x-sonavire-preset", true},
        {files.file("scale.snvrtuns"), "application/x-sonavire-scale", false},
        {files.file("octave.snvrtuno"), "application/x-sonavire-octave", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file.getFileName().toStdString());
        EXPECT_EQ(xdgMime("filetype", c.file.getFullPathName()), c.type);
        EXPECT_TRUE(genericIcons.contains(c.type + ":audio-x-generic\n")) << genericIcons;
        // Written in capitals, and renamed without its extension: then the zip's first member tells.
        const auto capitals = files.file("CAPITALS" + c.file.getFileExtension().toUpperCase());
        ASSERT_TRUE(c.file.copyFileTo(capitals));
        EXPECT_EQ(xdgMime("filetype", capitals.getFullPathName()), c.type);
        const auto renamed = files.file("renamed-" + c.file.getFileExtension().substring(1));
        ASSERT_TRUE(c.file.copyFileTo(renamed));
        EXPECT_EQ(xdgMime("filetype", renamed.getFullPathName()), c.type);

        if (c.opensInProgram)
            EXPECT_EQ(xdgMime("default", c.type), entryName);
    }
    // Other zip files stay zip files.
    const auto zipRenamed = files.file("renamed-zip");
    ASSERT_TRUE(files.file("other.zip").copyFileTo(zipRenamed));
    EXPECT_EQ(xdgMime("filetype", zipRenamed.getFullPathName()), "application/zip");
}

TEST_F(InstalledProgram, OpensTheFilesItsDesktopEntryPassesAtStartAndFromASecondStart)
{
    const testsupport::CommandLineFiles written(files.get());
    const auto other = files.file("Other Sounds.snvrlib");
    ASSERT_TRUE(written.library.copyFileTo(other));

    RealProgram first(startedByName(desktopEntryCommand({written.library.getFullPathName()}), files.get()));
    ASSERT_TRUE(first.isStarted());
    const auto window = first.waitForWindow([](const juce::String& title)
                                            { return title == "sonavire Sound Librarian - My Sounds.snvrlib"; });
    ASSERT_NE(window, 0u) << first.getOutput();

    // A file opened from the file manager while the program runs: the second start hands it over and ends.
    {
        RealProgram second(startedByName(desktopEntryCommand({other.getFullPathName()}), files.get(), &first));
        EXPECT_EQ(second.waitForExit(), 0) << second.getOutput();
    }
    EXPECT_TRUE(
        first.waitUntil([&] { return first.getTitle(window) == "sonavire Sound Librarian - Other Sounds.snvrlib"; }))
        << first.getTitle(window);

    // A file that has gone since: the running program says so in its own words, read from the
    // installed texts.
    {
        RealProgram third(
            startedByName(desktopEntryCommand({files.file("gone.snvrlib").getFullPathName()}), files.get(), &first));
        EXPECT_EQ(third.waitForExit(), 0) << third.getOutput();
    }
    const auto alert = first.waitForTitle("Error");
    ASSERT_NE(alert, 0u) << first.getOutput();
    first.closeWindow(alert);
    ASSERT_TRUE(first.waitForMainWindowAlone());
    EXPECT_EQ(first.closeAndWaitForExit(window), 0) << first.getOutput();
}

TEST_F(InstalledProgram, StartedByNameFromATerminalFindsItsTextsAndTheFileNamedRelativeToTheWorkingFolder)
{
    const auto workingFolder = files.file("sounds");
    ASSERT_TRUE(workingFolder.createDirectory());
    const testsupport::CommandLineFiles written(workingFolder);

    RealProgram program(startedByName({"sonavire-sound-librarian", written.library.getFileName()}, workingFolder));
    ASSERT_TRUE(program.isStarted());
    // The application's name in the title comes from the installed texts.
    const auto window = program.waitForWindow([](const juce::String& title)
                                              { return title == "sonavire Sound Librarian - My Sounds.snvrlib"; });
    ASSERT_NE(window, 0u) << program.getOutput() << program.describeDesktop();
    EXPECT_EQ(program.closeAndWaitForExit(window), 0) << program.getOutput();
}

namespace
{
// Every file, or every folder, below a folder, by its path relative to it.
std::set<juce::String> entriesBelow(const juce::File& folder, int whatToFind = juce::File::findFiles)
{
    std::set<juce::String> found;
    for (const auto& entry : juce::RangedDirectoryIterator(folder, true, "*", whatToFind, juce::File::FollowSymlinks::no))
        found.insert(entry.getFile().getRelativePathFrom(folder));
    return found;
}

// What the desktop's tools make when they refresh their caches, not what an install lays down.
bool isGeneratedCache(const juce::String& path)
{
    return (path.startsWith("share/mime/") && !path.startsWith("share/mime/packages"))
           || path == "share/applications/mimeinfo.cache";
}

std::set<juce::String> withoutGeneratedCaches(const std::set<juce::String>& paths)
{
    std::set<juce::String> kept;
    for (const auto& path : paths)
        if (!isGeneratedCache(path))
            kept.insert(path);
    return kept;
}
} // namespace

TEST(InstallAndUninstall, UninstallRemovesWhatTheInstallLaidDownAndLeavesWhatWasThere)
{
    // Another program's files in the same folders, there before the install, one of its MIME types too.
    const std::map<juce::String, juce::String> otherProgram{
        {"bin/other-program", "#!/bin/sh\n"},
        {"share/applications/other-program.desktop",
         "[Desktop Entry]\nType=Application\nName=Other\nExec=other-program %F\nMimeType=text/x-other;\n"},
        {"share/icons/hicolor/48x48/apps/other-program.png", "not really a picture"},
        {"share/mime/packages/other-program.xml",
         "<?xml version=\"1.0\"?>\n<mime-info xmlns=\"http://www.freedesktop.org/standards/shared-mime-info\">"
         "<mime-type type=\"text/x-other\"><comment>other</comment><glob pattern=\"*.other\"/></mime-type>"
         "</mime-info>\n"},
        {"share/other-program/data.txt", "kept"},
    };
    struct Case
    {
        const char* name;
        std::map<juce::String, juce::String> filesBefore;
        std::set<juce::String> emptyFoldersBefore;
        // A later install over the earlier one, as an update does; the earlier one, of an older version, laid
        // down a file of its own in a folder of its own.
        int installs;
    };
    const std::vector<Case> cases{
        {"a prefix of its own", {}, {}, 1},
        {"a prefix shared with another program", otherProgram, {"share/icons/hicolor/16x16/apps"}, 1},
        {"a prefix of its own, installed twice", {}, {}, 2},
        {"a shared prefix, installed twice", otherProgram, {"share/icons/hicolor/16x16/apps"}, 2},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const testsupport::TemporaryFolder folder;
        const auto prefix = folder.file("prefix");
        ASSERT_TRUE(prefix.createDirectory());
        for (const auto& [path, content] : c.filesBefore)
        {
            ASSERT_TRUE(prefix.getChildFile(path).getParentDirectory().createDirectory());
            ASSERT_TRUE(prefix.getChildFile(path).replaceWithText(content, false, false, "\n"));
        }
        for (const auto& path : c.emptyFoldersBefore)
            ASSERT_TRUE(prefix.getChildFile(path).createDirectory());
        const auto foldersBefore = entriesBelow(prefix, juce::File::findDirectories);

        // Installed straight into the prefix, as scripts/install.sh does: the desktop's caches are refreshed.
        for (int install = 1; install <= c.installs; ++install)
        {
            const auto installed =
                run({"cmake", "--install", SONAVIRE_BUILD_DIR, "--prefix", prefix.getFullPathName(), "--strip"});
            ASSERT_EQ(installed.exitCode, 0) << installed.output;
            if (install < c.installs)
            {
                const auto manifest = prefix.getChildFile("share/sonavire-sound-librarian/install-manifest.txt");
                const juce::String older = "share/icons/hicolor/20x20/apps/sonavire-sound-librarian.png";
                ASSERT_TRUE(prefix.getChildFile(older).create());
                ASSERT_TRUE(manifest.appendText(older + "\nshare/icons/hicolor/20x20/\nshare/icons/hicolor/20x20/apps/\n",
                                                false, false, "\n"));
            }
        }
        EXPECT_TRUE(prefix.getChildFile("share/mime/application/x-sonavire-library.xml").existsAsFile());

        // The list names every file the installs laid down and every folder they made, and nothing else.
        juce::StringArray lines;
        lines.addLines(prefix.getChildFile("share/sonavire-sound-librarian/install-manifest.txt")
                           .loadFileAsString()
                           .trimEnd());
        std::set<juce::String> listedFiles, listedFolders;
        for (const auto& line : lines)
            (line.endsWith("/") ? listedFolders : listedFiles).insert(line.trimCharactersAtEnd("/"));
        std::set<juce::String> laidDown, made;
        for (const auto& path : withoutGeneratedCaches(entriesBelow(prefix)))
            if (c.filesBefore.count(path) == 0)
                laidDown.insert(path);
        for (const auto& path : withoutGeneratedCaches(entriesBelow(prefix, juce::File::findDirectories)))
            if (foldersBefore.count(path) == 0)
                made.insert(path);
        EXPECT_EQ(listedFiles, laidDown);
        EXPECT_EQ(listedFolders, made);
        EXPECT_EQ(listedFiles.count("bin/sonavire-sound-librarian"), 1u);

        const auto uninstall = run({"bash", SONAVIRE_SOURCE_DIR "/scripts/uninstall.sh", prefix.getFullPathName()});
        ASSERT_EQ(uninstall.exitCode, 0) << uninstall.output;

        // Nothing left names the program, in its name or its content: its files are gone and the refreshed
        // caches no longer know its types. What was there before is all there, as it was.
        for (const auto& path : entriesBelow(prefix))
        {
            EXPECT_FALSE(path.containsIgnoreCase("sonavire")) << path;
            juce::MemoryBlock content;
            ASSERT_TRUE(prefix.getChildFile(path).loadFileAsData(content));
            EXPECT_FALSE(content.toString().containsIgnoreCase("sonavire")) << path;
        }
        for (const auto& [path, content] : c.filesBefore)
            EXPECT_EQ(prefix.getChildFile(path).loadFileAsString(), content) << path;
        EXPECT_EQ(withoutGeneratedCaches(entriesBelow(prefix, juce::File::findDirectories)), foldersBefore);
        if (c.filesBefore.empty())
            EXPECT_EQ(prefix.getNumberOfChildFiles(juce::File::findFilesAndDirectories), 0);
        else
            EXPECT_TRUE(prefix.getChildFile("share/mime/text/x-other.xml").existsAsFile());

        // Once removed, there is nothing more to remove.
        const auto again = run({"bash", SONAVIRE_SOURCE_DIR "/scripts/uninstall.sh", prefix.getFullPathName()});
        EXPECT_NE(again.exitCode, 0);
        EXPECT_TRUE(again.output.contains("Nothing to remove")) << again.output;
    }
}
