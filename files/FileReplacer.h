#pragma once

#include <juce_core/juce_core.h>

namespace file
{
// Saves a file without ever destroying the previous one before the new one is complete. The bytes go to a
// nameless file in the target's folder; once written and flushed, it is named
// ".<target name>.sonavire-librarian-<16 hex digits>.tmp", renamed over the target, and the folder is
// flushed (the save is done at the rename: a folder that cannot be flushed fails nothing). A crash before
// the naming leaves nothing; where the file system makes no nameless files, the file has that name from the
// start. Its writer holds an flock on it from before it has a name until it is renamed, so a file of that
// naming whose lock is free was left by a save that ended, whatever process, container or machine made it.
// Nothing else in a folder is ever removed.
class FileReplacer
{
public:
    // Returns a write-error index: 0; 1 when an existing file cannot be replaced (also when its folder
    // takes no new file); 2 when no new file can be made in the target's folder (or the target is no
    // regular file: a folder, a FIFO, a socket or a device; or its name is too long for the folder; or it is
    // a chain of links too long to follow); 3 when the bytes cannot be written.
    // On failure the target is unchanged and no temporary file remains. Saving through symbolic links
    // replaces the file at the end of the chain and keeps the links. Temporary files that ended saves of
    // this same target left behind are removed.
    static int replaceWithData(const juce::File& target, const void* data, size_t size);

    // What lies under the target's name when writeInOwnFolder renames the new file onto it.
    enum class Existing
    {
        replace, // a regular file or a link, which goes itself (never what it leads to)
        keep     // anything: the name stays its own, and the write is nameTaken
    };
    static constexpr int nameTaken = 4;

    // As replaceWithData, for a folder of the program's own, where a name is never followed: a link there,
    // also one that appears while the bytes are written, is never written through. The bytes go to a new
    // temporary file in the target's folder that no link can name, which is then renamed onto the target's
    // name. Returns the write-error index, or nameTaken when existing is keep and something has the name.
    // Where the file system cannot refuse to replace in a rename, the file is linked to the name and loses its
    // temporary one.
    static int writeInOwnFolder(const juce::File& target, const void* data, size_t size, Existing existing);

    // Removes the temporary files that ended saves of any target left in the folder: for the program's
    // own folders.
    static void removeStaleTemporaries(const juce::File& folder);
};
} // namespace file
