/*
 * Builds one pane per user-unit kind around a list component, and the pane owns the view and
 * controller the list points at. Every view and controller reads and writes the single user data
 * held by the data centre. The pane sets the list's row height from the program-list height
 * preference and follows changes to it. It also accepts unit files dropped from outside, handing
 * each one to the shell's loader with a slot counted from the row under the drop and the pane's
 * kind code.
 */
#include "ui/units/UserUnitPaneComponents.h"

#include "data/DataCenter.h"
#include "settings/PreferencesData.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/ShellServices.h"

namespace
{
constexpr int headerHeight = 28;

// All kinds share this one user data instance.
x47390_data::UserData* slots() { return &x47390_data::DataCenter::getInstance()->getUserData(); }

bool isModalDialogOpen() { return ui::ModalDialogState::getInstance()->isModalDialogOpen(); }
} // namespace

// Files fill consecutive slots from the row under the drop. With 16 rows and a drop on row 14,
// positions 0 and 1 give slots 14 and 15, and position 2 gives -1, as does a drop onto no row
// (-1).
int getUserUnitDropSlot(int rowUnderDrop, int positionInDrop, int numRows) noexcept
{
    if (rowUnderDrop < 0 || positionInDrop < 0 || positionInDrop >= numRows - rowUnderDrop)
        return -1;
    return rowUnderDrop + positionInDrop;
}

bool isUserUnitFile(const juce::String& path)
{
    // Matched by suffix, ignoring case.
    for (const char* extension : {".snvrunit", ".drvnzqunit", ".fncsrlunit"})
        if (path.endsWithIgnoreCase(extension))
            return true;
    return false;
}

UserUnitPaneComponent::UserUnitPaneComponent(std::unique_ptr<ui::UserListViewInterface> listView,
                                             std::unique_ptr<ui::UserListControllerInterface> listController,
                                             const juce::String& listName, int kindCode)
    : view(std::move(listView)), controller(std::move(listController)), unitKindCode(kindCode)
{
    // The view and controller are already set by the initialiser list, so the list can be given
    // their raw pointers.
    list = std::make_unique<UserListComponent>(view.get(), controller.get());
    addAndMakeVisible(*list);
    list->setName(listName);

    auto& listBox = list->getListBox();
    // The row height is set first, then the header gets a fixed 28 pixels.
    applyRowHeight();
    listBox.getHeader().setSize(listBox.getHeader().getWidth(), headerHeight);
    listBox.setHeaderHeight(headerHeight);
    // This matches the type the list's own drags carry, so rows dragged within the list are
    // accepted as drops.
    list->dragTypeName = ui::userListDragItemTypeName;
    listBox.setColour(juce::ListBox::backgroundColourId, juce::Colours::black);
    list->setLookAndFeel(&lookAndFeel);
    list->copyTargetColour = juce::Colour(0xdd333333);
    list->insertIndicatorColour = juce::Colour(0xff333333);

    setSize(790, 530);
    application::PreferencesDataChangeBroadcaster::getInstance()->addListener(this);
}

UserUnitPaneComponent::~UserUnitPaneComponent()
{
    if (auto* broadcaster = application::PreferencesDataChangeBroadcaster::getInstanceWithoutCreating())
        broadcaster->removeListener(this);
    // The list stops using the pane's look-and-feel and is destroyed here in the body, before the
    // view and controller it points at.
    list->setLookAndFeel(nullptr);
    list.reset();
}

void UserUnitPaneComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0xff111111)); }

void UserUnitPaneComponent::resized() { list->setBounds(getLocalBounds()); }

bool UserUnitPaneComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    // While a modal dialog is open no file drag is accepted; otherwise one unit file among the
    // files is enough.
    if (isModalDialogOpen())
        return false;
    for (const auto& path : files)
        if (isUserUnitFile(path))
            return true;
    return false;
}

void UserUnitPaneComponent::filesDropped(const juce::StringArray& files, int x, int y)
{
    if (isModalDialogOpen())
        return;
    auto& listBox = list->getListBox();
    const int rows = view->getNumRows();
    // This is -1 when the point is over no row, and then every file is skipped.
    const int rowUnderDrop = listBox.getRowContainingPosition(x, y);
    // The position counts every file, skipped ones included: with a non-unit file first and a unit
    // file second dropped on row 3, the unit goes to slot 4.
    for (int position = 0; position < files.size(); ++position)
    {
        if (!isUserUnitFile(files[position]))
            continue;
        const int slot = getUserUnitDropSlot(rowUnderDrop, position, rows);
        // The loader is optional; without one the drop does nothing.
        if (slot >= 0)
            if (auto& load = ui::ShellServices::get().loadUserUnitFile)
                load(juce::File(files[position]), slot, unitKindCode);
    }
}

void UserUnitPaneComponent::preferencesDataChanged() { applyRowHeight(); }

void UserUnitPaneComponent::applyRowHeight()
{
    auto& listBox = list->getListBox();
    // The row height follows the program lists' preference key, and is 0 when the key is missing.
    listBox.setRowHeight(x47390_preferences::PreferencesData::getInstance()->getIntValue("ProgramListHeight", 0));
    listBox.lookAndFeelChanged();
}

// Each pane passes its own view, controller, list name and kind code; the code is handed on to the
// file loader.
UserOscPaneComponent::UserOscPaneComponent()
    : UserUnitPaneComponent(std::make_unique<x47390_ui::UserOscListView>(slots()),
                            std::make_unique<x47390_ui::UserOscListController>(slots()), "User Osc. List", 4)
{
}

UserModFXPaneComponent::UserModFXPaneComponent()
    : UserUnitPaneComponent(std::make_unique<x47390_ui::UserModFXListView>(slots()),
                            std::make_unique<x47390_ui::UserModFXListController>(slots()), "User ModFX List", 1)
{
}

UserDelFXPaneComponent::UserDelFXPaneComponent()
    : UserUnitPaneComponent(std::make_unique<x47390_ui::UserDelFXListView>(slots()),
                            std::make_unique<x47390_ui::UserDelFXListController>(slots()), "User DelFX List", 2)
{
}

UserRevFXPaneComponent::UserRevFXPaneComponent()
    : UserUnitPaneComponent(std::make_unique<x47390_ui::UserRevFXListView>(slots()),
                            std::make_unique<x47390_ui::UserRevFXListController>(slots()), "User RevFX List", 3)
{
}
