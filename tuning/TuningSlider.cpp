/*
 * Implements a slider whose public methods forward to a private Pimpl that holds all state: range
 * and interval, three juce::Value objects for the main, minimum and maximum thumbs, the value-box
 * label and the drag bubble. Every change passes through Pimpl::setValue, setMinValue or
 * setMaxValue, which constrain it, refresh the box text and notify listeners. Writes to the Value
 * objects from outside come back through the same methods. A press picks a thumb, and drags turn
 * pointer movement into values by rotary, absolute or velocity rules. Each user change is
 * bracketed by drag start and end messages. LinearBarVertical shows and parses note names.
 */
#include "tuning/TuningSlider.h"

#include "tuning/TuningNoteMath.h"
#include "ui/kit/FontLibrary.h"

#include <cmath>

namespace TuningEditor
{
using Style = juce::Slider::SliderStyle;

namespace
{
// In these styles resized gives the value box the slider's full bounds, so the box lies over the
// whole slider; when no box exists, paint draws only an outline.
bool coversWithValueBox(Style style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBar || style == juce::Slider::LinearBarVertical;
}

bool isVerticalLinear(Style style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical;
}

bool isRotary(Style style)
{
    return style == juce::Slider::Rotary || style == juce::Slider::RotaryHorizontalDrag || style == juce::Slider::RotaryVerticalDrag ||
           style == juce::Slider::RotaryHorizontalVerticalDrag;
}

bool isTwoValue(Style style)
{
    return style == juce::Slider::TwoValueHorizontal || style == juce::Slider::TwoValueVertical;
}

bool isThreeValue(Style style)
{
    return style == juce::Slider::ThreeValueHorizontal || style == juce::Slider::ThreeValueVertical;
}

bool isHorizontal(Style style)
{
    return style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar || style == juce::Slider::TwoValueHorizontal ||
           style == juce::Slider::ThreeValueHorizontal;
}

bool isVertical(Style style)
{
    return style == juce::Slider::LinearVertical || style == juce::Slider::LinearBarVertical || style == juce::Slider::TwoValueVertical ||
           style == juce::Slider::ThreeValueVertical;
}

// Returns the shorter of the direct gap and the gaps wrapped once around the circle: for 0.1 and
// 6.2 radians the direct gap is 6.1 but the wrapped one is about 0.18.
double smallestAngleBetween(double a1, double a2)
{
    const double twoPi = juce::MathConstants<double>::twoPi;
    return juce::jmin(std::abs(a1 - a2), std::abs(a1 + twoPi - a2), std::abs(a2 + twoPi - a1));
}
} // namespace

//==============================================================================
class Slider::Pimpl : public juce::AsyncUpdater,
                      public juce::Button::Listener,
                      public juce::Label::Listener,
                      public juce::Value::Listener
{
public:
    explicit Pimpl(Slider& s) : owner(s) {}

    // The listeners are removed and the pending update cancelled so that no callback reaches a
    // half-destroyed slider.
    ~Pimpl() override
    {
        currentValue.removeListener(this);
        valueMin.removeListener(this);
        valueMax.removeListener(this);
        popupDisplay.reset();
        cancelPendingUpdate();
    }

    // Called by the Slider constructor only after the value box exists and shows the initial text.
    void registerListeners()
    {
        currentValue.addListener(this);
        valueMin.addListener(this);
        valueMax.addListener(this);
    }

    // The value box: a label whose wheel events belong to the slider alone.
    class SliderLabelComp : public juce::Label
    {
    public:
        // The editor may still be open when the label dies, and the listener it holds is a member
        // of this label.
        ~SliderLabelComp() override
        {
            if (auto* editor = getCurrentTextEditor())
                editor->removeMouseListener(&selectsWholeValue);
        }

        // The empty body keeps the event from passing up to the parent. In covering styles the
        // slider still receives it, because it is a mouse listener of the box.
        void mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails&) override {}

    protected:
        // Each new editor gets the listener, since the label creates a fresh editor whenever
        // editing starts.
        juce::TextEditor* createEditorComponent() override
        {
            auto* editor = juce::Label::createEditorComponent();
            editor->addMouseListener(&selectsWholeValue, false);
            return editor;
        }

    private:
        // A click opens the editor, so the second click of a double click lands in it and would pick the
        // word under the pointer: the digits of "-14" without their sign. Typing then keeps the sign.
        struct SelectsWholeValue : juce::MouseListener
        {
            void mouseDoubleClick(const juce::MouseEvent& e) override
            {
                if (auto* editor = dynamic_cast<juce::TextEditor*>(e.eventComponent))
                    editor->selectAll();
            }
        } selectsWholeValue;
    };

    // The value bubble shown while dragging, when enabled.
    class PopupDisplayComponent : public juce::BubbleComponent, public juce::Timer
    {
    public:
        explicit PopupDisplayComponent(Slider& s) : slider(s), font(15.0f, juce::Font::bold) { setAlwaysOnTop(true); }

        void paintContent(juce::Graphics& g, int w, int h) override
        {
            g.setFont(font);
            g.setColour(slider.findColour(juce::TooltipWindow::textColourId, true));
            g.drawFittedText(text, juce::Rectangle<int>(w, h), juce::Justification::centred, 1);
        }

        void getContentSize(int& w, int& h) override
        {
            // The bubble is the text width plus 18 pixels of padding wide, and 1.6 font heights
            // tall.
            w = (int) std::ceil(font.getStringWidthFloat(text)) + 18;
            h = (int) (font.getHeight() * 1.6f);
        }

        void updatePosition(const juce::String& newText)
        {
            text = newText;
            // Points the bubble at the slider from 15 pixels away, with a 10-pixel arrow.
            BubbleComponent::setPosition(&slider, 15, 10);
            repaint();
        }

        void timerCallback() override
        {
            // Resetting the owner's pointer deletes this bubble, so nothing may follow it; the
            // timer is stopped first.
            stopTimer();
            slider.pimpl->popupDisplay.reset();
        }

    private:
        Slider& slider;
        juce::Font font;
        juce::String text;
    };

    //==========================================================================
    double getValue() const { return currentValue.getValue(); }

    // Rounds to the nearest step counted from the minimum, then clamps. With minimum 0 and
    // interval 0.5, 1.3 becomes 0.5 * floor(2.6 + 0.5) = 1.5. The jmax keeps the bounds ordered if
    // the maximum lies below the minimum.
    double constrained(double value) const
    {
        if (interval > 0.0)
            value = minimum + interval * std::floor((value - minimum) / interval + 0.5);
        return juce::jlimit(minimum, juce::jmax(minimum, maximum), value);
    }

