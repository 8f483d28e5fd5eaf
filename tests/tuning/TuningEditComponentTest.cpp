/*
 * Drives the tuning page inside its pane as a user would and checks what each action leaves
 * behind: in the library entries, the shared edit buffers, the undo history, the edited mark and
 * the drawn pixels. The actions are typing into slider value boxes, pressing arrow keys, clicking
 * slot buttons and tiles, dragging sliders and sending notes from a virtual MIDI keyboard. Each
 * test gets a fresh fixture: singletons are reset, a virtual fabric becomes the default MIDI
 * backend before the device manager is rebuilt, and a 940 x 450 pane is put on the desktop.
 * Actions are followed by draining the message loop, since the page's refreshes and write-backs
 * are delivered through it. A note entry is three bytes: a semitone byte, then a 14-bit fraction
 * of a semitone held in two 7-bit bytes and read here as b1 * 128 + b2.
 */
#include "data/FactoryScaleTemplates.h"
#include "midi/MidiNoteReceiveTask.h"
#include "tests/data/EditTestSupport.h"
#include "tests/support/RealProgram.h"
#include "tuning/TuningEditComponent.h"
#include "tuning/TuningPaneComponent.h"
#include "tuning/TuningTemplateComponent.h"
#include "ui/kit/ImageTextButton.h"
#include "ui/kit/SelectedTabStatus.h"

#include <gtest/gtest.h>

#include <random>

#include <malloc.h>
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/allocator_interface.h>
// AddressSanitizer replaces malloc with its own allocator, so under it heapBytes reads the
// sanitizer's count instead of mallinfo2.
#define SONAVIRE_TEST_ASAN_HEAP 1
#endif
#endif

namespace
{
using x47390_data::DataCenter;
using platform::midi::VirtualMidiFabric;

// The page inside its pane, shown in a window of its own, over a library fresh for each test. The
// MIDI system holds one keyboard whose notes reach the port object.
struct TuningPageTest : ::testing::Test
{
    void SetUp() override
    {
        edittest::resetSingletons();
        // Deleted separately, so that the getInstance call below builds a new manager over the
        // virtual backend installed on the next line.
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        // Must be the default before the device manager is created below, or the manager would
        // open a real backend.
        platform::midi::MidiBackend::setDefault(fabric);
        // The keyboard whose sendFromSource calls feed the input opened below.
        keyboard = fabric->addDevice("Keys", {"Out"}, {"In"});
        ASSERT_TRUE(midi::MidiDeviceManager::getInstance()->getMidi().openInput(0));
        // The guide note-state arrays are globals shared with the page; they are cleared so that
        // lit keys from an earlier test do not carry over.
        kbdGuidNoteStates.fill(0);
        octGuidNoteStates.fill(0);

        pane = std::make_unique<TuningPaneComponent>();
        // Every pixel and bounds check in these tests assumes this size; the page sits 75 pixels
        // in from the pane's left edge.
        pane->setBounds(0, 0, 940, 450);
        // The pane is placed on the desktop like a shown window, so focus handling and snapshots
        // behave as they do for the user.
        pane->addToDesktop(0);
        pane->setVisible(true);
        page = pane->getTuningEditor();
        // Lets the initial layout and refresh finish before a test inspects the page.
        testsupport::drainMessageLoop();
    }

    void TearDown() override
    {
        // The pane is destroyed before the singletons are reset, the reverse of SetUp's order.
        pane.reset();
        edittest::resetSingletons();
        kbdGuidNoteStates.fill(0);
        octGuidNoteStates.fill(0);
    }

    static x47390_data::LibraryData& library() { return DataCenter::getInstance()->getLibraryData(); }
    static application::ApplicationUndoManager* undo() { return application::ApplicationUndoManager::getInstance(); }

    // Types into a slider's value box as the user does: the text is handed over when editing ends.
    static void type(TuningEditor::Slider& slider, const juce::String& text)
    {
        // sendNotificationSync runs the box's text handling at once, as the end of editing would;
        // the drain then delivers whatever the page posts in turn.
        slider.getValueBox()->setText(text, juce::sendNotificationSync);
        testsupport::drainMessageLoop();
    }

    void press(int keyCode, juce::ModifierKeys mods = {})
    {
        // Calls the page's handler directly instead of routing through focus, so the return value
        // shows whether the page used the key.
        page->keyPressed(juce::KeyPress(keyCode, mods, 0), page);
        testsupport::drainMessageLoop();
    }

    void select(int slot)
    {
        // Slots 0..5 are user octaves 0..5 of the library and slots 6..11 are user scales 0..5, as
        // the slot arithmetic in the drag test shows.
        page->getSlotButton(slot).triggerClick();
        testsupport::drainMessageLoop();
    }

    juce::String noteText(int i) { return page->getNoteSlider(i).getValueBox()->getText(); }
    juce::String centText(int i) { return page->getCentSlider(i).getValueBox()->getText(); }

