#pragma once

#include "data/Singleton.h"
#include "files/PresetFolderRead.h"
#include "files/PresetImport.h"
#include "files/PresetIndex.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace x47390_data
{
class PresetData;
class PresetLibrary;
} // namespace x47390_data

namespace x47390_file
{
// Keeps the installed preset libraries: the folder "Preset Data" beside the preferences file, its index
// "PresetFileInformation.xml" (root "sonavire_PresetInformation", one "Preset" element with "DataID" and
// "File" per library, in installation order) and the import that copies a preset file into the folder.
// Every change reads the index again from disk and writes it whole under a lock in the folder, so that two
// programs sharing the folder (two hosts on a network folder) never drop each other's entries; the index in
// memory is then what was written. A read of the libraries adopts what lies in the folder without an entry:
// a preset library whose DataID no entry holds gets one at the end, and an entry that names no file there
// takes the library of its DataID; anything else stays as it is, and nothing deletes a file. A file lying
// there that is not adopted is read once in a run (again only once it changed). A link to a library kept
// elsewhere is read through like a library lying there; nothing is ever written through a link.
// The data centre's list mirrors the index: each library that can be read, in index order. Message thread
// only; startReadingPresetLibraries reads on threads of its own.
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
    // white space ignored) or adding a new one at the end of the index. The file the library's entry names is
    // replaced only when it is a regular file of the folder (not a link) holding a preset library of that
    // DataID, or is missing; otherwise, as for a new library, the file goes under a name that no file in the
    // folder has and the entry names that, and the other file stays as it is. The index and the lock are
    // never a target. False when the file is not a readable preset file, its DataID makes no usable file
    // name, or the copy or the index write fails; then the installed libraries stay as they were.
    // When the data centre exists, its list then holds the library as read here (no other file is read) and
    // the preset-data observers are told; the other listed libraries keep their records. When not installed,
    // failure (if given) says why.
    bool importPresetFile(const juce::File& file, PresetImport::Failure* failure = nullptr);

    // The index; never null. An index file that is not one (no document, another root, an entry that is no
    // "Preset" with a "DataID") is kept aside as "PresetFileInformation (unreadable).xml", or
    // "PresetFileInformation (unreadable 2).xml" and so on, never over an earlier one; the libraries it
    // named are adopted into the new index by the next read.
    juce::XmlElement* getIndexRoot() const { return indexRoot.get(); }

    // The installed file an index entry names, or an invalid File when its "File" text, trimmed, is missing
    // or is no single file name.
    juce::File getInstalledFile(const juce::XmlElement& entry) const;

    // Adopts what lies in the folder unnamed, then refills the list with every installed preset library that
    // can be read, in index order: an entry whose file is missing or cannot be read is passed over (it stays
    // in the index). Returns the read error of the first entry passed over (14 for a missing file), or 0.
    // Files are read on several threads at once; the list is filled on the calling thread.
    int reloadPresetLibraries(x47390_data::PresetLibrary& libraries);
    // The same for the data centre's preset libraries, read anew; the preset-data observers are told.
    // A read started by startReadingPresetLibraries is stopped: this one wins.
    int reloadPresetLibraries();

    // The same read away from the message thread, so that a start with many libraries shows its window
    // first: it begins from the message loop (once deferReading lets it) and reads the files the index names
    // then, which the list does not hold yet, on worker threads of a lower priority. The data centre's list
    // takes them in index order on the message thread, a few at a time, with its reading progress set and
    // the preset-data observers told after each step; the libraries lying there unnamed are read last and
    // adopted at the end, where the progress goes back to none and whenRead gets the read error (as
    // reloadPresetLibraries returns it). A later read, of either kind, wins: this one's libraries not yet
    // listed are then dropped, and whenRead is never called.
    void startReadingPresetLibraries(std::function<void(int)> whenRead);
    // When set, a read of startReadingPresetLibraries waits for it: called from the message loop with the
    // function that begins the read, it calls that once the program can spare the time (app/ connects the
    // main window's first paint). Unset, the read begins at once.
    static std::function<void(std::function<void()>)> deferReading;
    // From startReadingPresetLibraries until its libraries are in the list or dropped.
    bool isReadingPresetLibraries() const noexcept { return reading != nullptr; }
    // Stops a read of startReadingPresetLibraries and waits for its threads; what it listed stays listed.
    void stopReadingPresetLibraries();

    // When nothing is installed, installs the factory preset library built into the program. Returns true
    // when it was installed. When libraries lie in the folder unnamed, the next read adopts them first, and
    // a read of startReadingPresetLibraries installs the factory library at its end if none was adopted.
    bool installFactoryPresetLibrary();

    static constexpr const char* presetFolderName = "Preset Data";
    static constexpr const char* indexFileName = presetIndex::fileName;
    static constexpr const char* installedExtension = presetIndex::installedExtension;
    // A step of startReadingPresetLibraries on the message thread lists at most this many libraries.
    static constexpr int maximumListedInOneStep = 16;

private:
    friend class Singleton<PresetFileManager>;
    PresetFileManager();

    // The import; the factory install asks for an index that is empty on disk too.
    bool importLibrary(const juce::File& file, bool onlyIntoAnEmptyIndex, PresetImport::Failure* failure = nullptr);

    PresetFolderRead prepareRead(bool keepListed) const;
    // Adopts what the read found lying there unnamed; gives the adopted libraries by file name.
    PresetRecordsByName adoptUnnamedLibraries(PresetFolderRead& read);
    int reloadInto(x47390_data::PresetLibrary& libraries, bool isDataCentreList);
    void beginReading(unsigned number);
    void takeReadLibraries(unsigned number);
    void finishReading();

    std::unique_ptr<juce::XmlElement> indexRoot;

    // What the data centre's list holds: the file of each record, in list order. Taken as stale when the list
    // no longer holds these records.
    std::vector<ListedPresetLibrary> listed;
    // Files lying in the folder unnamed that a read found to be no library to adopt, with what they were then.
    std::map<std::string, PresetFileStamp> passedOver;
    // The start found libraries lying there unnamed and left the factory install to the read.
    bool factoryInstallAwaitsTheRead = false;

    struct Reading;
    std::unique_ptr<Reading> reading;
};
} // namespace x47390_file