    void setValue(double newValue, juce::NotificationType notification)
    {
        newValue = constrained(newValue);
        // A three-value slider keeps its main thumb between the other two.
        if (isThreeValue(style))
            newValue = juce::jlimit((double) valueMin.getValue(), juce::jmax((double) valueMin.getValue(),
                                                                              (double) valueMax.getValue()),
                                    newValue);
        // Compared with the last value set rather than with the Value object, so the Value
        // listener's later call with the same number stops here.
        if (newValue == lastCurrentValue)
            return;

        // An open editor is closed without taking its text, so it cannot write an older value back
        // over this one.
        if (valueBox != nullptr)
            valueBox->hideEditor(true);
        lastCurrentValue = newValue;
        if ((double) currentValue.getValue() != newValue)
            currentValue = newValue;
        updateText();
        owner.repaint();
        if (popupDisplay != nullptr)
            popupDisplay->updatePosition(owner.getTextFromValue(newValue));
        triggerChangeMessage(notification);
    }

    void setMinValue(double newValue, juce::NotificationType notification, bool nudgeOthers)
    {
        newValue = constrained(newValue);
        // Two-value sliders keep the minimum at most the maximum, pushing the maximum up first
        // when nudging: with 2 and 5, setting 7 moves the maximum to 7 and then the minimum to 7.
        // Other styles bound the minimum by the main value instead.
        if (isTwoValue(style))
        {
            if (nudgeOthers && newValue > (double) valueMax.getValue())
                setMaxValue(newValue, notification, false);
            newValue = juce::jmin((double) valueMax.getValue(), newValue);
        }
        else
        {
            if (nudgeOthers && newValue > lastCurrentValue)
                setValue(newValue, notification);
            newValue = juce::jmin(lastCurrentValue, newValue);
        }
        if (lastValueMin != newValue)
        {
            lastValueMin = newValue;
            valueMin = newValue;
            owner.repaint();
            triggerChangeMessage(notification);
        }
    }

    void setMaxValue(double newValue, juce::NotificationType notification, bool nudgeOthers)
    {
        newValue = constrained(newValue);
        // Mirrors setMinValue: the maximum stays at least the minimum, or at least the main value
        // outside two-value styles.
        if (isTwoValue(style))
        {
            if (nudgeOthers && newValue < (double) valueMin.getValue())
                setMinValue(newValue, notification, false);
            newValue = juce::jmax((double) valueMin.getValue(), newValue);
        }
        else
        {
            if (nudgeOthers && newValue < lastCurrentValue)
                setValue(newValue, notification);
            newValue = juce::jmax(lastCurrentValue, newValue);
        }
        if (lastValueMax != newValue)
        {
            lastValueMax = newValue;
            valueMax = newValue;
            owner.repaint();
            triggerChangeMessage(notification);
        }
    }

    // The owner's valueChanged runs at once for both sync and async notification; only the
    // listener call is deferred in the async case.
    void triggerChangeMessage(juce::NotificationType notification)
    {
        if (notification == juce::dontSendNotification)
            return;
        owner.valueChanged();
        if (notification == juce::sendNotificationSync)
            handleAsyncUpdate();
        else
            triggerAsyncUpdate();
    }

    void handleAsyncUpdate() override
    {
        // A synchronous call replaces any pending asynchronous one, so listeners hear each change
        // once. The checker stops the loop if a listener deletes the slider.
        cancelPendingUpdate();
        juce::Component::BailOutChecker checker(&owner);
        listeners.callChecked(checker, [this](Slider::Listener& l) { l.sliderValueChanged(&owner); });
    }

    void sendDragStart()
    {
        // What the owner compares the value with when this drag, wheel step or typed change ends.
        mouseDownValue = getValue();
        owner.startedDragging();
        juce::Component::BailOutChecker checker(&owner);
        listeners.callChecked(checker, [this](Slider::Listener& l) { l.sliderDragStarted(&owner); });
    }

    void sendDragEnd()
    {
        owner.stoppedDragging();
        draggedThumb = -1;
        juce::Component::BailOutChecker checker(&owner);
        listeners.callChecked(checker, [this](Slider::Listener& l) { l.sliderDragEnded(&owner); });
    }

    // Drag start, a synchronous change and drag end, as one step of the user.
    void setValueAsUserStep(double newValue)
    {
        // Listeners of the start message or of the change may delete the slider, so each later
        // step first checks that it still exists.
        juce::Component::SafePointer<Slider> alive(&owner);
        sendDragStart();
        if (alive == nullptr)
            return;
        setValue(newValue, juce::sendNotificationSync);
        if (alive == nullptr)
            return;
        sendDragEnd();
    }

    void valueChanged(juce::Value& value) override
    {
        if (value.refersToSameSourceAs(currentValue))
        {
            // Two-value styles have no main thumb and ignore writes to it. Writes to the other two
            // nudge the opposite thumb, as a drag would.
            if (!isTwoValue(style))
                setValue(currentValue.getValue(), juce::dontSendNotification);
        }
        else if (value.refersToSameSourceAs(valueMin))
        {
            setMinValue(valueMin.getValue(), juce::dontSendNotification, true);
        }
        else if (value.refersToSameSourceAs(valueMax))
        {
            setMaxValue(valueMax.getValue(), juce::dontSendNotification, true);
        }
    }

    void buttonClicked(juce::Button*) override {}

    void labelTextChanged(juce::Label* label) override
    {
        const auto text = label->getText();
        // LinearBarVertical is the note style: its text is parsed as a note name, and every other
        // style's text as a number.
        const bool noteStyle = style == juce::Slider::LinearBarVertical;
        if (isAcceptedTypedText(text, noteStyle, relativeOctaveMode) && text.isNotEmpty())
        {
            const double typed =
                owner.snapValue(noteStyle ? owner.getValueFromNoteText(text) : owner.getValueFromText(text));
            // A typed number is taken as it is or not at all: one outside the range is refused, not
            // clamped, so the user never finds another value stored than the one typed.
            const bool inRange = noteStyle || (typed >= minimum && typed <= maximum);
            if (inRange && typed != getValue())
            {
                juce::Component::SafePointer<Slider> alive(&owner);
                setValueAsUserStep(typed);
                if (alive == nullptr)
                    return;
            }
        }
        // Always rewrites the box from the stored value, so refused text disappears: typing 300
        // into a 0..100 slider shows the old value again.
        updateText();
    }

    void updateText()
    {
        if (valueBox == nullptr)
            return;
        const double value = getValue();
        const auto text = style == juce::Slider::LinearBarVertical ? owner.getNoteTextFromValue(value)
                                                              : owner.getTextFromValue(value);
        if (text != valueBox->getText())
            valueBox->setText(text, juce::dontSendNotification);
    }

    void updateDecimalPlaces()
    {
        // Counts the decimals the interval needs, up to seven. An interval of 0.01 scales to
        // 100000, whose five trailing zeros leave 2 places; an interval of 1 gives 0 places, and
        // no interval gives 7.
        decimalPlaces = 7;
        if (interval != 0.0)
        {
            int v = std::abs(juce::roundToInt(interval * 10000000));
            while (v != 0 && (v % 10) == 0 && decimalPlaces > 0)
            {
                --decimalPlaces;
                v /= 10;
            }
        }
    }