    std::shared_ptr<VirtualMidiFabric> fabric = VirtualMidiFabric::create();
    std::shared_ptr<VirtualMidiFabric::Device> keyboard;
    std::unique_ptr<TuningPaneComponent> pane;
    TuningEditComponent* page = nullptr;
};

juce::Colour pixel(const juce::Image& image, int x, int y)
{
    return image.getPixelAt(x, y);
}

bool isReddish(juce::Colour c)
{
    // A tolerant test for a lit guide's red, used instead of comparing an exact colour.
    return c.getRed() > 180 && c.getGreen() < 90 && c.getBlue() < 90;
}

// Bytes the process holds on its heap now.
long long heapBytes()
{
#ifdef SONAVIRE_TEST_ASAN_HEAP
    return (long long) __sanitizer_get_current_allocated_bytes();
#else
    return (long long) mallinfo2().uordblks;
#endif
}
} // namespace

TEST_F(TuningPageTest, ChildrenSitAtTheirPlaces)
{
    // Child bounds below are in page coordinates; pixel reads from pane snapshots add 75.
    EXPECT_EQ(page->getBounds(), juce::Rectangle<int>(75, 0, 790, 450));
    EXPECT_EQ(page->getReceiveButton().getBounds(), juce::Rectangle<int>(579, 163, 80, 24));
    EXPECT_EQ(page->getWriteButton().getBounds(), juce::Rectangle<int>(579, 198, 80, 24));
    EXPECT_EQ(page->getInitializeButton().getBounds(), juce::Rectangle<int>(579, 286, 80, 24));
    EXPECT_EQ(page->getTemplateButton().getBounds(), juce::Rectangle<int>(579, 325, 80, 24));
    EXPECT_EQ(page->getTemplateButton().getButtonText(), "TEMPLATE");
    EXPECT_EQ(page->getTemplateButton().getCommandID(), 17);
    EXPECT_EQ(page->getReceiveButton().getCommandID(), 29);
    EXPECT_EQ(page->getWriteButton().getCommandID(), 30);
    EXPECT_EQ(page->getInitializeButton().getCommandID(), 0);
    // Tab reaches the buttons; a click leaves the keyboard with the page, whose arrows page on.
    EXPECT_TRUE(page->getSlotButton(0).getWantsKeyboardFocus());
    EXPECT_FALSE(page->getSlotButton(0).getMouseClickGrabsKeyboardFocus());
    // Slot 6 (user scale 1) opens the top row at x 113 and slot 11 closes it at 579; slot 3 sits
    // in the second row and is labelled one-based.
    EXPECT_EQ(page->getSlotButton(6).getBounds(), juce::Rectangle<int>(113, 40, 80, 24));
    EXPECT_EQ(page->getSlotButton(11).getBounds(), juce::Rectangle<int>(579, 40, 80, 24));
    EXPECT_EQ(page->getSlotButton(3).getBounds(), juce::Rectangle<int>(393, 104, 80, 24));
    EXPECT_EQ(page->getSlotButton(3).getButtonText(), "4");
    EXPECT_EQ(page->getNoteSlider(1).getBounds(), juce::Rectangle<int>(152, 240, 38, 18));
    EXPECT_EQ(page->getCentSlider(11).getBounds(), juce::Rectangle<int>(514, 288, 32, 18));
    // Eleven tiles of 42 pixels each from x 113, one per page of twelve notes.
    for (int p = 0; p < 11; ++p)
    {
        EXPECT_EQ(page->getTile(p).getBounds(), juce::Rectangle<int>(113 + 42 * p, 364, 42, 16));
        EXPECT_EQ(page->getPageLabel(p).getBounds(), juce::Rectangle<int>(113 + 42 * p, 385, 27, 15));
    }
    // Page 0 starts at note 0 (C-1) and page 10 at note 120 (C 9).
    EXPECT_EQ(page->getPageLabel(0).getText(), "C-1");
    EXPECT_EQ(page->getPageLabel(10).getText(), "C 9");
    EXPECT_EQ(page->getTile(4).getName(), "Kbd :4");
    // All twelve octave guides share one rectangle over the large keyboard.
    EXPECT_EQ(page->getOctaveGuide(3).getBounds(), juce::Rectangle<int>(113, 163, 450, 186));
    // Key 127 lies on page 10 because 127 / 12 = 10 whole pages, so its guide sits at x = 113 + 42
    // x 10.
    EXPECT_EQ(page->getKeyGuide(127).getBounds(), juce::Rectangle<int>(113 + 420, 364, 42, 16));
    EXPECT_EQ(page->getKeyGuide(127).getName(), "OctGuid :127");
    // The sliders lie above the octave guides, the key guides above the tiles.
    EXPECT_GT(page->getIndexOfChildComponent(&page->getNoteSlider(0)),
              page->getIndexOfChildComponent(&page->getOctaveGuide(11)));
    EXPECT_GT(page->getIndexOfChildComponent(&page->getKeyGuide(0)), page->getIndexOfChildComponent(&page->getTile(10)));
}

