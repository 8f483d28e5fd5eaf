// The window a modal dialog runs in: the sizes the window system sees of it, its title bar's close, and the icon
// it gives the window manager.
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tests/ui/ModalDriver.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/kit/ImageLibrary.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#undef KeyPress // X's event type, which would hide the toolkit's class

#include <functional>
#include <map>
#include <vector>

namespace
{
// Watches, from a connection of its own, every size given to a top-level window and which windows were mapped.
class TopLevelWindowWatch
{
public:
    TopLevelWindowWatch() : display(XOpenDisplay(nullptr))
    {
        if (display == nullptr)
            return;
        XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
        XSync(display, False);
    }

    ~TopLevelWindowWatch()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }

    bool isOpen() const { return display != nullptr; }

    void readEvents()
    {
        while (XPending(display) > 0)
        {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == ConfigureNotify)
                sizes[event.xconfigure.window].emplace_back(event.xconfigure.width, event.xconfigure.height);
            else if (event.type == MapNotify)
                mapped[event.xmap.window] = true;
        }
    }

    std::map<unsigned long, std::vector<juce::Point<int>>> sizes;
    std::map<unsigned long, bool> mapped;

private:
    Display* display;
};
} // namespace

// A window that is given one size and then another before a busy window manager has taken it can be shown at
// the first one: the dialog's window only ever has its body's size. Its title bar's close ends it like Escape.
TEST(ModalDialogWindow, TheWindowSystemOnlyEverSeesTheBodysSizeAndCloseEndsTheDialog)
{
    TopLevelWindowWatch watch;
    ASSERT_TRUE(watch.isOpen());
    AlertDialogComponent body(AlertDialogComponent::okCancel, "Message");
    const juce::Point<int> bodySize(body.getWidth(), body.getHeight());
    uitest::ModalDriver driver;
    const auto deadline = juce::Time::getMillisecondCounter() + testsupport::hangMs;
    driver.then(
        [&](juce::Component& modal)
        {
            auto* window = dynamic_cast<juce::DocumentWindow*>(&modal);
            auto* peer = modal.getPeer();
            watch.readEvents();
            const auto handle = peer != nullptr ? (unsigned long) peer->getNativeHandle() : 0ul;
            if (!watch.mapped[handle] && juce::Time::getMillisecondCounter() < deadline)
                return false;
            EXPECT_TRUE(watch.mapped[handle]) << "the dialog's window was never mapped";
            EXPECT_FALSE(watch.sizes[handle].empty());
            for (const auto& size : watch.sizes[handle])
                EXPECT_EQ(size.toString(), bodySize.toString());
            EXPECT_EQ(body.getBounds(), juce::Rectangle<int>(bodySize.x, bodySize.y));
            if (window != nullptr)
                window->closeButtonPressed();
            else
                modal.exitModalState(99);
            return true;
        });
    EXPECT_EQ(ui::runModalDialog(body, "Sizes"), 0);
    EXPECT_TRUE(driver.isDone());
}

// The window manager shows the program's icon on every dialog, as on the main window, not its own generic one.
TEST(ModalDialogWindow, TheWindowGivesTheWindowManagerTheProgramsIcon)
{
    AlertDialogComponent body(AlertDialogComponent::okOnly, "Message");
    juce::Image icon;
    uitest::ModalDriver driver;
    driver.then(
        [&](juce::Component& modal)
        {
            if (auto* peer = modal.getPeer())
                icon = testsupport::windowIcon({}, (unsigned long) peer->getNativeHandle());
            modal.exitModalState(0);
            return true;
        });
    ui::runModalDialog(body, "Icon");
    ASSERT_TRUE(icon.isValid()) << "the window has no icon";
    const auto programIcon = ui::getImage("ApplicationIcon");
    EXPECT_EQ(icon.getBounds(), programIcon.getBounds());
    EXPECT_EQ(icon.getPixelAt(icon.getWidth() / 2, icon.getHeight() / 3),
              programIcon.getPixelAt(icon.getWidth() / 2, icon.getHeight() / 3));
}

// Escape in a dialog with no Cancel for it (an OK-only message) and the title bar's close end the dialog, and the
// window stays on the screen until the modal loop has returned: it keeps the keyboard until the loop hands it back.
// Hidden at once, the X server gave the keyboard to nobody meanwhile, and what the user typed next was lost.
TEST(ModalDialogWindow, EscapeAndCloseEndTheDialogWithTheWindowStillShown)
{
    const std::pair<const char*, std::function<void(juce::DocumentWindow&)>> endings[] = {
        {"Escape", [](juce::DocumentWindow& window) { window.keyPressed(juce::KeyPress(juce::KeyPress::escapeKey)); }},
        {"close", [](juce::DocumentWindow& window) { window.closeButtonPressed(); }},
    };
    for (const auto& [name, end] : endings)
    {
        SCOPED_TRACE(name);
        AlertDialogComponent body(AlertDialogComponent::okOnly, "Message");
        bool shownAtTheEnd = false;
        uitest::ModalDriver driver;
        driver.then(
            [&, end = end](juce::Component& modal)
            {
                auto* window = dynamic_cast<juce::DocumentWindow*>(&modal);
                if (window == nullptr || !window->isShowing())
                    return false;
                end(*window);
                shownAtTheEnd = !window->isCurrentlyModal(false) && window->isShowing();
                return true;
            });
        EXPECT_EQ(ui::runModalDialog(body, "Ending"), 0);
        EXPECT_TRUE(driver.isDone());
        EXPECT_TRUE(shownAtTheEnd);
    }
}