    void setRange(double newMin, double newMax, double newInterval)
    {
        // An unchanged range does nothing, so no value is re-clamped and no text rewritten.
        if (minimum == newMin && maximum == newMax && interval == newInterval)
            return;
        minimum = newMin;
        maximum = newMax;
        interval = newInterval;
        updateDecimalPlaces();
        if (!isTwoValue(style))
        {
            // Kept within the new range, without notification.
            setValue(getValue(), juce::dontSendNotification);
        }
        else
        {
            // Each thumb is re-clamped to the new range without nudging the other.
            setMinValue(valueMin.getValue(), juce::dontSendNotification, false);
            setMaxValue(valueMax.getValue(), juce::dontSendNotification, false);
        }
        updateText();
    }

    void setTextBoxIsEditable(bool shouldBeEditable)
    {
        editableText = shouldBeEditable;
        // Marks that the owner has chosen the editing, which lookAndFeelChanged then keeps
        // whenever it rebuilds the box.
        editableBySingleClick = true;
        if (valueBox != nullptr)
            valueBox->setEditable(editableText && owner.isEnabled());
    }

    //==========================================================================
    void lookAndFeelChanged()
    {
        if (textBoxPosition == juce::Slider::NoTextBox)
        {
            valueBox.reset();
        }
        else
        {
            // The text is carried over from the old box, so a rebuild never changes what is shown.
            const auto carried = valueBox != nullptr ? valueBox->getText() : owner.getTextFromValue(getValue());
            valueBox.reset();
            valueBox = std::make_unique<SliderLabelComp>();
            auto& box = *valueBox;
            box.setJustificationType(juce::Justification::centredRight);
            // A fresh box is editable by double click and drops typed text on focus loss, until
            // the check below changes that.
            box.setEditable(false, true, true);

            const bool covering = coversWithValueBox(style);
            const auto text = owner.findColour(juce::Slider::textBoxTextColourId);
            const auto background = owner.findColour(juce::Slider::textBoxBackgroundColourId);
            const auto outline = owner.findColour(juce::Slider::textBoxOutlineColourId);
            box.setColour(juce::Label::textColourId, text);
            box.setColour(juce::Label::backgroundColourId,
                          covering ? juce::Colours::transparentBlack : background);
            box.setColour(juce::Label::outlineColourId, outline);
            box.setColour(juce::TextEditor::textColourId, text);
            // Covering boxes get a transparent label and an editor background at alpha 0xB3, so
            // the slider beneath stays visible.
            box.setColour(juce::TextEditor::backgroundColourId,
                          background.withAlpha((juce::uint8) (covering ? 0xB3 : 0xFF)));
            box.setColour(juce::TextEditor::outlineColourId, outline);
            box.setColour(juce::TextEditor::highlightColourId, owner.findColour(juce::Slider::textBoxHighlightColourId));
            box.setFont(ui::FontLibrary::getInstance()->getFont("TuningSliderCent"));

            owner.addAndMakeVisible(box);
            box.setWantsKeyboardFocus(false);
            box.setText(carried, juce::dontSendNotification);
            // Once the owner has chosen the editing, a rebuilt box (a new look, new colours) keeps it.
            if (editableBySingleClick || editableText != box.isEditable())
                box.setEditable(editableText && owner.isEnabled());
            box.addListener(this);

            if (covering)
            {
                // The slider also receives the box's mouse events, so dragging on a covering box
                // moves the value.
                box.addMouseListener(&owner, false);
                box.setMouseCursor(juce::MouseCursor::ParentCursor);
            }
            else
            {
                box.setTooltip(owner.getTooltip());
            }
        }
        owner.resized();
        owner.repaint();
    }

    void resized()
    {
        const int w = owner.getWidth();
        const int h = owner.getHeight();
        const bool sideBox = textBoxPosition == juce::Slider::TextBoxLeft || textBoxPosition == juce::Slider::TextBoxRight;
        // Side boxes leave at least 30 pixels for the track, and boxes above or below at least 15:
        // with width 100, a left box asked for 80 gets 70.
        const int bw = juce::jmax(0, juce::jmin(textBoxWidth, sideBox ? w - 30 : w));
        const int bh = juce::jmax(0, juce::jmin(textBoxHeight, sideBox ? h : h - 15));

        sliderRect = {0, 0, w, h};
        juce::Rectangle<int> boxBounds;
        if (coversWithValueBox(style))
        {
            boxBounds = {0, 0, w, h};
        }
        else if (valueBox != nullptr)
        {
            switch (textBoxPosition)
            {
                case juce::Slider::TextBoxLeft:
                    boxBounds = {0, (h - bh) / 2, bw, bh};
                    sliderRect = {bw, 0, w - bw, h};
                    break;
                case juce::Slider::TextBoxRight:
                    boxBounds = {w - bw, (h - bh) / 2, bw, bh};
                    sliderRect = {0, 0, w - bw, h};
                    break;
                case juce::Slider::TextBoxAbove:
                    boxBounds = {(w - bw) / 2, 0, bw, bh};
                    sliderRect = {0, bh, w, h - bh};
                    break;
                case juce::Slider::TextBoxBelow:
                    boxBounds = {(w - bw) / 2, h - bh, bw, bh};
                    sliderRect = {0, 0, w, h - bh};
                    break;
                case juce::Slider::NoTextBox:
                default:
                    break;
            }
        }
        if (valueBox != nullptr)
            valueBox->setBounds(boxBounds);

        // Half the smaller side, at most 4, plus 2, so 2 to 6 pixels; paint also uses it as the
        // groove thickness.
        const int indent = juce::jmin(w / 2, h / 2, 4) + 2;
        if (isVerticalLinear(style))
        {
            // A fixed drag region, whatever the slider's height.
            sliderRegionStart = 0;
            sliderRegionSize = 200;
            // sliderRect takes the same fixed 200-pixel width, one pixel in from top and bottom.
            sliderRect = {0, 1, 200, h - 2};
        }
        else if (style == juce::Slider::LinearBar)
        {
            sliderRegionStart = 1;
            sliderRegionSize = w - 2;
            // LinearBar keeps a 1-pixel border and uses the rest as its region.
            sliderRect = {1, 1, w - 2, h - 2};
        }
        else if (isHorizontal(style))
        {
            sliderRegionStart = sliderRect.getX() + indent;
            sliderRegionSize = juce::jmax(1, sliderRect.getWidth() - indent * 2);
            sliderRect.setBounds(sliderRegionStart, sliderRect.getY(), sliderRegionSize, sliderRect.getHeight());
        }
        else if (isVertical(style))
        {
            sliderRegionStart = sliderRect.getY() + indent;
            sliderRegionSize = juce::jmax(1, sliderRect.getHeight() - indent * 2);
            sliderRect.setBounds(sliderRect.getX(), sliderRegionStart, sliderRect.getWidth(), sliderRegionSize);
        }
        else
        {
            // Other styles get a nominal 100-pixel region, used only in the drag arithmetic.
            sliderRegionStart = 0;
            sliderRegionSize = 100;
        }
        thumbIndent = indent;
    }