TEST_F(TuningPageTest, StartsOnUserScaleOneAtMiddleCWithoutWritingBack)
{
    // Slot 6 is user scale 1, and page 5 covers notes 60..71, so position 0 shows C4.
    EXPECT_EQ(currentTuningSlot, 6);
    EXPECT_EQ(currentTuningPage, 5);
    EXPECT_FALSE(page->isTuningSlotSelected());
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(centText(i), "0");
    EXPECT_EQ(noteText(0), "C 4");
    EXPECT_EQ(noteText(11), "B 4");
    // The label of the current page is white; the other labels are half-transparent white.
    EXPECT_EQ(page->getPageLabel(5).findColour(juce::Label::textColourId), juce::Colours::white);
    EXPECT_EQ(page->getPageLabel(4).findColour(juce::Label::textColourId), juce::Colour(0x80ffffff));
    // Showing the page at start-up added no undo step.
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(TuningPageTest, TypingANoteIsOneUndoStepOnTheLibrary)
{
    // Position 0 on page 5 is note 60; with three bytes per note, its semitone byte is at 60 * 3.
    const auto before = library().getTuneScaleData(0).notes;
    type(page->getNoteSlider(0), "C#4");
    EXPECT_EQ(noteText(0), "C#4");
    auto after = before;
    // Only the semitone byte changes, to 61; the two fraction bytes stay as they were.
    after[60 * 3] = 61;
    EXPECT_EQ(library().getTuneScaleData(0).notes, after);
    EXPECT_TRUE(application::DataEditStatus::getInstance()->isEdited());
    EXPECT_EQ(undo()->getUndoDescription(), "PasteTuneScale");

    ASSERT_TRUE(undo()->undo());
    testsupport::drainMessageLoop();
    EXPECT_EQ(library().getTuneScaleData(0).notes, before);
    EXPECT_EQ(noteText(0), "C 4");
    ASSERT_TRUE(undo()->redo());
    testsupport::drainMessageLoop();
    EXPECT_EQ(noteText(0), "C#4");
}

TEST_F(TuningPageTest, TypedCentsStoreTheFractionAndNegativeCentsBorrowASemitone)
{
    type(page->getCentSlider(4), "-1");
    const auto* e = &library().getTuneScaleData(0).notes[64 * 3];
    // Position 4 on page 5 is note 64. A value of -1 cent borrows a semitone: 63 plus a fraction
    // of 16220 / 16384 (0.99) is the pitch of 64 less one cent.
    EXPECT_EQ(e[0], 63);
    EXPECT_EQ(e[1] * 128 + e[2], 16220);
    EXPECT_EQ(noteText(4), "E 4");
    EXPECT_EQ(centText(4), "-1");

    // An octave has no pages, so position 4 is entry 4 of library octave 2.
    select(2); // user octave 3: the same on an octave, in the octave's own semitones
    type(page->getCentSlider(4), "49");
    const auto* o = &library().getTuneOctData(2).notes[4 * 3];
    EXPECT_EQ(o[0], 4);
    // Here nothing is borrowed: 49 cents is round(0.49 x 16384) = 8028.
    EXPECT_EQ(o[1] * 128 + o[2], 8028);
    type(page->getNoteSlider(4), "-C");
    // -C is -12 semitones, stored as a 7-bit two's complement value: 128 - 12 = 116 = 0x74.
    EXPECT_EQ(library().getTuneOctData(2).notes[4 * 3], 0x74);
    EXPECT_EQ(noteText(4), "-C ");
    EXPECT_EQ(undo()->getUndoDescription(), "PasteTuneOct");
}

// A typed text that is not a whole number of cents in -50..49 is refused: the box shows the cents it
// had, the tuning is not touched, and neither the edited mark nor the undo history changes.
TEST_F(TuningPageTest, RefusedCentsLeaveNoTrace)
{
    auto& cents = page->getCentSlider(4);
    // An accepted value goes in first; then the history and the edited mark are cleared, so only
    // the refused texts below could show up in them.
    type(cents, "-7");
    undo()->clearUndoHistory();
    application::DataEditStatus::getInstance()->setEdited(false);
    const auto before = library().getTuneScaleData(0).notes;
    // The shared edit buffer is compared too, so a refused text must not reach it either.
    const auto buffer = x47390_data::CurrentTuneScaleData::editBuffer;

    // The cases cover doubled signs, a plus sign, stray or leading characters, a fraction, values
    // just past -50..49 and the empty text.
    for (const char* text : {"--14", "-", "#5", "+5", "12.5", "50", "-51", "99", " -14", ""})
    {
        type(cents, text);
        EXPECT_EQ(centText(4), "-7") << '"' << text << '"';
        EXPECT_EQ(library().getTuneScaleData(0).notes, before) << '"' << text << '"';
        EXPECT_EQ(x47390_data::CurrentTuneScaleData::editBuffer, buffer) << '"' << text << '"';
        EXPECT_FALSE(application::DataEditStatus::getInstance()->isEdited()) << '"' << text << '"';
        EXPECT_FALSE(undo()->canUndo()) << '"' << text << '"';
    }

    // The same number without the doubled sign is accepted and makes one undo step.
    type(cents, "-14");
    EXPECT_EQ(centText(4), "-14");
    EXPECT_NE(library().getTuneScaleData(0).notes, before);
    EXPECT_TRUE(application::DataEditStatus::getInstance()->isEdited());
    EXPECT_EQ(undo()->getUndoDescription(), "PasteTuneScale");
}

TEST_F(TuningPageTest, ShowingAndPagingNeverChangeStoredNotes)
{
    // A fixed seed, so the odd entries are the same in every run.
    std::mt19937 random(7);
    std::vector<x47390_data::TuneScaleNotes> scales;
    // Each factory template is copied into the front of a full scale; any bytes it does not cover
    // stay zero.
    for (int t = 0; t < numFactoryScaleTemplates; ++t)
    {
        x47390_data::TuneScaleNotes notes{};
        std::copy(factoryScaleTemplates[(size_t) t].begin(), factoryScaleTemplates[(size_t) t].end(), notes.begin());
        scales.push_back(notes);
    }
    // Odd fractions, the reserved entry and the top note with a large fraction.
    x47390_data::TuneScaleNotes odd{};
    for (auto& byte : odd)
        byte = (juce::uint8) (random() & 0x7F);
    // Entry 127 gets both fraction bytes at 0x7F.
    odd[127 * 3] = 127;
    odd[127 * 3 + 1] = 0x7F;
    odd[127 * 3 + 2] = 0x7F;
    // Entry 126 holds semitone 127 with a fraction of 0x50 x 128 = 10240 / 16384, five eighths of
    // a semitone above 127.
    odd[126 * 3] = 127;
    odd[126 * 3 + 1] = 0x50;
    scales.push_back(odd);

    // Delivered at once instead of through the message loop: hundreds of refreshes follow.
    const auto settle = [this]
    {
        for (int tile = 0; tile < 11; ++tile)
            page->getTile(tile).handleUpdateNowIfNeeded();
        page->handleUpdateNowIfNeeded();
    };
    for (const auto& notes : scales)
    {
        // Slot 7, selected below, is user scale 2, which is library scale 1.
        auto& slot = library().getTuneScaleData(1);
        slot.notes = notes;
        slot.updateHash();
        page->selectTuningSlot(7);
        settle();
        // Twelve left presses from page 5 run past page 0, so the later presses find no page left
        // to move to.
        for (int step = 0; step < 12; ++step)
        {
            page->keyPressed(juce::KeyPress(juce::KeyPress::leftKey), page);
            settle();
        }
        // Each tile is clicked to jump to its page, and then right steps one page on, so every
        // page is reached from both sides.
        for (int tile = 0; tile < 11; ++tile)
        {
            page->getTile(tile).mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), {},
                                                           {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &page->getTile(tile),
                                                           &page->getTile(tile), juce::Time(), {}, juce::Time(), 1,
                                                           false));
            settle();
            page->keyPressed(juce::KeyPress(juce::KeyPress::rightKey), page);
            settle();
        }
        // Whatever the sliders still have to tell arrives now.
        testsupport::drainMessageLoop();
        page->keyPressed(juce::KeyPress(juce::KeyPress::leftKey), page);
        settle();
        // ASSERT stops at the first scale whose bytes were changed merely by being shown.
        ASSERT_EQ(library().getTuneScaleData(1).notes, notes);
        ASSERT_EQ(x47390_data::CurrentTuneScaleData::editBuffer, notes);
    }

    // Octaves with semitones the sliders cannot show.
    x47390_data::TuneOctNotes octave{};
    for (auto& byte : octave)
        byte = (juce::uint8) (random() & 0x7F);
    // Semitone bytes 0x30 (+48) and 0x40 (-64) both lie outside what the octave sliders can show.
    octave[0] = 0x30;
    octave[3] = 0x40;
    auto& octaveSlot = library().getTuneOctData(4);
    octaveSlot.notes = octave;
    octaveSlot.updateHash();
    select(4);
    // The octave is selected, sent a right press and selected again; none of these may write back.
    press(juce::KeyPress::rightKey);
    select(4);
    EXPECT_EQ(library().getTuneOctData(4).notes, octave);
    // Held at the limits: +48 shows as the top note +B with 49 cents, and -64 shows as the bottom
    // note -C.
    EXPECT_EQ(noteText(0), "+B ");
    EXPECT_EQ(centText(0), "49");
    EXPECT_EQ(noteText(1), "-C ");
    EXPECT_FALSE(undo()->canUndo());
}

