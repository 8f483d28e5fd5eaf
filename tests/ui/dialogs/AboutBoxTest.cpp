// The about box, the debug window and the shell's images.
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "ui/dialogs/AboutComponent.h"
#include "ui/dialogs/DebugWindow.h"
#include "ui/dialogs/ModalDialogRunner.h"
#include "ui/kit/ImageLibrary.h"

#include <gtest/gtest.h>

// Looks images up by name: an unknown name yields an invalid image rather than a failure, so
// callers must check isValid().
TEST(ShellImages, AreDrawnAtTheirSizeOnceAndHandedOutByName)
{
    const auto names = ui::getImageNames();
    EXPECT_TRUE(names.contains("ApplicationIcon"));
    EXPECT_TRUE(names.contains("AboutPicture"));
    EXPECT_FALSE(ui::getImage("NoSuchImage").isValid());

    const auto icon = ui::getImage("ApplicationIcon");
    EXPECT_EQ(icon.getBounds(), juce::Rectangle<int>(0, 0, 128, 128));
    EXPECT_EQ(icon.getPixelAt(1, 1).getAlpha(), 0);     // rounded corner
    EXPECT_EQ(icon.getPixelAt(64, 64).getAlpha(), 255);   // solid tile
    // juce::Image equality compares the shared pixel data, not the pixels, so this passes only if
    // the second lookup hands back the same image instead of drawing it again.
    EXPECT_EQ(ui::getImage("ApplicationIcon"), icon);     // drawn once

    const auto about = ui::getImage("AboutPicture");
    EXPECT_EQ(about.getBounds(), juce::Rectangle<int>(0, 0, 1200, 800)); // twice the 600 x 400 it is shown at
    // The title at the top left is light on the dark picture.
    int light = 0;
    // Samples every second pixel of the title area, 260 columns by 65 rows or 16900 samples, and
    // needs over 500 bright ones; the far top-right corner must stay dark.
    for (int y = 80; y < 210; y += 2)
        for (int x = 80; x < 600; x += 2)
            light += about.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(light, 500);
    EXPECT_LT(about.getPixelAt(1180, 20).getBrightness(), 0.3f);
}

TEST(AboutBox, ShowsThePictureWithTheVersionAndClosesOnAClick)
{
    AboutComponent about;
    // The box sizes itself on construction, with no setSize from the caller.
    EXPECT_EQ(about.getBounds(), juce::Rectangle<int>(0, 0, 600, 400));
    auto& label = about.getVersionLabel();
    EXPECT_EQ(label.getText(), "version: 1.1.1");
    // The label sits at the bottom right: 344 + 246 ends at 590, 10 px short of the 600 width, and
    // 368 + 24 ends at 392, 8 px above the bottom.
    EXPECT_EQ(label.getBounds(), juce::Rectangle<int>(344, 368, 246, 24));
    EXPECT_EQ(label.getJustificationType(), juce::Justification::centredRight);
    EXPECT_FLOAT_EQ(label.getFont().getHeight(), 15.0f);

    // At scale 1 the snapshot's pixels line up with component coordinates, so the loop below scans
    // exactly the label's bounds.
    const auto image = about.createComponentSnapshot(about.getLocalBounds(), true, 1.0f);
    int versionPixels = 0;
    for (int y = 368; y < 392; ++y)
        for (int x = 344; x < 590; ++x)
            versionPixels += image.getPixelAt(x, y).getBrightness() > 0.8f ? 1 : 0;
    EXPECT_GT(versionPixels, 50);

    // Queued before the modal run starts, so it fires from inside the modal loop, where the
    // topmost modal component is the dialog window holding the box; the synthetic mouse-down at
    // its centre is what ends the run with 0.
    juce::MessageManager::callAsync(
        []
        {
            if (auto* modal = juce::ModalComponentManager::getInstance()->getModalComponent(0))
                if (auto* box = dynamic_cast<AboutComponent*>(
                        dynamic_cast<juce::DialogWindow*>(modal)->getContentComponent()))
                {
                    const auto where = box->getLocalBounds().getCentre().toFloat();
                    box->mouseDown(juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), where, {},
                                                    1.0f, 0, 0, 0, 0, box, box, juce::Time::getCurrentTime(), where,
                                                    juce::Time::getCurrentTime(), 1, false));
                }
        });
    EXPECT_EQ(ui::runModalDialog(about, "About"), 0);
}

TEST(DebugWindow, OpensOnceClosesOnALaterTurnAndOpensAgain)
{
    auto* manager = x47390_debug::DebugWindowManager::getInstance();
    // Opening twice must reuse the window, not make a second one.
    manager->openDebugWindow();
    auto* window = manager->getWindow();
    ASSERT_NE(window, nullptr);
    manager->openDebugWindow();
    EXPECT_EQ(manager->getWindow(), window);
    EXPECT_EQ(window->getName(), "Debug Window");
    EXPECT_FALSE(window->isUsingNativeTitleBar());
    EXPECT_TRUE(window->isVisible());
    ASSERT_NE(window->getPeer(), nullptr);
    EXPECT_TRUE(testsupport::windowIcon({}, (unsigned long) window->getPeer()->getNativeHandle()).isValid());
    ASSERT_NE(window->getContentComponent(), nullptr);
    EXPECT_EQ(window->getContentComponent()->getBounds().getWidth(), 600);
    EXPECT_EQ(window->getContentComponent()->getBounds().getHeight(), 400);

    window->closeButtonPressed();
    // The close is deferred: the window still exists right after the callback and goes only once
    // the message loop turns.
    EXPECT_NE(manager->getWindow(), nullptr); // not inside its own callback
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return manager->getWindow() == nullptr; }));
    manager->openDebugWindow();
    EXPECT_NE(manager->getWindow(), nullptr);
    delete manager;
}
