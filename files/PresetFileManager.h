#pragma once

#include "data/Singleton.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <vector>

namespace x47390_data
{
class PresetLibrary;
}

namespace x47390_file
{
// Keeps the installed preset libraries: the folder "Preset Data" beside the preferences file, its index
// "PresetFileInformation.xml" (root "sonavire_PresetInformation", one "Preset" element with "DataID" and
// "File" per library, in installation order) and the import that copies a preset file into the folder.
// Every change reads the index again from disk and writes it whole under a lock in the folder, so that two
// programs sharing the folder (two hosts on a network folder) never drop each other's entries; the index in
// memory is then what was written. When made (at start), it adopts what lies in the folder without an
// entry: a preset library whose DataID no entry holds gets one at the end, and an entry that names no file
// there takes the library of its DataID; anything else stays as it is, and no start deletes a file.
// Message thread only; startReadingPresetLibraries reads on threads of its own.
class PresetFileManager : public Singleton<PresetFileManager>, public juce::DeletedAtShutdown
{
public:
    ~PresetFileManager() override;

    static juce::File getPresetFolder();
    // The folder that holds the preferences, and so the preset folder. The preferences store connects itself at
    // start-up, so that the preferences exist before their folder is used; until then it is the program's folder
    // of the user's configuration.
    static std::function<juce::File()> preferencesFolder;
    static juce::File getIndexFile();
    // Takes the index lock on the descriptor of the lock file named, waiting while another program holds it (a
    // program on another computer that shares the folder); false when the wait ended without it, and then the
    // index and the folder stay as they are. app/ connects a wait that a signal ends, that tells the user what it
    // waits for and that gives up in the end; unset, the wait lasts until the lock comes.
    static std::function<bool(int fd, const juce::File& lockFile)> waitForIndexLock;

    // Installs a preset file, replacing the installed library of the same DataID (letter case and surrounding
    // white space ignored) or adding a new one at the end of the index, under a name that no file in the
    // folder has yet. False when the file is not a readable preset file, its DataID makes no usable file
    // name, or the copy or the index write fails; then the installed libraries stay as they were.
    bool importPresetFile(const juce::File& file);

    // The index; never null. An index file that is not one (no document, another root, an entry that is no
    // "Preset" with a "DataID") is kept aside as "PresetFileInformation (unreadable).xml", or
    // "PresetFileInformation (unreadable 2).xml" and so on, never over an earlier one; the libraries it
    // named are adopted into the new index.
    juce::XmlElement* getIndexRoot() const { return indexRoot.get(); }

    // The installed file an index entry names, or an invalid File when its "File" text, trimmed, is missing
    // or unusable as a file name.
    juce::File getInstalledFile(const juce::XmlElement& entry) const;

    // Refills the list with every installed preset library in index order. Stops at the first file
    // that cannot be read and returns its read error (14 for a missing file or an unusable name);
    // the libraries read before it stay in the list. Files are read on several threads at once; the
    // list is filled on the calling thread.
    int reloadPresetLibraries(x47390_data::PresetLibrary& libraries) const;
    // The same for the data centre's preset libraries; on success the preset-data observers are told.
    // A read started by startReadingPresetLibraries is stopped: this one wins.
    int reloadPresetLibraries();

    // The same read away from the message thread, so that a start with many libraries shows its window
    // first: it begins from the message loop (once deferReading lets it), reads the files the index names
    // then on worker threads of a lower priority, and the data centre's list takes the libraries on the
    // message thread, where the preset-data observers are then told (after a failed file too: the
    // libraries before it are there) and whenRead gets the read error. A later read, of either kind, wins:
    // this one's libraries are then dropped, and whenRead is never called.
    void startReadingPresetLibraries(std::function<void(int)> whenRead);
    // When set, a read of startReadingPresetLibraries waits for it: called from the message loop with the
    // function that begins the read, it calls that once the program can spare the time (app/ connects the
    // main window's first paint). Unset, the read begins at once.
    static std::function<void(std::function<void()>)> deferReading;
    // From startReadingPresetLibraries until its libraries are in the list or dropped.
    bool isReadingPresetLibraries() const noexcept { return reading != nullptr; }
    // Stops a read of startReadingPresetLibraries and waits for its threads; its libraries are dropped.
    void stopReadingPresetLibraries();

    // When nothing is installed, installs the factory preset library built into the program.
    // Returns true when it was installed.
    bool installFactoryPresetLibrary();

    // A text made safe as a file name in the preset folder: characters other than ASCII letters,
    // digits, ".", "_", "-" and space become "_". Empty when the result would be empty or start with ".".
    static juce::String makeSafeFileName(const juce::String& text);

    static constexpr const char* presetFolderName = "Preset Data";
    static constexpr const char* indexFileName = "PresetFileInformation.xml";
    static constexpr const char* installedExtension = ".isnvrpreset";
    // Installed libraries are read on up to this many threads at once.
    static constexpr int maximumReadingThreads = 4;

private:
    friend class Singleton<PresetFileManager>;
    PresetFileManager();

    // The import; the factory install asks for an index that is empty on disk too.
    bool importLibrary(const juce::File& file, bool onlyIntoAnEmptyIndex);

    std::vector<juce::File> getInstalledFiles() const;
    void beginReading(unsigned number);
    void finishReading(unsigned number);

    std::unique_ptr<juce::XmlElement> indexRoot;
    struct Reading;
    std::unique_ptr<Reading> reading;
};
} // namespace x47390_file