TEST_F(TuningPageTest, EditingANoteHeldAtTheLimitStoresWhatIsShown)
{
    auto& slot = library().getTuneScaleData(0);
    slot.notes[127 * 3] = 127;
    // 0x60 x 128 = 12288 / 16384 puts the note three quarters of a semitone above 127, past G9, so
    // it is held there and shows 49 cents.
    slot.notes[127 * 3 + 1] = 0x60; // 127 and three quarters
    slot.updateHash();
    select(6);
    // Five right presses from page 5 reach page 10, where position 7 is note 127.
    for (int i = 0; i < 5; ++i)
        press(juce::KeyPress::rightKey);
    ASSERT_EQ(currentTuningPage, 10);
    EXPECT_EQ(noteText(7), "G 9");
    EXPECT_EQ(centText(7), "49");
    // Only the note is typed; the shown 49 cents are stored with it, giving semitone 126 with
    // fraction 8028 rather than the held three quarters.
    type(page->getNoteSlider(7), "F#9");
    const auto* e = &library().getTuneScaleData(0).notes[127 * 3];
    EXPECT_EQ(e[0], 126);
    EXPECT_EQ(e[1] * 128 + e[2], 8028);
}

TEST_F(TuningPageTest, ADragBackToWhereItStartedIsNoUndoStep)
{
    auto& slider = page->getNoteSlider(2);
    // Builds a left-button event at height y, with the press at (10, 9); the dragged flag marks
    // the moves that follow the press.
    const auto event = [&slider](int y, bool dragged)
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float>(10.0f, (float) y),
                                juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &slider, &slider, now, {10.0f, 9.0f}, now, 1, dragged);
    };
    slider.mouseDown(event(9, false));
    slider.mouseDrag(event(-11, true)); // 20 pixels up: 10 semitones
    EXPECT_EQ(noteText(2), "C 5");
    // Position 2 on page 5 is note 62. During the drag the edit buffer follows the slider to 72,
    // while the library is only compared after the release.
    EXPECT_EQ(x47390_data::CurrentTuneScaleData::editBuffer[62 * 3], 72);
    slider.mouseDrag(event(9, true));
    slider.mouseUp(event(9, true));
    testsupport::drainMessageLoop();
    // Ending at the start value leaves no undo step, and the library stays the identity scale.
    EXPECT_FALSE(undo()->canUndo());
    EXPECT_EQ(library().getTuneScaleData(0).notes, x47390_data::identityTuneScale);

    slider.mouseDown(event(9, false));
    // Five pixels up, at two pixels per semitone.
    slider.mouseDrag(event(4, true));
    slider.mouseUp(event(4, true));
    testsupport::drainMessageLoop();
    EXPECT_EQ(undo()->getUndoDescription(), "PasteTuneScale");
    EXPECT_EQ(library().getTuneScaleData(0).notes[62 * 3], 65); // 5 pixels: two and a half semitones
}

