/*
 * Tests the tuning slider on its own, inside a parent component with no running program: each test
 * shapes it as a note slider or a cents slider, then feeds it mouse, wheel and typed-text events.
 * After each step it checks the value, the value box text and the listener calls that a Recorder
 * collects. Each test gets a fresh fixture. SetUp must attach the recorder before any event
 * arrives, and a makeNoteSlider or makeCentSlider call must come before setValue, because it sets
 * the range and text format that the checks read. Typed text goes straight into the value box's
 * label with a synchronous notification, so its effect is visible as soon as type returns.
 */
#include "data/TuningSelection.h"
#include "tests/support/TestSupport.h"
#include "tuning/TuningSlider.h"

#include <gtest/gtest.h>

#include <vector>

using TuningEditor::Slider;

namespace
{
// Keeps listener calls as strings in order of arrival, so a test can compare the whole sequence at
// once. The end entry holds the mouse-down value, not the current value, so a drag or a typed edit
// shows the value it started from.
struct Recorder : Slider::Listener
{
    // The value is cast to int for the string; every range set in these tests has a step of 1, so
    // nothing is lost.
    void sliderValueChanged(Slider* s) override { events.push_back("value " + juce::String((int) s->getValue())); }
    void sliderDragStarted(Slider* s) override
    {
        events.push_back("start");
        valueAtStart = s->getValue();
    }
    void sliderDragEnded(Slider* s) override { events.push_back("end " + juce::String((int) s->getMouseDownValue())); }

    std::vector<juce::String> events;
    double valueAtStart = 0.0;
};

// A slider configured as the tuning page configures its note or cent sliders, inside a parent that
// counts the wheel events passed on to it.
struct Parent : juce::Component
{
    void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override { ++wheelEvents; }
    int wheelEvents = 0;
};

// Parent, slider and recorder are members, so every test starts with a new slider 38 x 18 pixels
// in size, the recorder attached and no events recorded.
struct SliderTest : ::testing::Test
{
    void SetUp() override
    {
        parent.setSize(200, 200);
        parent.addAndMakeVisible(slider);
        slider.setBounds(10, 100, 38, 18);
        slider.addListener(&recorder);
    }

    // Octave mode has the range -12..23 and shows a signed name with no octave number (13 gives
    // "+C#"); otherwise the range is 0..127 with the octave number shown (61 gives "C#4").
    // Snapping to the mouse is off, so a press never jumps the value by itself.
    void makeNoteSlider(bool octave)
    {
        slider.setRelativeOctaveMode(octave);
        slider.setRange(octave ? -12.0 : 0.0, octave ? 23.0 : 127.0, 1.0);
        slider.setSliderStyle(juce::Slider::LinearBarVertical);
        slider.setTextBoxStyle(juce::Slider::TextBoxAbove, false, 80, 20);
        slider.setSliderSnapsToMousePosition(false);
        slider.setTextBoxIsEditable(true);
    }

    // Whole cents from -50 to 49; the typing test checks texts against exactly this range.
    void makeCentSlider()
    {
        slider.setRange(-50.0, 49.0, 1.0);
        slider.setSliderStyle(juce::Slider::LinearVertical);
        slider.setTextBoxStyle(juce::Slider::TextBoxAbove, false, 80, 20);
        slider.setSliderSnapsToMousePosition(false);
        slider.setTextBoxIsEditable(true);
    }

    // Builds one click of a mouse event aimed at the slider, in its local coordinates, with press
    // time and event time both set to now; dragged tells the slider whether the pointer counts as
    // moved.
    juce::MouseEvent event(juce::Point<int> position, juce::Point<int> downPosition, bool dragged,
                           juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), position.toFloat(), mods,
                                juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider, now,
                                downPosition.toFloat(), now, 1, dragged);
    }

    // Presses at (10, 9), drags up by dy pixels in steps and releases there.
    void drag(int dy, juce::ModifierKeys mods = juce::ModifierKeys(juce::ModifierKeys::leftButtonModifier))
    {
        const juce::Point<int> down(10, 9);
        slider.mouseDown(event(down, down, false, mods));
        for (int step = 1; step <= 5; ++step)
            slider.mouseDrag(event(down.translated(0, -dy * step / 5), down, true, mods));
        slider.mouseUp(event(down.translated(0, -dy), down, true, mods));
    }

    void wheel(float deltaY)
    {
        juce::MouseWheelDetails details{};
        details.deltaY = deltaY;
        // No modifiers are given, so the wheel turn is plain; in the tests, a deltaY of 0.2 or
        // -0.2 is one notch up or down.
        slider.mouseWheelMove(event({10, 9}, {10, 9}, false, {}), details);
    }

    void type(const juce::String& text)
    {
        // A synchronous notification makes the slider read and apply the text before this returns,
        // so the checks that follow see the result.
        slider.getValueBox()->setText(text, juce::sendNotificationSync);
    }

    // currentTuningSlot is global and shared with other tests; setting it back to 6 stops one
    // test's slot choice from reaching the next.
    void TearDown() override { currentTuningSlot = 6; }

    Parent parent;
    Slider slider;
    Recorder recorder;
};
} // namespace