    //==========================================================================
    float linearPosition(double value)
    {
        // Returns a pixel coordinate along the region. Values out of range sit at the ends, and an
        // empty range puts them in the middle. Vertical styles flip so the minimum is at the
        // bottom: with start 6 and size 88, proportion 0.25 gives 28 across or 72 down.
        double pos;
        if (maximum <= minimum)
            pos = 0.5;
        else if (value < minimum)
            pos = 0.0;
        else if (value > maximum)
            pos = 1.0;
        else
            pos = owner.valueToProportionOfLength(value);
        if (isVertical(style))
            pos = 1.0 - pos;
        return (float) (sliderRegionStart + pos * sliderRegionSize);
    }

    void paint(juce::Graphics& g)
    {
        // Rotary and button styles draw nothing here.
        if (style == juce::Slider::IncDecButtons || isRotary(style))
            return;
        if (coversWithValueBox(style))
        {
            if (valueBox == nullptr)
            {
                g.setColour(owner.findColour(juce::Slider::textBoxOutlineColourId));
                g.drawRect(0, 0, owner.getWidth(), owner.getHeight(), 1);
            }
            return;
        }

        // A rounded groove and glass thumbs, as the toolkit's second look draws them.
        const bool vertical = isVertical(style);
        const auto r = sliderRect.toFloat();
        const float thickness = (float) thumbIndent;
        juce::Rectangle<float> groove =
            vertical ? juce::Rectangle<float>(r.getCentreX() - thickness * 0.5f, r.getY(), thickness, r.getHeight())
                     : juce::Rectangle<float>(r.getX(), r.getCentreY() - thickness * 0.5f, r.getWidth(), thickness);
        const auto trackColour = owner.findColour(juce::Slider::trackColourId);
        g.setGradientFill(juce::ColourGradient(trackColour.darker(0.3f), groove.getX(), groove.getY(),
                                               trackColour.brighter(0.2f), groove.getRight(), groove.getBottom(),
                                               false));
        g.fillRoundedRectangle(groove, 5.0f);
        g.setColour(juce::Colour(0x4c000000));
        g.drawRoundedRectangle(groove, 5.0f, 0.5f);

        const auto thumbColour = owner.findColour(juce::Slider::thumbColourId);
        const float outline = owner.isEnabled() ? 0.8f : 0.3f;
        // Thumbs are twice the groove thickness and centred on the value's position across the
        // groove.
        const float diameter = thickness * 2.0f;
        const auto drawThumbAt = [&](double value, int direction)
        {
            const float p = linearPosition(value);
            const float x = vertical ? r.getCentreX() - thickness : p - thickness;
            const float y = vertical ? p - thickness : r.getCentreY() - thickness;
            if (direction < 0)
                juce::LookAndFeel_V2::drawGlassSphere(g, x, y, diameter, thumbColour, outline);
            else
                juce::LookAndFeel_V2::drawGlassPointer(g, x, y, diameter, thumbColour, outline, direction);
        };
        // The minimum and maximum thumbs are pointers facing opposite ways. The main thumb is a
        // sphere, which two-value styles lack.
        if (isTwoValue(style) || isThreeValue(style))
        {
            drawThumbAt(valueMin.getValue(), vertical ? 1 : 4);
            drawThumbAt(valueMax.getValue(), vertical ? 3 : 2);
        }
        if (!isTwoValue(style))
            drawThumbAt(getValue(), -1);
    }

    //==========================================================================
    int thumbIndexAt(const juce::MouseEvent& e)
    {
        // Returns 0 for the main thumb, 1 for the minimum and 2 for the maximum. The 0.1-pixel
        // biases pull the minimum towards the low end and the maximum towards the high end, so
        // stacked thumbs can still be told apart. On a tie, two-value styles take the maximum.
        if (!isTwoValue(style) && !isThreeValue(style))
            return 0;
        const float mouse = isVertical(style) ? (float) e.getPosition().y : (float) e.getPosition().x;
        const float normal = std::abs(linearPosition(getValue()) - mouse);
        const float min = std::abs(linearPosition(valueMin.getValue()) + (isVertical(style) ? 0.1f : -0.1f) - mouse);
        const float max = std::abs(linearPosition(valueMax.getValue()) + (isVertical(style) ? -0.1f : 0.1f) - mouse);
        if (isTwoValue(style))
            return max <= min ? 2 : 1;
        // In three-value styles the minimum wins when it is no farther away than the other two,
        // then the maximum when it is no farther away than the main thumb.
        if (normal >= min && max >= min)
            return 1;
        if (normal >= max)
            return 2;
        return 0;
    }

    double clampProportion(double p) const
    {
        // Free-turning rotaries wrap, so 1.25 becomes 0.25; everything else clamps to 0..1.
        return (isRotary(style) && !rotaryStopsAtEnd) ? p - std::floor(p) : juce::jlimit(0.0, 1.0, p);
    }

    void handleRotaryDrag(juce::Point<int> pos, bool draggedSinceDown)
    {
        const double dx = pos.x - sliderRect.getCentreX();
        const double dy = pos.y - sliderRect.getCentreY();
        // Pointer positions within 5 pixels of the centre (25 is 5 squared) leave the value alone.
        if (dx * dx + dy * dy <= 25.0)
            return;
        // atan2(dx, -dy) measures clockwise from straight up, then the loop brings it into 0..2π.
        double angle = std::atan2(dx, -dy);
        while (angle < 0.0)
            angle += juce::MathConstants<double>::twoPi;

        if (rotaryStopsAtEnd && draggedSinceDown)
        {
            // A jump of more than π from the last angle is taken as crossing the top, so the angle
            // is unwrapped and then held within the rotary span.
            if (std::abs(angle - lastAngle) > juce::MathConstants<double>::pi)
                angle += angle >= lastAngle ? -juce::MathConstants<double>::twoPi : juce::MathConstants<double>::twoPi;
            if (angle >= lastAngle)
                angle = juce::jmin(angle, (double) juce::jmax(rotaryStart, rotaryEnd));
            else
                angle = juce::jmax(angle, (double) juce::jmin(rotaryStart, rotaryEnd));
        }
        else
        {
            while (angle < rotaryStart)
                angle += juce::MathConstants<double>::twoPi;
            // Outside the span the angle snaps to the nearer end. With the defaults 1.2π..2.8π, a
            // pointer at 0.9π becomes 2.9π, which is 0.1π past the end but 0.3π from the start, so
            // it takes the end.
            if (angle > rotaryEnd)
                angle = smallestAngleBetween(angle, rotaryStart) <= smallestAngleBetween(angle, rotaryEnd) ? rotaryStart
                                                                                                          : rotaryEnd;
        }
        // The angle's place in the span is the proportion: halfway between start and end gives
        // 0.5.
        const double proportion = (angle - rotaryStart) / (rotaryEnd - rotaryStart);
        valueWhenLastDragged = owner.proportionOfLengthToValue(juce::jlimit(0.0, 1.0, proportion));
        lastAngle = angle;
    }

