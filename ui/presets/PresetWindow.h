#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace x47390_ui
{
// The window of the preset list. It remembers its bounds as last moved or resized and stores them
// in the preferences when it is deleted; its close button hands the deletion to the manager.
class PresetWindow : public juce::DocumentWindow
{
public:
    PresetWindow();
    ~PresetWindow() override;

    // The first drawing also lets what waits for the main window's first drawing go on (the preset libraries
    // this window shows are read then).
    void paintOverChildren(juce::Graphics&) override;
    void resized() override;
    void moved() override;
    void closeButtonPressed() override;

    juce::Rectangle<int> lastBounds;

private:
    bool drawn = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetWindow)
};
} // namespace x47390_ui
