#pragma once

#include "files/PresetIndex.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace x47390_data
{
class PresetData;
} // namespace x47390_data

namespace x47390_file
{
// The copy of a preset file into the preset folder, with its entry in the index, done under the index lock on the
// index as the folder holds it (another program may have changed it). The library goes in place of the installed
// library of the same DataID (letter case and surrounding white space ignored) or under a new name at the end of
// the index. The file the library's entry names is replaced only when it is a regular file of the folder (not a
// link) holding a preset library of that DataID, or is missing; otherwise, as for a new library, the file goes
// under a name that no file in the folder has and the entry names that, and the other file stays as it is. The
// index and the lock are never a target. Nothing is written through a link, whenever it appears: a new file is
// made in the folder and renamed onto the name, and a new name is taken only while nothing has it.
struct PresetImport
{
    // Why a library was not installed, where the user can be told.
    enum class Failure
    {
        none,
        notAPresetFile,
        indexLocked,       // another program held the index lock until the wait for it ended
        folderNotWritable, // the folder takes no new file
        dataIDTooLong,     // its file name would be longer than the folder takes
        other
    };

    struct Outcome
    {
        bool installed = false;
        Failure failure = Failure::none;
        // The index as the folder holds it now; null when the lock did not come or the file is no preset file.
        std::unique_ptr<juce::XmlElement> index;
        // The library installed, read from the very bytes copied.
        std::unique_ptr<x47390_data::PresetData> library;
        // The name of its file in the folder.
        juce::String installedAs;
        // The file held these very bytes already: nothing was written.
        bool unchanged = false;
    };

    // Not installed when the file is not a readable preset file, its DataID makes no usable file name, the copy
    // or the index write fails, or onlyIntoAnEmptyIndex is set and the index names a library; then the folder's
    // libraries and index stay as they were.
    static Outcome run(const juce::File& folder, const juce::File& file, bool onlyIntoAnEmptyIndex,
                       const PresetIndexLock::Wait& wait);

    // Called with each file of the folder an import is about to write, once it has chosen it: for tests that
    // change the folder in that instant, as another program may.
    static std::function<void(const juce::File& target)> beforeWriting;
};
} // namespace x47390_file