// The sliders show whole cents; the entries hold finer fractions (and an octave entry may lie beyond what the
// sliders show). A drag that ends where it began leaves the entry's bytes as they were: no undo step, no edited
// mark, nothing written back.
TEST_F(TuningPageTest, ADragThatEndsOnItsStartValueLeavesTheEntryUntouched)
{
    struct Case
    {
        const char* name;
        int slot, position;
        bool centSlider;
        std::array<std::uint8_t, 3> entry;
    };
    const Case cases[] = {
        {"a scale note with a fine fraction, note slider", 6, 2, false, {62, 0x05, 0x01}},
        {"a scale note with a fine fraction, cent slider", 6, 2, true, {62, 0x05, 0x01}},
        {"an octave entry beyond the shown range", 2, 0, false, {0x3C, 0x0E, 0x02}},
        {"an octave entry beyond the shown range, cent slider", 2, 0, true, {0x3C, 0x0E, 0x02}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Slots below 6 are octaves, with one entry per position; for scale slots, page 5 is
        // shown, where position p is note 60 + p.
        const bool octave = c.slot < 6;
        const int index = octave ? c.position : 12 * 5 + c.position;
        auto* notes = octave ? library().getTuneOctData(c.slot).notes.data()
                             : library().getTuneScaleData(c.slot - 6).notes.data();
        std::copy(c.entry.begin(), c.entry.end(), notes + index * 3);
        // The hash is refreshed after writing the bytes directly, and it is kept to check that the
        // drag leaves it equal.
        octave ? library().getTuneOctData(c.slot).updateHash() : library().getTuneScaleData(c.slot - 6).updateHash();
        const auto md5 = octave ? library().getTuneOctData(c.slot).md5 : library().getTuneScaleData(c.slot - 6).md5;
        select(c.slot);
        // The history and the mark are cleared after the select, so only the drag could add to
        // them.
        undo()->clearUndoHistory();
        application::DataEditStatus::getInstance()->setEdited(false);

        auto& slider = c.centSlider ? page->getCentSlider(c.position) : page->getNoteSlider(c.position);
        const auto event = [&slider](int y, bool dragged)
        {
            const auto now = juce::Time::getCurrentTime();
            return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(),
                                    juce::Point<float>(10.0f, (float) y),
                                    juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier), 1.0f, 0.0f, 0.0f, 0.0f,
                                    0.0f, &slider, &slider, now, {10.0f, 9.0f}, now, 1, dragged);
        };
        // The rounded value the slider shows, not the entry's finer bytes.
        const auto shown = slider.getValue();
        slider.mouseDown(event(9, false));
        // Twenty pixels down must change the shown value, so the drag really moves away before it
        // returns.
        slider.mouseDrag(event(29, true)); // 20 pixels down
        EXPECT_NE(slider.getValue(), shown);
        slider.mouseDrag(event(9, true));
        slider.mouseUp(event(9, true));
        testsupport::drainMessageLoop();

        const auto* buffer = octave ? &x47390_data::CurrentTuneOctData::editBuffer[(size_t) c.position * 3]
                                    : &x47390_data::CurrentTuneScaleData::editBuffer[(size_t) index * 3];
        // Both the edit buffer and the library keep the three original bytes, including the fine
        // fraction or the out-of-range semitone.
        EXPECT_EQ((std::array<std::uint8_t, 3>{buffer[0], buffer[1], buffer[2]}), c.entry);
        const auto* stored = notes + index * 3;
        EXPECT_EQ((std::array<std::uint8_t, 3>{stored[0], stored[1], stored[2]}), c.entry);
        EXPECT_EQ(octave ? library().getTuneOctData(c.slot).md5 : library().getTuneScaleData(c.slot - 6).md5, md5);
        EXPECT_FALSE(undo()->canUndo());
        EXPECT_FALSE(application::DataEditStatus::getInstance()->isEdited());
        EXPECT_EQ(slider.getValue(), shown);
    }
}