TEST_F(SliderTest, NoteSlidersShowNoteNames)
{
    makeNoteSlider(false);
    slider.setValue(61, juce::dontSendNotification);
    EXPECT_EQ(slider.getValueBox()->getText(), "C#4");
    slider.setValue(0, juce::dontSendNotification);
    // The note letter is padded to two characters, so C reads "C " before the octave number -1.
    EXPECT_EQ(slider.getValueBox()->getText(), "C -1");

    makeNoteSlider(true);
    slider.setValue(13, juce::dontSendNotification);
    EXPECT_EQ(slider.getValueBox()->getText(), "+C#");
    slider.setValue(-12, juce::dontSendNotification);
    // The padding keeps three characters here too: "-C " next to "+C#".
    EXPECT_EQ(slider.getValueBox()->getText(), "-C ");
    // Every value was set with dontSendNotification, so the text changed but no listener was told.
    EXPECT_TRUE(recorder.events.empty());
}

TEST_F(SliderTest, CentSlidersShowWholeNumbersAndTheValueBoxCoversTheSlider)
{
    makeCentSlider();
    slider.setValue(-7, juce::dontSendNotification);
    EXPECT_EQ(slider.getValueBox()->getText(), "-7");
    EXPECT_EQ(slider.getValueBox()->getBounds(), slider.getLocalBounds());
}

TEST_F(SliderTest, ATypedNoteReachesListenersAsOneDragFromTheShownValue)
{
    makeNoteSlider(false);
    slider.setValue(60, juce::dontSendNotification);
    type("C#4");
    EXPECT_EQ(slider.getValue(), 61);
    // The typed value reaches listeners shaped like a drag: start, the new value 61, then an end
    // that reports 60, the value shown before typing.
    EXPECT_EQ(recorder.events, (std::vector<juce::String>{"start", "value 61", "end 60"}));
    EXPECT_EQ(slider.getMouseDownValue(), 60);
    EXPECT_EQ(slider.getValueBox()->getText(), "C#4");
}

TEST_F(SliderTest, RejectedOrUnchangedTextsChangeNothingAndShowTheValueAgain)
{
    makeNoteSlider(false);
    slider.setValue(60, juce::dontSendNotification);
    // Each text either names 60 again or is not accepted; in both cases the value stays at 60, the
    // box shows "C 4" again and no listener is called.
    for (const char* text : {"C 4", "4C", "C4.", "C4"})
    {
        type(text);
        EXPECT_EQ(slider.getValue(), 60) << text;
        EXPECT_EQ(slider.getValueBox()->getText(), "C 4") << text;
    }
    type("");
    EXPECT_EQ(slider.getValue(), 60);
    EXPECT_TRUE(recorder.events.empty());

    makeNoteSlider(true);
    slider.setValue(0, juce::dontSendNotification);
    // An octave slider's names carry no octave number, so "+C#1" is refused, while "+C#" is taken
    // as 13.
    type("+C#1");
    EXPECT_EQ(slider.getValue(), 0);
    type("+C#");
    EXPECT_EQ(slider.getValue(), 13);
}

