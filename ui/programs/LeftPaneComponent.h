/*
 * Declares the pane that owns the program table together with the view, controller and
 * look-and-feel it is built from, and re-applies the row height when preferences change.
 */
#pragma once

#include "settings/PreferencesDataChangeBroadcaster.h"
#include "ui/kit/ProgramListLookAndFeel.h"
#include "ui/programs/ProgramListComponent.h"
#include "ui/programs/ProgramListController.h"
#include "ui/programs/ProgramListView.h"

#include <memory>

// The upper part of the program page: the program table, whose rows follow the "ProgramListHeight"
// preference.
class LeftPaneComponent : public juce::Component, public application::PreferencesDataChangeBroadcasterObserver
{
public:
    LeftPaneComponent();
    ~LeftPaneComponent() override;

    ProgramListComponent* getProgramListComponent() const noexcept { return list.get(); }

    void paint(juce::Graphics&) override;
    void resized() override;
    void preferencesDataChanged() override;

private:
    void applyRowHeight();

    // These are declared before the list, so they are built before it and destroyed after it; the
    // list holds pointers to the view and controller.
    x47390_ui::ProgramListView view;
    x47390_ui::ProgramListController controller;
    x47390_ui::ProgramListLookAndFeel listLookAndFeel;
    std::unique_ptr<ProgramListComponent> list;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(LeftPaneComponent)
};