TEST_F(TuningPageTest, PageTenLocksTheFourPositionsBeyondNote127)
{
    // Six presses from page 5 would pass page 10, but paging stops at 10.
    for (int i = 0; i < 6; ++i)
        press(juce::KeyPress::rightKey);
    ASSERT_EQ(currentTuningPage, 10);
    // Positions 8..11 on page 10 would be notes 128..131, which a scale does not have.
    for (int i = 8; i < 12; ++i)
    {
        for (auto* slider : {&page->getNoteSlider(i), &page->getCentSlider(i)})
        {
            EXPECT_EQ(slider->getValue(), 0);
            EXPECT_FALSE(slider->isMouseInteractionEnabled());
            EXPECT_FALSE(slider->getValueBox()->isEditable());
            // A text colour with zero alpha hides the zeros in the locked boxes.
            EXPECT_EQ(slider->findColour(juce::Slider::textBoxTextColourId), juce::Colour(0x00ffffff));
        }
    }
    EXPECT_TRUE(page->getNoteSlider(7).isMouseInteractionEnabled());
    const auto before = library().getTuneScaleData(0).notes;
    // The locked box is not editable, so setting its text leaves the library as it was.
    type(page->getNoteSlider(9), "A");
    EXPECT_EQ(library().getTuneScaleData(0).notes, before);
    EXPECT_FALSE(undo()->canUndo());

    press(juce::KeyPress::leftKey);
    EXPECT_EQ(currentTuningPage, 9);
    // Position 9 on page 9 is note 117, A8.
    EXPECT_EQ(noteText(9), "A 8");
    EXPECT_TRUE(page->getNoteSlider(9).isMouseInteractionEnabled());
    EXPECT_TRUE(page->getNoteSlider(9).getValueBox()->isEditable());
    EXPECT_EQ(page->getNoteSlider(9).findColour(juce::Slider::textBoxTextColourId), juce::Colour(0xff000000));
    EXPECT_EQ(page->getNoteSlider(10).findColour(juce::Slider::textBoxTextColourId), juce::Colour(0xffffffff));
}