// Typed cents are taken as typed or refused: a text that is not a whole number in the range changes
// nothing, tells no listener and shows the value it had; none is read as 0 or clamped.
TEST_F(SliderTest, TypedCentsAreTakenAsTypedOrRefused)
{
    makeCentSlider();
    const auto typeOverMinusSeven = [&](const char* text)
    {
        slider.setValue(-7, juce::dontSendNotification);
        recorder.events.clear();
        type(juce::String::fromUTF8(text));
    };

    // "-0" and "007" are taken as 0 and 7, and the box then shows the number in its own form ("0",
    // "7"), not the typed text.
    const std::pair<const char*, int> taken[] = {{"-14", -14}, {"-50", -50}, {"49", 49},
                                                 {"0", 0},     {"-0", 0},    {"007", 7}};
    for (const auto& [text, value] : taken)
    {
        typeOverMinusSeven(text);
        EXPECT_EQ(slider.getValue(), value) << '"' << text << '"';
        EXPECT_EQ(recorder.events, (std::vector<juce::String>{"start", "value " + juce::String(value), "end -7"}))
            << '"' << text << '"';
        EXPECT_EQ(slider.getValueBox()->getText(), juce::String(value)) << '"' << text << '"';
    }

    // "\xef\xbc\x91" is a full-width digit one.
    const char* const refused[] = {"--14",         "-",    "1-4", "14-", "#5",          "5#",
                                   "+5",           "12.5", "1,5", " 5",  "5 ",          "abc",
                                   "1e1",          "50",   "-51", "99",  "-2147483649", "99999999999999999999",
                                   "\xef\xbc\x91", ""};
    for (const char* text : refused)
    {
        typeOverMinusSeven(text);
        EXPECT_EQ(slider.getValue(), -7) << '"' << text << '"';
        EXPECT_TRUE(recorder.events.empty()) << '"' << text << '"';
        EXPECT_EQ(slider.getValueBox()->getText(), "-7") << '"' << text << '"';
    }
}

// A click opens the value box for typing and the second click of a double click lands in its editor:
// the whole value is selected, sign included, so that what is typed replaces it.
TEST_F(SliderTest, ADoubleClickSelectsTheWholeValue)
{
    // The events go through the component peer, so the slider gets real presses and releases with
    // click counting; that needs the parent on the desktop.
    parent.addToDesktop(0);
    parent.setVisible(true);
    auto* peer = parent.getPeer();
    ASSERT_NE(peer, nullptr);
    const auto at = slider.getBounds().getCentre().toFloat();
    auto time = juce::Time::currentTimeMillis();
    const auto send = [&](int buttons)
    {
        // Each event is only 30 ms after the one before, so the two presses count as one double
        // click.
        time += 30;
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at, juce::ModifierKeys(buttons),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               time);
    };
    const auto left = juce::ModifierKeys::leftButtonModifier;

    for (const bool notes : {false, true})
    {
        if (notes)
            makeNoteSlider(true);
        else
            makeCentSlider();
        // In octave mode -11 is "-C#", one step above "-C " at -12; the "-" sign must also be
        // selected, or the typed sign would be added to it.
        slider.setValue(notes ? -11 : -7, juce::dontSendNotification);
        const auto shown = slider.getValueBox()->getText();
        ASSERT_EQ(shown, notes ? "-C#" : "-7");

        // First a move with no button down, so the presses start with the pointer already over the
        // slider.
        send(0);
        for (int click = 0; click < 2; ++click)
        {
            send(left);
            send(0);
        }
        auto* editor = slider.getValueBox()->getCurrentTextEditor();
        ASSERT_NE(editor, nullptr) << shown;
        EXPECT_EQ(editor->getHighlightedText(), shown);
        editor->insertTextAtCaret(notes ? "+D" : "-14");
        EXPECT_EQ(editor->getText(), juce::String(notes ? "+D" : "-14"));
        slider.getValueBox()->hideEditor(false); // hands the text over, as Return does
        // "+D" is one octave plus two semitones: 12 + 2 = 14.
        EXPECT_EQ(slider.getValue(), notes ? 14 : -14);
        // Past the double-click time: the next press starts a new click.
        time += 1000;
    }
}

TEST_F(SliderTest, DraggingUpTwoHundredFiftyPixelsCrossesTheWholeRangeWhateverTheModifiers)
{
    makeNoteSlider(false);
    // The ctrl and alt modifiers must not change how far a pixel of drag moves the value: 250
    // pixels always span the full range.
    for (int mods : {(int) juce::ModifierKeys::leftButtonModifier,
                     juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier,
                     juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::altModifier})
    {
        slider.setValue(0, juce::dontSendNotification);
        drag(250, juce::ModifierKeys(mods));
        EXPECT_EQ(slider.getValue(), 127) << mods;
        // From 127, a drag down half the extent gives 127 - 63.5, so the result is about 64.
        drag(-125, juce::ModifierKeys(mods));
        EXPECT_NEAR(slider.getValue(), 64, 1) << mods;
    }
    makeCentSlider();
    slider.setValue(-50, juce::dontSendNotification);
    drag(250);
    EXPECT_EQ(slider.getValue(), 49);
}

TEST_F(SliderTest, ADragReportsStartValuesAndEndWithThePressValue)
{
    makeCentSlider();
    slider.setValue(10, juce::dontSendNotification);
    recorder.events.clear();
    drag(25); // a tenth of the full extent: about 10 cents
    // 25 pixels of a 250-pixel full extent over the 99-cent range is 9.9, rounded to 10, so 10
    // becomes 20.
    EXPECT_EQ(slider.getValue(), 20);
    ASSERT_GE(recorder.events.size(), 3u);
    EXPECT_EQ(recorder.events.front(), "start");
    EXPECT_EQ(recorder.events.back(), "end 10");
    EXPECT_EQ(slider.getMouseDownValue(), 10);
}

