#include "ui/shell/MainComponent.h"

#include "tuning/TuningPaneComponent.h"
#include "ui/programs/LeftPaneComponent.h"
#include "ui/programs/LibraryFileDrop.h"
#include "ui/programs/ProgramListComponent.h"
#include "ui/programs/ProgramPaneComponent.h"
#include "ui/shell/HeaderComponent.h"
#include "ui/shell/MainWindowKeys.h"
#include "ui/units/UserUnitPaneComponents.h"

namespace
{
constexpr int headerHeight = 85;
const juce::Colour tabColour(0xff222222);
} // namespace

MainComponent::MainComponent()
{
    header = std::make_unique<HeaderComponent>();
    addAndMakeVisible(*header);

    tabs = std::make_unique<ui::CustomTabbedComponent>();
    addAndMakeVisible(*tabs);
    tabs->setTabBarDepth(30);

    auto* programPane = new ProgramPaneComponent();
    tabs->addTab("PROGRAM", tabColour, programPane, true);
    tabs->addTab("USER OSCILLATORS", tabColour, new UserOscPaneComponent(), true);
    tabs->addTab("USER MODULATION FX", tabColour, new UserModFXPaneComponent(), true);
    tabs->addTab("USER DELAY FX", tabColour, new UserDelFXPaneComponent(), true);
    tabs->addTab("USER REVERB FX", tabColour, new UserRevFXPaneComponent(), true);
    tabs->addTab("MICROTUNING", tabColour, new TuningPaneComponent(), true);

    auto& bar = tabs->getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
            button->setLookAndFeel(&tabLookAndFeel);

    setSize(870, 640);

    if (auto* leftPane = programPane->getLeftPane())
        if (auto* programList = leftPane->getProgramListComponent())
            bar.addChangeListener(programList);

    ui::ModalDialogState::getInstance()->addListener(this);
    juce::Desktop::getInstance().addFocusChangeListener(this);
}

MainComponent::~MainComponent()
{
    juce::Desktop::getInstance().removeFocusChangeListener(this);
    if (auto* modalState = ui::ModalDialogState::getInstanceWithoutCreating())
        modalState->removeListener(this);
    auto& bar = tabs->getTabbedButtonBar();
    for (int i = 0; i < bar.getNumTabs(); ++i)
        if (auto* button = bar.getTabButton(i))
            button->setLookAndFeel(nullptr);
    tabs.reset();
    header.reset();
}

void MainComponent::paint(juce::Graphics& g) { g.fillAll(juce::Colour(0x80262626)); }

void MainComponent::resized()
{
    header->setBounds(0, 0, getWidth(), headerHeight);
    // The tabs keep the component's full height: the lowest 85 pixels of each page lie below the window.
    tabs->setBounds(0, headerHeight, getWidth(), getHeight());
}

juce::MenuBarComponent* MainComponent::findMenuBar() const
{
    if (auto* window = findParentComponentOfClass<juce::DocumentWindow>())
        return dynamic_cast<juce::MenuBarComponent*>(window->getMenuBarComponent());
    return nullptr;
}

bool MainComponent::keyPressed(const juce::KeyPress& key)
{
    auto* menuBar = findMenuBar();
    auto* model = menuBar != nullptr ? menuBar->getModel() : nullptr;
    const auto titles = model != nullptr ? model->getMenuBarNames() : juce::StringArray();
    const auto action = ui::resolveMainWindowKey(key, titles);
    const int tabCount = tabs->getNumTabs();
    switch (action.kind)
    {
    case ui::MainWindowKeyAction::openMenu:
        // The menu takes the keys while it is open: arrows, Return and Escape.
        menuBar->showMenu(action.menuIndex);
        return true;
    case ui::MainWindowKeyAction::nextTab:
        showTab((tabs->getCurrentTabIndex() + 1) % tabCount);
        return true;
    case ui::MainWindowKeyAction::previousTab:
        showTab((tabs->getCurrentTabIndex() + tabCount - 1) % tabCount);
        return true;
    case ui::MainWindowKeyAction::none:
        break;
    }
    return false;
}

void MainComponent::showTab(int index)
{
    // The tab bar tells its listeners as after a click: the selected tab, the program sent again, the tuning page.
    tabs->setCurrentTabIndex(index);
    focusCurrentPage();
}

void MainComponent::modalDialogStateChanged()
{
    globalFocusChanged(juce::Component::getCurrentlyFocusedComponent());
}

void MainComponent::globalFocusChanged(juce::Component* focused)
{
    // The window takes the keyboard itself when it becomes active again with nothing else to give it to, and
    // nobody has it when a name editor or a dialog has gone.
    if (ui::ModalDialogState::getInstance()->isModalDialogOpen()
        || juce::Component::getCurrentlyModalComponent() != nullptr || !isShowing())
        return;
    // Only while this window has the keyboard: the focus going to another program must stay there.
    auto* peer = getPeer();
    if ((focused == nullptr || focused == getTopLevelComponent()) && peer != nullptr && peer->isFocused())
        focusCurrentPage();
}

namespace
{
// The page's keyboard target: a list first, else the first control of its own that wants keys (not a button).
juce::Component* findKeyboardTarget(juce::Component& page)
{
    std::vector<juce::Component*> level{&page};
    juce::Component* fallback = nullptr;
    while (!level.empty())
    {
        std::vector<juce::Component*> next;
        for (auto* component : level)
        {
            if (!component->isShowing())
                continue;
            if (dynamic_cast<juce::ListBox*>(component) != nullptr)
                return component;
            if (fallback == nullptr && component->getWantsKeyboardFocus()
                && dynamic_cast<juce::Button*>(component) == nullptr)
                fallback = component;
            for (auto* child : component->getChildren())
                next.push_back(child);
        }
        level = std::move(next);
    }
    return fallback;
}
} // namespace

void MainComponent::focusCurrentPage()
{
    // The window may be handed the keyboard while this component is built or taken apart.
    if (tabs == nullptr)
        return;
    if (auto* page = tabs->getCurrentContentComponent())
        if (auto* target = findKeyboardTarget(*page))
            target->grabKeyboardFocus();
}

bool MainComponent::isInterestedInFileDrag(const juce::StringArray& files)
{
    return ui::isInterestedInLibraryFileDrag(files);
}

void MainComponent::filesDropped(const juce::StringArray& files, int, int) { ui::handleLibraryFileDrop(files); }