TEST_F(TuningPageTest, ArrowKeysPageThroughAUserScaleOnly)
{
    // A note held on page 5 lights octave guide 1; changing the page clears it.
    octGuidNoteStates[1] = 1; // a note held on page 5
    press(juce::KeyPress::leftKey);
    EXPECT_EQ(currentTuningPage, 4);
    EXPECT_EQ(octGuidNoteStates[1], 0);
    EXPECT_EQ(noteText(0), "C 3");
    EXPECT_EQ(page->getPageLabel(4).findColour(juce::Label::textColourId), juce::Colours::white);
    // Only unmodified left and right keys page; shift+right and up are returned unused.
    EXPECT_FALSE(page->keyPressed(juce::KeyPress(juce::KeyPress::rightKey, juce::ModifierKeys::shiftModifier, 0), page));
    EXPECT_FALSE(page->keyPressed(juce::KeyPress(juce::KeyPress::upKey), page));
    for (int i = 0; i < 6; ++i)
        press(juce::KeyPress::leftKey);
    EXPECT_EQ(currentTuningPage, 0);

    // Slot 0 is user octave 1, which has no pages: right is not used, and the names are relative,
    // such as " C ".
    select(0);
    EXPECT_FALSE(page->keyPressed(juce::KeyPress(juce::KeyPress::rightKey), page));
    EXPECT_EQ(currentTuningPage, 0);
    EXPECT_EQ(noteText(0), " C ");
    EXPECT_EQ(page->getPageLabel(0).findColour(juce::Label::textColourId), juce::Colour(0x80ffffff));
}

TEST_F(TuningPageTest, InitializeRestoresTheIdentityAsOneUndoStep)
{
    select(1);
    // +D is 14 semitones, inside the octave range -12..23.
    type(page->getNoteSlider(3), "+D");
    ASSERT_NE(library().getTuneOctData(1).notes, x47390_data::identityTuneOct);
    page->getInitializeButton().triggerClick();
    testsupport::drainMessageLoop();
    EXPECT_EQ(library().getTuneOctData(1).notes, x47390_data::identityTuneOct);
    // The identity octave shows position 3 as D# without a sign, an offset of 3.
    EXPECT_EQ(noteText(3), " D#");
    ASSERT_TRUE(undo()->undo());
    testsupport::drainMessageLoop();
    EXPECT_EQ(noteText(3), "+D ");

    select(9);
    // Template 14 is applied while slot 9 (library scale 3) is selected; Initialize then has to
    // restore that scale.
    TuningTemplateComponent::applyTemplate(14);
    page->getInitializeButton().triggerClick();
    testsupport::drainMessageLoop();
    EXPECT_EQ(library().getTuneScaleData(3).notes, x47390_data::identityTuneScale);
}