TEST_F(SliderTest, AClickWithoutMovementOpensTheTextAndKeepsTheValue)
{
    makeNoteSlider(false);
    slider.setValue(60, juce::dontSendNotification);
    const juce::Point<int> down(10, 9);
    slider.mouseDown(event(down, down, false));
    // The drag has the same position and dragged set to false, so it is no movement and the value
    // stays at 60.
    slider.mouseDrag(event(down, down, false));
    slider.mouseUp(event(down, down, false));
    EXPECT_EQ(slider.getValue(), 60);
    EXPECT_EQ(slider.getMouseDownValue(), 60);
}

TEST_F(SliderTest, TheValueBoxKeepsItsEditingThroughANewLook)
{
    makeNoteSlider(false);
    EXPECT_TRUE(slider.getValueBox()->isEditableOnSingleClick());
    juce::LookAndFeel_V4 otherLook;
    // Changing the parent's look and feel reaches the slider; editing on a single click must still
    // be on afterwards.
    parent.setLookAndFeel(&otherLook);
    EXPECT_TRUE(slider.getValueBox()->isEditableOnSingleClick());
    slider.setTextBoxIsEditable(false);
    slider.setColour(juce::Slider::textBoxTextColourId, juce::Colours::red);
    EXPECT_FALSE(slider.getValueBox()->isEditable());
    // otherLook is local to this test while the parent lives on in the fixture, so the parent must
    // let go of it before the test ends.
    parent.setLookAndFeel(nullptr);
}

TEST_F(SliderTest, OneWheelNotchIsOneStep)
{
    makeNoteSlider(false);
    slider.setValue(60, juce::dontSendNotification);
    wheel(0.2f);
    EXPECT_EQ(slider.getValue(), 61);
    wheel(-0.2f);
    wheel(-0.2f);
    EXPECT_EQ(slider.getValue(), 59);
    wheel(0.0f);
    EXPECT_EQ(slider.getValue(), 59);
    // Each notch reports as a drag; the last notch went from 60 to 59, so its end holds 60. The
    // zero delta added no event.
    EXPECT_EQ(recorder.events.back(), "end 60");
    // The slider took all the wheel turns itself, so none of them reached the parent.
    EXPECT_EQ(parent.wheelEvents, 0);
}

TEST_F(SliderTest, WithoutMouseInteractionNothingMovesAndTheWheelGoesToTheParent)
{
    makeNoteSlider(false);
    slider.setValue(60, juce::dontSendNotification);
    slider.setMouseInteractionEnabled(false);
    drag(100);
    wheel(0.2f);
    EXPECT_EQ(slider.getValue(), 60);
    EXPECT_TRUE(recorder.events.empty());
    // With mouse interaction off the drag is ignored and the one wheel turn is passed on to the
    // parent.
    EXPECT_EQ(parent.wheelEvents, 1);
}

TEST_F(SliderTest, SetValueSnapsClampsAndNotifiesOnlyOnChange)
{
    makeCentSlider();
    slider.setValue(3.4, juce::sendNotificationSync);
    EXPECT_EQ(slider.getValue(), 3);
    // 3.2 snaps to 3, which is unchanged, so no event is sent; 200 is clamped to 49 and does
    // notify.
    slider.setValue(3.2, juce::sendNotificationSync);
    slider.setValue(200, juce::sendNotificationSync);
    EXPECT_EQ(slider.getValue(), 49);
    EXPECT_EQ(recorder.events, (std::vector<juce::String>{"value 3", "value 49"}));

    // Asynchronous changes arrive as one call.
    slider.setValue(1, juce::sendNotificationAsync);
    // Both asynchronous sets are delivered together after the message loop drains: one call
    // carrying the latest value, 2.
    slider.setValue(2, juce::sendNotificationAsync);
    testsupport::drainMessageLoop();
    EXPECT_EQ(recorder.events.back(), "value 2");
    EXPECT_EQ(recorder.events.size(), 3u);

    // A narrower range keeps the value inside without notification.
    slider.setRange(-10, 1, 1);
    // The value 2 lies outside -10..1, so it is clamped to 1, and no listener is told.
    EXPECT_EQ(slider.getValue(), 1);
    EXPECT_EQ(recorder.events.size(), 3u);
}
