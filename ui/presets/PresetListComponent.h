#pragma once

#include "data/PresetDataChangeBroadcaster.h"
#include "settings/PreferencesDataChangeBroadcaster.h"
#include "ui/kit/DefaultLookAndFeel.h"
#include "ui/kit/DragBadge.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <memory>

namespace x47390_data
{
class PresetData;
}

// The loaded preset libraries as a tree: one row per library, opening into one row per program.
// Clicking a program makes it the current program; dragging programs carries their preset keys to
// the program table of the main window. Nothing is edited here.
//
// A library's program rows are made when it is first opened, so a thousand libraries cost a thousand
// rows. When the libraries change, the rows of those still listed stay as they are (open, selected) and
// only the new ones are added; while the libraries are read in the background a sign above the tree
// tells how far the read has come.
//
// It takes the keyboard whenever its window does. Ctrl+C copies the program the keys act on onto the
// program clipboard, for Paste in the program table.
class PresetListComponent : public juce::Component,
                            public data::PresetDataChangeBroadcasterObserver,
                            public ui::DragBadgeContainer,
                            public ui::DragBadgeSource,
                            public application::PreferencesDataChangeBroadcasterObserver,
                            private juce::FocusChangeListener
{
public:
    // The hidden root of the tree.
    class RootItem : public juce::TreeViewItem
    {
    public:
        bool mightContainSubItems() override { return true; }
    };

    // The tree view of the list. Its keys act on the first selected row, which wears the focus ring while
    // the tree has the keyboard (all the rows wear it while none is selected or that row lies out of
    // sight). The arrows move the selection and open and close libraries, as the toolkit's tree does;
    // from no selection they start at the first row. Return and Space open or close a library, and make
    // a program the current program. Given the keyboard other than by a click, with no row selected, the
    // tree selects its first row as the first arrow would, so that Return and Space act at once.
    class Tree : public juce::TreeView
    {
    public:
        Tree();

        // Selects the first row and scrolls it into sight when no row is selected; false when a row is
        // selected already or there is none.
        bool selectFirstRowIfNoneIs();

        bool keyPressed(const juce::KeyPress&) override;
        void paintOverChildren(juce::Graphics&) override;
        void focusGained(FocusChangeType) override;
        void focusLost(FocusChangeType) override;

        // Where the ring goes, in the tree's own coordinates.
        juce::Rectangle<int> getFocusRingArea() const;
    };

    PresetListComponent();
    ~PresetListComponent() override;

    void paint(juce::Graphics&) override;
    void resized() override;
    bool keyPressed(const juce::KeyPress&) override;
    juce::String getDragBadgeText(const juce::var& description) override;

    void presetDataChanged() override;
    void preferencesDataChanged() override;

    // Makes a new tree of the preset libraries, every library closed. The tree view must not hold
    // the old root while this runs.
    void rebuildTree();

    // The first selected program row's program onto the program clipboard; false when no program row
    // is selected.
    bool copySelectedProgram();

    Tree& getTreeView() noexcept { return *treeView; }
    RootItem* getRootItem() const noexcept { return rootItem.get(); }

    // The sign of a read in the background, shown above the tree while the read runs.
    juce::Component& getReadingSign() noexcept;
    // Its text: how many of the installed libraries have been dealt with.
    juce::String getReadingText() const;

private:
    class ReadingSign;

    // Keeps the rows of the libraries still listed, from the first on, and adds rows for the rest.
    void followPresetLibraries();
    void globalFocusChanged(juce::Component* focused) override;

    x47390_ui::DefaultLookAndFeel lookAndFeel;
    std::unique_ptr<RootItem> rootItem;
    std::unique_ptr<Tree> treeView;
    std::unique_ptr<ReadingSign> readingSign;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR(PresetListComponent)
};

// A preset library's row. Its program rows are made when it is first opened and kept from then on.
class PresetRootItem : public juce::TreeViewItem
{
public:
    PresetRootItem(int index, const x47390_data::PresetData& preset);

    bool mightContainSubItems() override { return true; }
    int getItemHeight() const override;
    juce::String getUniqueName() const override;
    void paintItem(juce::Graphics&, int width, int height) override;
    void itemOpennessChanged(bool isNowOpen) override;
    void itemSelectionChanged(bool isNowSelected) override;

    // True for the record the row was made for, as long as it lists as many programs.
    bool isRowOf(const x47390_data::PresetData& preset) const noexcept;
    // The number of program rows the library has, made or not.
    int getNumProgramRows() const noexcept { return programRows; }
    // The identity of the record the row was made for.
    std::uint64_t getRecordIdentity() const noexcept { return recordIdentity; }

    // The library's place in the list of preset libraries; it moves when libraries before it go.
    int getLibraryIndex() const noexcept { return libraryIndex; }
    void setLibraryIndex(int index) noexcept { libraryIndex = index; }

private:
    int libraryIndex;
    // Not the record's address: the record may be gone before the list hears of it, and another one made at
    // that address.
    const std::uint64_t recordIdentity;
    const int programRows;
};

// One program of a preset library.
class PresetDataItem : public juce::TreeViewItem
{
public:
    explicit PresetDataItem(int program) : programIndex(program) {}

    bool mightContainSubItems() override { return false; }
    int getItemHeight() const override;
    juce::String getUniqueName() const override;
    void paintItem(juce::Graphics&, int width, int height) override;
    void itemSelectionChanged(bool isNowSelected) override;
    // Describes every selected program row of the tree, not only this one.
    juce::var getDragSourceDescription() override;

    // Makes this program the current program and clears the program table's selection, unless it is
    // current already.
    void makeCurrentProgram();

    // "[001] name" for the first program.
    juce::String getRowText() const;

    // The library's, whose row holds this one.
    int getLibraryIndex() const noexcept;
    const int programIndex;
};