TEST_F(TuningPageTest, IncomingNotesLightTheGuides)
{
    // Sends status, note and velocity from the keyboard and waits for the fabric to deliver them.
    // It then runs the message loop until the key guide state shows the note on (a note-on status
    // above 0x8F with nonzero velocity) or off.
    const auto play = [this](std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
    {
        keyboard->sendFromSource(0, {status, note, velocity});
        ASSERT_TRUE(fabric->waitUntilIdle());
        ASSERT_TRUE(testsupport::runMessageLoopUntil(
            [&] { return kbdGuidNoteStates[note] == (status >= 0x90 && velocity > 0 ? 1 : 0); }));
        testsupport::drainMessageLoop();
    };
    play(0x90, 61, 100);
    // Note 61 is on page 5 (60..71), so octave guide 61 - 60 = 1 lights.
    EXPECT_EQ(octGuidNoteStates[1], 1);
    auto shot = pane->createComponentSnapshot(pane->getLocalBounds());
    testsupport::keepImage(shot, "tuning/tuning-page-lit");
    // Key guide 61: C#'s black key on tile 5; octave guide 1: the large C# key.
    EXPECT_TRUE(isReddish(pixel(shot, 75 + 113 + 5 * 42 + 5, 364 + 4))) << pixel(shot, 75 + 323, 368).toString();
    EXPECT_TRUE(isReddish(pixel(shot, 75 + 171, 190)));
    EXPECT_FALSE(isReddish(pixel(shot, 75 + 250, 190))); // D# stays dark

    // Note 40 lies on page 3, not on the shown page 5, so only its key guide changes.
    play(0x90, 40, 100); // another page: its key guide only
    EXPECT_EQ(octGuidNoteStates[4], 0);
    // The note is released in both ways: with an 0x80 status, and below with a note-on of velocity
    // 0.
    play(0x80, 61, 0);
    play(0x90, 40, 0);
    shot = pane->createComponentSnapshot(pane->getLocalBounds());
    EXPECT_FALSE(isReddish(pixel(shot, 75 + 171, 190)));

    select(3); // an octave counts every note
    // 0x93 is a note-on on the fourth MIDI channel. On an octave, note 40 lights guide 40 mod 12 =
    // 4, whatever its page.
    play(0x93, 40, 90);
    EXPECT_EQ(octGuidNoteStates[4], 1);
}

// The page is made at start-up but seldom shown: made and drawn with keys lit, it holds no more than the
// small key tiles, not pictures of its keyboard and of every lit key.
TEST_F(TuningPageTest, HoldsNoLargePictures)
{
    // The old pane is freed first, so its memory is not counted.
    pane.reset();
    const auto before = heapBytes();
    // Not placed on the desktop; drawing into a snapshot is enough here.
    pane = std::make_unique<TuningPaneComponent>();
    pane->setBounds(0, 0, 940, 450);
    page = pane->getTuningEditor();
    // The lit states are set directly, so the drawing includes lit keys.
    kbdGuidNoteStates[61] = 1;
    octGuidNoteStates[1] = 1;
    {
        const auto shot = pane->createComponentSnapshot(pane->getLocalBounds());
        EXPECT_TRUE(isReddish(pixel(shot, 75 + 171, 190)));
        EXPECT_TRUE(isReddish(pixel(shot, 75 + 113 + 5 * 42 + 5, 364 + 4)));
        EXPECT_LT(pixel(shot, 75 + 113 + 250, 180).getBrightness(), 0.3f);
    }
    EXPECT_LT(heapBytes() - before, 4LL * 1024 * 1024);
}

TEST_F(TuningPageTest, ShowingTheTabTurnsLiveTransmissionOnAndOff)
{
    auto* manager = x47390_midi::MidiCommunicationManager::getInstance();
    // The number of scale hand-overs before the tab is shown, so that later increases can be seen.
    const int handOvers = manager->getNumTuneScaleHandOvers();
    // A left-over key state, to check that showing the tab clears it.
    kbdGuidNoteStates[20] = 1;
    ui::SelectedTabStatus::getInstance()->setTab(5, "MICROTUNING");
    testsupport::drainMessageLoop();
    EXPECT_TRUE(tuningLiveTransmission);
    const int afterShowing = manager->getNumTuneScaleHandOvers();
    EXPECT_GT(afterShowing, handOvers);
    EXPECT_EQ(kbdGuidNoteStates[20], 0);

    // While the tab is shown, a typed note is handed over at once.
    type(page->getNoteSlider(2), "E4");
    EXPECT_GT(manager->getNumTuneScaleHandOvers(), afterShowing);

    ui::SelectedTabStatus::getInstance()->setTab(0, "PROGRAM");
    testsupport::drainMessageLoop();
    EXPECT_FALSE(tuningLiveTransmission);
    const int afterHiding = manager->getNumTuneScaleHandOvers();
    // Once the tab is hidden, a typed note adds no hand-over.
    type(page->getNoteSlider(2), "D4");
    EXPECT_EQ(manager->getNumTuneScaleHandOvers(), afterHiding);
}

TEST_F(TuningPageTest, ShowingTheTabNeverWritesAStaleBufferOverTheLibrary)
{
    // A library replaced without a change message (as a file operation might) stays as it is.
    auto& slot = library().getTuneScaleData(0);
    // Written straight into the library, with only the hash refreshed and no change message sent.
    slot.notes[5 * 3] = 9;
    slot.updateHash();
    const auto replaced = slot.notes;
    ui::SelectedTabStatus::getInstance()->setTab(5, "MICROTUNING");
    testsupport::drainMessageLoop();
    EXPECT_EQ(library().getTuneScaleData(0).notes, replaced);
    // The tab is hidden again, so the test ends with live transmission off.
    ui::SelectedTabStatus::getInstance()->setTab(0, "PROGRAM");
    testsupport::drainMessageLoop();
}

TEST_F(TuningPageTest, TheTabLooksAsDrawnAtFixedPoints)
{
    const auto shot = pane->createComponentSnapshot(pane->getLocalBounds());
    testsupport::keepImage(shot, "tuning/tuning-page");
    // The pane's own background, on both sides of the page.
    EXPECT_EQ(pixel(shot, 10, 10), juce::Colour(0xff0c0c0c));  // the pane
    EXPECT_EQ(pixel(shot, 900, 10), juce::Colour(0xff0c0c0c));
    // The page's black background, inside its left margin.
    EXPECT_EQ(pixel(shot, 75 + 20, 200), juce::Colour(0xff000000)); // the page
    // The keyboard: a white key low on E, a black key high on F#.
    EXPECT_GT(pixel(shot, 75 + 113 + 160, 345).getBrightness(), 0.85f);
    EXPECT_LT(pixel(shot, 75 + 113 + 250, 180).getBrightness(), 0.3f);
    // User scale 1 is lit, user scale 2 dark.
    EXPECT_GT(pixel(shot, 75 + 113 + 10, 52).getBrightness(), pixel(shot, 75 + 206 + 10, 52).getBrightness() + 0.2f);
    // The current page's tile at full strength, the others dimmed.
    EXPECT_GT(pixel(shot, 75 + 113 + 5 * 42 + 2, 378).getBrightness(),
              pixel(shot, 75 + 113 + 4 * 42 + 2, 378).getBrightness() + 0.3f);
}