    void handleAbsoluteDrag(juce::Point<int> pos)
    {
        double newPos;
        // These styles move away from the value at the press by the pointer's offset, covering the
        // full range over pixelsForFullDragExtent pixels: with 250, a 50-pixel drag adds 0.2 of
        // the length. Linear styles do so only when snapping to the mouse is off.
        const bool dragsFromPress = style == juce::Slider::RotaryHorizontalDrag || style == juce::Slider::RotaryVerticalDrag ||
                                    ((style == juce::Slider::LinearHorizontal || style == juce::Slider::LinearBar ||
                                      isVerticalLinear(style)) &&
                                     !snapsToMouse);
        if (dragsFromPress)
        {
            const bool byX = style == juce::Slider::RotaryHorizontalDrag || style == juce::Slider::LinearHorizontal ||
                             style == juce::Slider::LinearBar;
            // Upward movement counts as positive, since screen y grows downward.
            const int diff = byX ? pos.x - dragStart.x : dragStart.y - pos.y;
            newPos = owner.valueToProportionOfLength(valueOnMouseDown) + diff / (double) pixelsForFullDragExtent;
        }
        else if (style == juce::Slider::RotaryHorizontalVerticalDrag)
        {
            const int diff = (pos.x - dragStart.x) + (dragStart.y - pos.y);
            newPos = owner.valueToProportionOfLength(valueOnMouseDown) + diff / (double) pixelsForFullDragExtent;
        }
        else
        {
            const int mouse = isHorizontal(style) ? pos.x : pos.y;
            // Otherwise the pointer's position in the region is the proportion, flipped for
            // vertical styles.
            newPos = (mouse - sliderRegionStart) / (double) sliderRegionSize;
            if (isVertical(style))
                newPos = 1.0 - newPos;
        }
        valueWhenLastDragged = owner.proportionOfLengthToValue(clampProportion(newPos));
    }

    void handleVelocityDrag(const juce::MouseEvent& e)
    {
        const auto pos = e.getPosition();
        const bool horizontalStyle = isHorizontal(style) || style == juce::Slider::RotaryHorizontalDrag;
        const int diff = style == juce::Slider::RotaryHorizontalVerticalDrag
                             ? (pos.x - lastDrag.x) + (lastDrag.y - pos.y)
                             : (horizontalStyle ? pos.x - lastDrag.x : pos.y - lastDrag.y);
        // Movement per event is capped at the larger of 200 and the region size.
        const double maxSpeed = juce::jmax(200.0, (double) sliderRegionSize);
        double speed = juce::jlimit(0.0, maxSpeed, (double) std::abs(diff));
        if (speed == 0.0)
            return;
        // The sine term rises from 0 at the threshold to 1 at half the cap past it, so one step
        // moves at most 0.2 times the sensitivity of the length. With threshold 1, offset 0 and
        // cap 200, a 101-pixel move gives 0.2.
        speed = 0.2 * velocitySensitivity *
                (1.0 + std::sin(juce::MathConstants<double>::pi *
                                (1.5 + juce::jmin(0.5, velocityOffset +
                                                           juce::jmax(0.0, speed - velocityThreshold) / maxSpeed))));
        if (diff < 0)
            speed = -speed;
        // Screen y grows downward, so vertical movement is negated to make upward drags raise the
        // value.
        if (isVertical(style) || style == juce::Slider::RotaryVerticalDrag)
            speed = -speed;
        const double newPos = clampProportion(owner.valueToProportionOfLength(valueWhenLastDragged) + speed);
        valueWhenLastDragged = owner.proportionOfLengthToValue(newPos);
        // The pointer is hidden and freed from the screen edges; pointerHidden tells
        // restoreMouseIfHidden to put it back.
        e.source.enableUnboundedMouseMovement(true, false);
        pointerHidden = true;
    }

    bool isAbsoluteDragMode(juce::ModifierKeys mods) const
    {
        // Absolute dragging is the default, and the modifier keys, when allowed, swap it with
        // velocity mode in either direction.
        return velocityBased == (userKeyOverridesVelocity && mods.testFlags(juce::ModifierKeys::ctrlAltCommandModifiers));
    }

    void mouseDown(const juce::MouseEvent& e)
    {
        useDragEvents = false;
        incDecDragged = false;
        // The drag origins are reset on every press, even one that starts no drag.
        dragStart = lastDrag = e.getPosition();
        if (!mouseInteractionEnabled || !owner.isEnabled())
            return;

        if (e.mods.isPopupMenu() && menuEnabled)
        {
            showPopupMenu();
        }
        else if (doubleClickToValue && style != juce::Slider::IncDecButtons && e.mods.isAltDown() &&
                 doubleClickReturnValue >= minimum && doubleClickReturnValue <= maximum)
        {
            // An Alt-click acts as the double click and sets the return value.
            mouseDoubleClick();
        }
        else if (maximum > minimum)
        {
            // Only a non-empty range starts a drag; useDragEvents gates mouseDrag and mouseUp.
            useDragEvents = true;
            if (valueBox != nullptr)
                valueBox->hideEditor(true);
            draggedThumb = thumbIndexAt(e);
            // The gap between the thumbs at the press is what shift-dragging keeps.
            minMaxDifference = (double) valueMax.getValue() - (double) valueMin.getValue();
            if (!isTwoValue(style))
                lastAngle = rotaryStart + (rotaryEnd - rotaryStart) * owner.valueToProportionOfLength(getValue());
            valueWhenLastDragged = draggedThumb == 2   ? (double) valueMax.getValue()
                                   : draggedThumb == 1 ? (double) valueMin.getValue()
                                                       : getValue();
            valueOnMouseDown = valueWhenLastDragged;

            if (popupDisplayEnabled)
            {
                // Any bubble from an earlier press, possibly still waiting on its timer, is
                // replaced.
                popupDisplay.reset();
                popupDisplay = std::make_unique<PopupDisplayComponent>(owner);
                // The bubble lives on the given parent when one is set, otherwise as a temporary
                // desktop window that ignores keys and clicks.
                if (popupParent != nullptr)
                    popupParent->addChildComponent(*popupDisplay);
                else
                    popupDisplay->addToDesktop(juce::ComponentPeer::windowIsTemporary |
                                               juce::ComponentPeer::windowIgnoresKeyPresses |
                                               juce::ComponentPeer::windowIgnoresMouseClicks);
                popupDisplay->updatePosition({});
                popupDisplay->setVisible(true);
            }

            juce::Component::SafePointer<Slider> alive(&owner);
            sendDragStart();
            if (alive == nullptr)
                return;
            // Handling the press as a drag moves the thumb to the pointer at once in absolute
            // modes.
            mouseDrag(e);
        }
    }

