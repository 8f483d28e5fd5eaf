/*
 * Finds the index of the first ASCII letter or digit in a menu title, or -1.
 */
#include "ui/kit/MenuMnemonic.h"

namespace ui
{
int findMenuMnemonic(const juce::String& title)
{
    for (int i = 0; i < title.length(); ++i)
        if (juce::CharacterFunctions::isLetterOrDigit(title[i]) && title[i] < 128)
            return i;
    return -1;
}
} // namespace ui
