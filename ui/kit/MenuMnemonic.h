#pragma once

#include <juce_core/juce_core.h>

namespace ui
{
// The position of the character in a menu title that opens its menu with Alt: the first letter or digit of the
// Latin alphabet, which every keyboard types. -1 when the title has none.
int findMenuMnemonic(const juce::String& title);
} // namespace ui