    void mouseDrag(const juce::MouseEvent& e)
    {
        if (!mouseInteractionEnabled || !useDragEvents || maximum <= minimum)
            return;
        // A click edits the text; only a drag changes the value.
        if (coversWithValueBox(style) && e.mouseWasClicked() && valueBox != nullptr && valueBox->isEditable())
            return;

        if (style == juce::Slider::Rotary)
        {
            handleRotaryDrag(e.getPosition(), e.mouseWasDraggedSinceMouseDown());
        }
        else if (isAbsoluteDragMode(e.mods) || (maximum - minimum) / sliderRegionSize < interval)
        {
            handleAbsoluteDrag(e.getPosition());
        }
        else
        {
            handleVelocityDrag(e);
        }

        // Clamped to the range before the thumb setters run, and those setters round it to the
        // interval.
        valueWhenLastDragged = juce::jlimit(minimum, maximum, valueWhenLastDragged);
        // With notification only on release, changes during the drag stay silent, and mouseUp
        // sends one asynchronous change.
        const auto notification = sendChangeOnlyOnRelease ? juce::dontSendNotification : juce::sendNotificationSync;
        juce::Component::SafePointer<Slider> alive(&owner);
        if (draggedThumb == 0)
        {
            setValue(owner.snapValue(valueWhenLastDragged), notification);
        }
        else if (draggedThumb == 1)
        {
            setMinValue(owner.snapValue(valueWhenLastDragged), notification, true);
            // With shift held, the maximum follows at the gap measured at the press. Otherwise the
            // gap is measured again, so a later shift keeps the current one.
            if (alive != nullptr && e.mods.isShiftDown())
                setMaxValue(getMinimumThumb() + minMaxDifference, juce::dontSendNotification, true);
            else
                minMaxDifference = (double) valueMax.getValue() - (double) valueMin.getValue();
        }
        else if (draggedThumb == 2)
        {
            setMaxValue(owner.snapValue(valueWhenLastDragged), notification, true);
            if (alive != nullptr && e.mods.isShiftDown())
                setMinValue(getMaximumThumb() - minMaxDifference, juce::dontSendNotification, true);
            else
                minMaxDifference = (double) valueMax.getValue() - (double) valueMin.getValue();
        }
        // lastDrag gives velocity mode the movement since the previous event; it is skipped when a
        // listener has deleted the slider.
        if (alive != nullptr)
            lastDrag = e.getPosition();
    }

    double getMinimumThumb() const { return valueMin.getValue(); }
    double getMaximumThumb() const { return valueMax.getValue(); }

    void mouseUp()
    {
        if (owner.isEnabled() && useDragEvents && maximum > minimum)
        {
            useDragEvents = false;
            // The pointer is restored before the end message, while draggedThumb still names the
            // thumb it returns to.
            restoreMouseIfHidden();
            // Compared with the value at the press, so a drag that ends where it began sends
            // nothing.
            if (sendChangeOnlyOnRelease && valueOnMouseDown != getValue())
                triggerChangeMessage(juce::sendNotificationAsync);
            juce::Component::SafePointer<Slider> alive(&owner);
            sendDragEnd();
            if (alive != nullptr)
                popupDisplay.reset();
        }
        else if (popupDisplay != nullptr)
        {
            // A press that started no drag leaves the bubble for 2 seconds, after which its timer
            // deletes it.
            popupDisplay->startTimer(2000);
        }
    }

    void mouseDoubleClick()
    {
        if (doubleClickToValue && style != juce::Slider::IncDecButtons && doubleClickReturnValue >= minimum &&
            doubleClickReturnValue <= maximum)
            setValueAsUserStep(doubleClickReturnValue);
    }

    // True when the event was used; false passes it to the parent.
    bool mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
    {
        // Returning false lets Slider pass the wheel to the parent, so disabled and two-value
        // sliders do not swallow scrolling. An empty range or a held button still consumes the
        // event.
        if (!mouseInteractionEnabled || !wheelEnabled || isTwoValue(style) || !owner.isEnabled())
            return false;
        if (maximum <= minimum || e.mods.isAnyMouseButtonDown())
            return true;
        if (valueBox != nullptr)
            valueBox->hideEditor(false);

        const double value = getValue();
        // Each wheel unit moves 0.15 of the length. Horizontal wheel movement is used first, with
        // its sign inverted.
        const double amount = (wheel.deltaX != 0.0f ? -wheel.deltaX : wheel.deltaY) * (wheel.isReversed ? -0.15 : 0.15);
        const double candidate =
            owner.proportionOfLengthToValue(clampProportion(owner.valueToProportionOfLength(value) + amount));
        if (candidate == value)
            return true;
        double step = std::abs(candidate - value);
        // Vertical linear sliders with an interval move exactly one interval per wheel event;
        // other styles move at least one. For 0..100 with interval 1 and deltaY 0.1, the candidate
        // is 1.5, the step is max(1, 1.5) = 1.5, and setValue rounds 1.5 to 2.
        if (isVerticalLinear(style) && interval > 0.0)
            step = interval;
        else
            step = juce::jmax(interval, step);
        setValueAsUserStep(owner.snapValue(value + (candidate < value ? -step : step)));
        return true;
    }

    void restoreMouseIfHidden()
    {
        if (!pointerHidden)
            return;
        pointerHidden = false;
        for (auto& source : juce::Desktop::getInstance().getMouseSources())
        {
            if (!source.isUnboundedMouseMovementEnabled())
                continue;
            source.enableUnboundedMouseMovement(false);
            const double value = draggedThumb == 2   ? (double) valueMax.getValue()
                                 : draggedThumb == 1 ? (double) valueMin.getValue()
                                                     : getValue();
            juce::Point<float> mouse;
            if (isRotary(style))
            {
                // For rotary drags the pointer goes back to the press position, shifted by the
                // value's change in pixels and kept 4 pixels inside the slider. The drag then
                // restarts from there as if newly pressed.
                mouse = source.getLastMouseDownPosition();
                const auto delta = (float) (pixelsForFullDragExtent * (owner.valueToProportionOfLength(valueOnMouseDown) -
                                                                       owner.valueToProportionOfLength(value)));
                if (style == juce::Slider::RotaryHorizontalDrag)
                    mouse += {-delta, 0.0f};
                else if (style == juce::Slider::RotaryVerticalDrag)
                    mouse += {0.0f, delta};
                else
                    mouse += {delta / -2.0f, delta / 2.0f};
                mouse = owner.getScreenBounds().reduced(4).toFloat().getConstrainedPoint(mouse);
                dragStart = lastDrag = owner.getLocalPoint(nullptr, mouse).toInt();
                valueOnMouseDown = valueWhenLastDragged;
            }
            else
            {
                // Linear styles put the pointer on the dragged thumb, centred across the track.
                const float p = linearPosition(value);
                mouse = owner.localPointToGlobal(
                    juce::Point<float>(isHorizontal(style) ? p : (float) owner.getWidth() / 2.0f,
                                       isVertical(style) ? p : (float) owner.getHeight() / 2.0f));
            }
            const_cast<juce::MouseInputSource&>(source).setScreenPosition(mouse);
        }
    }

    void showPopupMenu()
    {
        juce::PopupMenu menu;
        // The callback below matches item ids 1 to 5.
        menu.addItem(1, "Velocity-sensitive mode", true, velocityBased);
        if (isRotary(style))
        {
            juce::PopupMenu rotary;
            rotary.addItem(2, "Use circular dragging", true, style == juce::Slider::Rotary);
            rotary.addItem(3, "Use left-right dragging", true, style == juce::Slider::RotaryHorizontalDrag);
            rotary.addItem(4, "Use up-down dragging", true, style == juce::Slider::RotaryVerticalDrag);
            rotary.addItem(5, "Use left-right/up-down dragging", true, style == juce::Slider::RotaryHorizontalVerticalDrag);
            menu.addSubMenu("Rotary mode", rotary);
        }
        // The menu answers asynchronously, so the slider may be gone by then.
        juce::Component::SafePointer<Slider> target(&owner);
        menu.showMenuAsync(juce::PopupMenu::Options(), [target](int result)
        {
            if (target == nullptr)
                return;
            switch (result)
            {
                case 1: target->setVelocityBasedMode(!target->pimpl->velocityBased); break;
                case 2: target->setSliderStyle(juce::Slider::Rotary); break;
                case 3: target->setSliderStyle(juce::Slider::RotaryHorizontalDrag); break;
                case 4: target->setSliderStyle(juce::Slider::RotaryVerticalDrag); break;
                case 5: target->setSliderStyle(juce::Slider::RotaryHorizontalVerticalDrag); break;
                default: break;
            }
        });
    }

