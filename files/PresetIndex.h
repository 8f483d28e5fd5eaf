#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace x47390_file
{
// The preset folder's index "PresetFileInformation.xml": root "sonavire_PresetInformation", one "Preset" element
// with "DataID" and "File" per library, in installation order. It is read and written whole, under the lock
// below, so that two programs sharing the folder (two hosts on a network folder) never drop each other's entries.
namespace presetIndex
{
constexpr const char* fileName = "PresetFileInformation.xml";
constexpr const char* rootName = "sonavire_PresetInformation";
constexpr const char* installedExtension = ".isnvrpreset";
// Held while the index is read, changed and written again.
constexpr const char* lockFileName = ".PresetFileInformation.xml.lock";

std::unique_ptr<juce::XmlElement> makeEmpty();

// The first entry whose DataID is this one, letter case and white space around it ignored.
juce::XmlElement* findEntry(const juce::XmlElement& root, const juce::String& dataID);
// The name of the file an entry names in the folder, taken as written (brackets, letters beyond ASCII); empty
// when its "File" text, trimmed, is missing or is no single file name.
juce::String installedName(const juce::XmlElement& entry);
// That file in the folder; an invalid File when the entry names none.
juce::File installedFile(const juce::File& folder, const juce::XmlElement& entry);
void appendEntry(juce::XmlElement& root, const juce::String& dataID, const juce::String& name);
// The entry names this file from now on.
void nameFile(juce::XmlElement& entry, const juce::String& name);

// A text made safe as a file name in the preset folder: characters other than ASCII letters, digits, ".", "_",
// "-" and space become "_". Empty when the result would be empty or start with ".".
juce::String makeSafeFileName(const juce::String& text);

// The index as the folder holds it now.
struct Loaded
{
    std::unique_ptr<juce::XmlElement> root;
    // An index that can neither be read nor kept aside stays as it is: nothing is written over it.
    bool writable = true;
    // Not yet written as it is.
    bool changed = false;
};

// Reads the folder's index; never a null root. An index file that is not one (no document, another root, an
// entry that is no "Preset" with a "DataID") is kept aside as "PresetFileInformation (unreadable).xml", or
// "PresetFileInformation (unreadable 2).xml" and so on, never over an earlier one, and a new one is begun.
Loaded load(const juce::File& folder);

// Writes the index whole: the rename puts the new index in place of the old one at once, and a program killed
// before it leaves the old one. Nothing of that name is followed. False when it was not written.
bool write(const juce::File& folder, const juce::XmlElement& root);
} // namespace presetIndex

// The index lock: taken on the lock file in the folder, held while the object lives.
class PresetIndexLock
{
public:
    // Takes the lock on the descriptor of the lock file named, waiting while another program holds it; false when
    // the wait ended without it. Unset, the wait lasts until the lock comes.
    using Wait = std::function<bool(int fd, const juce::File& lockFile)>;

    PresetIndexLock(const juce::File& folder, const Wait& wait);
    ~PresetIndexLock();

    // False when another program held the lock until the wait for it ended: nothing may change then. Without a
    // lock file (a folder that takes no file, a file system without locks) the work goes on alone.
    bool allowsChanges() const noexcept { return taken; }

    PresetIndexLock(const PresetIndexLock&) = delete;
    PresetIndexLock& operator=(const PresetIndexLock&) = delete;

private:
    const int fd;
    bool taken = true;
};
} // namespace x47390_file
