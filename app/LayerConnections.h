#pragma once

namespace x47390_application
{
// Connects what the lower layers announce to the layers above that act on it: the current program, user scale and
// user octave to the instrument, the current program's start to the program table's selection, transfers to their
// dialog, the preset folder to the preferences, and the windows to the shell's commands and file operations. Once
// at start-up, before the objects it connects exist; connecting again changes nothing.
void connectLayers();
} // namespace x47390_application