    //==========================================================================
    Slider& owner;

    // 0 or 1; nonzero makes note text octave-relative, -12..23 instead of 0..127.
    int relativeOctaveMode = 0;
    bool mouseInteractionEnabled = true;
    // The value at the start of the current user step, read through getMouseDownValue.
    double mouseDownValue = 0.0;

    Style style = juce::Slider::LinearHorizontal;
    juce::ListenerList<Slider::Listener> listeners;
    juce::Value currentValue{0.0}, valueMin{0.0}, valueMax{0.0};
    // Copies of the last values set, used for change detection, since the Value objects can also
    // change from outside.
    double lastCurrentValue = 0.0, lastValueMin = 0.0, lastValueMax = 0.0;
    double minimum = 0.0, maximum = 10.0, interval = 0.0;
    double doubleClickReturnValue = 0.0;
    double valueWhenLastDragged = 0.0, valueOnMouseDown = 0.0;
    // 1 is linear; other values bend the mapping between value and proportion as a power.
    double skew = 1.0;
    double lastAngle = 0.0;
    double velocitySensitivity = 1.0, velocityOffset = 0.0;
    double minMaxDifference = 0.0;
    int velocityThreshold = 1;
    // Angles run clockwise from straight up: 1.2π to 2.8π spans from lower left to lower right
    // through the top.
    float rotaryStart = juce::MathConstants<float>::pi * 1.2f;
    float rotaryEnd = juce::MathConstants<float>::pi * 2.8f;
    juce::Point<int> dragStart, lastDrag;
    int sliderRegionStart = 0, sliderRegionSize = 1;
    // -1 none, 0 main, 1 minimum, 2 maximum.
    int draggedThumb = -1;
    // The pixels of drag that cover the whole range in drag-from-press styles.
    int pixelsForFullDragExtent = 250;
    juce::Rectangle<int> sliderRect;
    int thumbIndent = 2;
    TextEntryBoxPosition textBoxPosition = juce::Slider::TextBoxLeft;
    juce::String textSuffix;
    int decimalPlaces = 7;
    int textBoxWidth = 80, textBoxHeight = 20;
    bool editableText = true;
    bool editableBySingleClick = false; // set by setTextBoxIsEditable
    bool doubleClickToValue = false;
    bool velocityBased = false;
    bool userKeyOverridesVelocity = true;
    bool rotaryStopsAtEnd = true;
    bool sendChangeOnlyOnRelease = false;
    bool popupDisplayEnabled = false;
    bool menuEnabled = false;
    bool useDragEvents = false;
    bool pointerHidden = false;
    bool incDecDragged = false;
    bool wheelEnabled = true;
    bool snapsToMouse = true;
    std::unique_ptr<SliderLabelComp> valueBox;
    std::unique_ptr<PopupDisplayComponent> popupDisplay;
    juce::Component* popupParent = nullptr;
};

//==============================================================================
Slider::Slider()
{
    setWantsKeyboardFocus(false);
    setRepaintsOnMouseActivity(true);
    pimpl = std::make_unique<Pimpl>(*this);
    // The value box is built first so that updateText has a box to fill; the Value listeners come
    // last.
    Slider::lookAndFeelChanged();
    pimpl->updateText();
    pimpl->registerListeners();
}

Slider::~Slider()
{
    // The pimpl goes, with the value box and bubble it owns, while the Slider is still whole.
    pimpl.reset();
}

void Slider::addListener(Listener* listener)
{
    pimpl->listeners.add(listener);
}

void Slider::removeListener(Listener* listener)
{
    pimpl->listeners.remove(listener);
}

void Slider::setSliderStyle(SliderStyle style)
{
    if (pimpl->style == style)
        return;
    pimpl->style = style;
    repaint();
    // Rebuilt because box placement and colours depend on the style.
    lookAndFeelChanged();
}

Slider::SliderStyle Slider::getSliderStyle() const noexcept
{
    return pimpl->style;
}

void Slider::setRange(double minimum, double maximum, double interval)
{
    pimpl->setRange(minimum, maximum, interval);
}

double Slider::getMinimum() const noexcept
{
    return pimpl->minimum;
}

double Slider::getMaximum() const noexcept
{
    return pimpl->maximum;
}

double Slider::getInterval() const noexcept
{
    return pimpl->interval;
}

void Slider::setSkewFactor(double skew)
{
    pimpl->skew = skew;
}

double Slider::getSkewFactor() const noexcept
{
    return pimpl->skew;
}

void Slider::setValue(double newValue, juce::NotificationType notification)
{
    pimpl->setValue(newValue, notification);
}

double Slider::getValue() const
{
    return pimpl->getValue();
}

juce::Value& Slider::getValueObject() noexcept
{
    return pimpl->currentValue;
}

void Slider::setMinValue(double newValue, juce::NotificationType notification)
{
    pimpl->setMinValue(newValue, notification, false);
}

void Slider::setMaxValue(double newValue, juce::NotificationType notification)
{
    pimpl->setMaxValue(newValue, notification, false);
}

double Slider::getMinValue() const
{
    return pimpl->getMinimumThumb();
}

double Slider::getMaxValue() const
{
    return pimpl->getMaximumThumb();
}

juce::Value& Slider::getMinValueObject() noexcept
{
    return pimpl->valueMin;
}

juce::Value& Slider::getMaxValueObject() noexcept
{
    return pimpl->valueMax;
}

void Slider::setTextBoxStyle(TextEntryBoxPosition position, bool isReadOnly, int width, int height)
{
    auto& p = *pimpl;
    if (p.textBoxPosition == position && p.editableText == !isReadOnly && p.textBoxWidth == width &&
        p.textBoxHeight == height)
        return;
    p.textBoxPosition = position;
    p.editableText = !isReadOnly;
    p.textBoxWidth = width;
    p.textBoxHeight = height;
    repaint();
    // The box is rebuilt for the new position and size.
    lookAndFeelChanged();
}

Slider::TextEntryBoxPosition Slider::getTextBoxPosition() const noexcept
{
    return pimpl->textBoxPosition;
}

void Slider::setTextBoxIsEditable(bool shouldBeEditable)
{
    pimpl->setTextBoxIsEditable(shouldBeEditable);
}

bool Slider::isTextBoxEditable() const noexcept
{
    return pimpl->editableText;
}

void Slider::setTextValueSuffix(const juce::String& suffix)
{
    if (pimpl->textSuffix == suffix)
        return;
    pimpl->textSuffix = suffix;
    pimpl->updateText();
}

juce::Label* Slider::getValueBox() const noexcept
{
    return pimpl->valueBox.get();
}

void Slider::setVelocityBasedMode(bool isVelocityBased)
{
    pimpl->velocityBased = isVelocityBased;
}

void Slider::setVelocityModeParameters(double sensitivity, int threshold, double offset, bool userCanPressKeyToSwapMode)
{
    pimpl->velocitySensitivity = sensitivity;
    pimpl->velocityThreshold = threshold;
    pimpl->velocityOffset = offset;
    pimpl->userKeyOverridesVelocity = userCanPressKeyToSwapMode;
}

void Slider::setRotaryParameters(float startAngleRadians, float endAngleRadians, bool stopAtEnd)
{
    pimpl->rotaryStart = startAngleRadians;
    pimpl->rotaryEnd = endAngleRadians;
    pimpl->rotaryStopsAtEnd = stopAtEnd;
}

void Slider::setDoubleClickReturnValue(bool enabled, double valueToSetOnDoubleClick)
{
    pimpl->doubleClickToValue = enabled;
    pimpl->doubleClickReturnValue = valueToSetOnDoubleClick;
}

void Slider::setChangeNotificationOnlyOnRelease(bool onlyNotifyOnRelease)
{
    pimpl->sendChangeOnlyOnRelease = onlyNotifyOnRelease;
}

void Slider::setPopupDisplayEnabled(bool enabled, juce::Component* parentComponentToUse)
{
    pimpl->popupDisplayEnabled = enabled;
    pimpl->popupParent = parentComponentToUse;
}

void Slider::setPopupMenuEnabled(bool menuEnabled)
{
    pimpl->menuEnabled = menuEnabled;
}

void Slider::setScrollWheelEnabled(bool enabled)
{
    pimpl->wheelEnabled = enabled;
}

void Slider::setSliderSnapsToMousePosition(bool shouldSnapToMouse)
{
    pimpl->snapsToMouse = shouldSnapToMouse;
}

void Slider::setMouseDragSensitivity(int distanceForFullScaleDrag)
{
    // Non-positive distances are ignored, because the drag arithmetic divides by this value.
    if (distanceForFullScaleDrag > 0)
        pimpl->pixelsForFullDragExtent = distanceForFullScaleDrag;
}

void Slider::setRelativeOctaveMode(bool relative)
{
    pimpl->relativeOctaveMode = relative ? 1 : 0;
}

bool Slider::isRelativeOctaveMode() const noexcept
{
    return pimpl->relativeOctaveMode != 0;
}

void Slider::setMouseInteractionEnabled(bool enabled)
{
    pimpl->mouseInteractionEnabled = enabled;
}

bool Slider::isMouseInteractionEnabled() const noexcept
{
    return pimpl->mouseInteractionEnabled;
}

double Slider::getMouseDownValue() const noexcept
{
    return pimpl->mouseDownValue;
}

void Slider::mouseDown(const juce::MouseEvent& e)
{
    pimpl->mouseDown(e);
}

void Slider::mouseDrag(const juce::MouseEvent& e)
{
    if (isEnabled())
        pimpl->mouseDrag(e);
}

void Slider::mouseUp(const juce::MouseEvent&)
{
    pimpl->mouseUp();
}

void Slider::mouseDoubleClick(const juce::MouseEvent&)
{
    if (isEnabled() && pimpl->mouseInteractionEnabled)
        pimpl->mouseDoubleClick();
}

void Slider::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    // Wheel events the pimpl declines go to the base class, which passes them to the parent.
    if (!pimpl->mouseWheelMove(e, wheel))
        Component::mouseWheelMove(e, wheel);
}

void Slider::lookAndFeelChanged()
{
    pimpl->lookAndFeelChanged();
}

void Slider::enablementChanged()
{
    repaint();
}

void Slider::paint(juce::Graphics& g)
{
    pimpl->paint(g);
}

void Slider::modifierKeysChanged(const juce::ModifierKeys& modifiers)
{
    // Pressing or releasing the swap key mid-drag, into absolute mode, brings the hidden pointer
    // back to the thumb.
    if (pimpl->style != juce::Slider::Rotary && pimpl->style != juce::Slider::IncDecButtons &&
        pimpl->isAbsoluteDragMode(modifiers))
        pimpl->restoreMouseIfHidden();
}

void Slider::focusOfChildComponentChanged(FocusChangeType)
{
    repaint();
}

void Slider::resized()
{
    pimpl->resized();
}

void Slider::colourChanged()
{
    // Colours are copied into the box when it is built, so a colour change rebuilds it.
    lookAndFeelChanged();
}

double Slider::getValueFromText(const juce::String& text)
{
    // Strips leading space, the suffix and leading plus signs, then reads the leading run of
    // digits, points, commas and minus signs: " +12.5 ct" with suffix " ct" gives 12.5.
    auto t = text.trimStart();
    if (pimpl->textSuffix.isNotEmpty() && t.endsWith(pimpl->textSuffix))
        t = t.substring(0, t.length() - pimpl->textSuffix.length());
    while (t.startsWithChar('+'))
        t = t.substring(1).trimStart();
    return t.initialSectionContainingOnly("0123456789.,-").getDoubleValue();
}

double Slider::getValueFromNoteText(const juce::String& text)
{
    return noteValueFromText(text, isRelativeOctaveMode());
}

juce::String Slider::getTextFromValue(double value)
{
    // With 2 decimal places, 0.5 shows as 0.50; with none, the value is rounded to a whole number.
    if (pimpl->decimalPlaces > 0)
        return juce::String(value, pimpl->decimalPlaces) + pimpl->textSuffix;
    return juce::String(juce::roundToInt(value)) + pimpl->textSuffix;
}

juce::String Slider::getNoteTextFromValue(double value)
{
    return noteText(value, isRelativeOctaveMode());
}

double Slider::proportionOfLengthToValue(double proportion)
{
    // The inverse of valueToProportionOfLength: with skew 2, proportion 0.25 maps to 0.5 of the
    // range. Proportions of 0 or less skip the power, whose log would be undefined.
    if (proportion > 0.0 && pimpl->skew != 1.0)
        proportion = std::exp(std::log(proportion) / pimpl->skew);
    return pimpl->minimum + (pimpl->maximum - pimpl->minimum) * proportion;
}

double Slider::valueToProportionOfLength(double value)
{
    const double length = pimpl->maximum - pimpl->minimum;
    // An empty or inverted range gives 0. Unskewed, a value below the minimum gives a negative
    // proportion; skewed, it gives 0.
    if (!(length > 0.0))
        return 0.0;
    const double n = (value - pimpl->minimum) / length;
    return pimpl->skew == 1.0 ? n : std::pow(juce::jmax(0.0, n), pimpl->skew);
}

double Slider::snapValue(double attemptedValue)
{
    // Returns the value unchanged; setValue does the rounding to the interval.
    return attemptedValue;
}
} // namespace TuningEditor
