// Where a stored window rectangle opens: kept while the user can reach it, otherwise brought onto a screen
// with its title bar there.
#include "ui/shell/WindowPlacement.h"

#include <gtest/gtest.h>

// A single loop over the case table runs every placement, so a new rule is covered by adding a
// row.
TEST(BringOntoScreens, KeepsWhatCanBeReachedAndMovesTheRestOntoAScreen)
{
    // This screen is listed first wherever screens are given, and a window off every screen lands
    // on it, even when another, like the left screen, is nearer.
    const juce::Rectangle<int> screen(0, 0, 1280, 1024);
    const juce::Rectangle<int> second(1280, 0, 1920, 1080);
    // Screens left of and above the main one, and one right of it whose top is lower.
    const juce::Rectangle<int> left(-1920, 0, 1920, 1080);
    const juce::Rectangle<int> above(0, -1080, 1920, 1080);
    // Its top at 200 lies below the title bar of a window at y 150, which spans y 126 to 150, so
    // in the last two cases only the main screen holds that title bar.
    const juce::Rectangle<int> lower(1280, 200, 1920, 1080);
    // top, left, bottom, right
    const juce::BorderSize<int> frame(24, 2, 4, 2);
    // Without a frame there is no title bar to reach: a window at y 10 stays, and one at y -1 only
    // moves down to 0 to bring its top row on.
    const juce::BorderSize<int> none;
    struct Case
    {
        const char* what;
        juce::Rectangle<int> stored;
        // A border around the stored rectangle that also ends up on screen when a window is moved
        // back, as in 1280 - 400 - 2 = 878 on the right and 1024 - 300 - 4 = 720 at the bottom.
        juce::BorderSize<int> frame;
        juce::Array<juce::Rectangle<int>> screens;
        juce::Rectangle<int> expected;
    };
    // At x 1080 a 400-wide window shows 200 columns, exactly half, and stays; at 1081 it shows 199
    // and moves. The framed title bar spans x - 2 to x + 402. At 1182 it has 100 columns on the
    // main screen and stays; at 1183 it has 99 and moves onto the lower screen, which it overlaps
    // most, to 1280 + 2 and 200 + 24.
    const Case cases[] = {
        {"fully on the screen", {100, 100, 400, 300}, frame, {screen}, {100, 100, 400, 300}},
        {"fully on, no frame", {100, 100, 400, 300}, none, {screen}, {100, 100, 400, 300}},
        {"partly off the right, most of it shows", {1000, 100, 400, 300}, frame, {screen}, {1000, 100, 400, 300}},
        {"mostly off the right", {1200, 100, 400, 300}, frame, {screen}, {878, 100, 400, 300}},
        {"mostly off the bottom", {100, 900, 400, 300}, frame, {screen}, {100, 720, 400, 300}},
        {"partly off the left, title bar reachable", {-100, 100, 400, 300}, frame, {screen}, {-100, 100, 400, 300}},
        {"mostly off the left", {-350, 100, 400, 300}, frame, {screen}, {2, 100, 400, 300}},
        {"title bar above the top", {100, 10, 400, 300}, frame, {screen}, {100, 24, 400, 300}},
        {"at the top with no frame to reach", {100, 10, 400, 300}, none, {screen}, {100, 10, 400, 300}},
        {"off every screen: onto the main one", {5000, 3000, 400, 300}, frame, {screen}, {878, 720, 400, 300}},
        {"on the second screen", {1500, 100, 400, 300}, frame, {screen, second}, {1500, 100, 400, 300}},
        {"across both screens", {1100, 100, 400, 300}, frame, {screen, second}, {1100, 100, 400, 300}},
        {"mostly off the second screen: onto it",
         {1500, 1000, 400, 300},
         frame,
         {screen, second},
         {1500, 776, 400, 300}},
        {"the second screen gone", {1500, 100, 400, 300}, frame, {screen}, {878, 100, 400, 300}},
        {"larger than the screen, most of it on", {100, 100, 1500, 1200}, frame, {screen}, {100, 100, 1500, 1200}},
        {"larger than the screen: its top left inside", {300, 300, 1500, 1200}, frame, {screen}, {2, 24, 1500, 1200}},
        {"no screens", {5000, 3000, 400, 300}, frame, {}, {5000, 3000, 400, 300}},
        {"exactly half shown", {1080, 100, 400, 300}, frame, {screen}, {1080, 100, 400, 300}},
        {"a column less than half shown", {1081, 100, 400, 300}, frame, {screen}, {878, 100, 400, 300}},
        {"mostly off the right, no frame", {1200, 100, 400, 300}, none, {screen}, {880, 100, 400, 300}},
        {"no frame, the top row above the screen", {100, -1, 400, 300}, none, {screen}, {100, 0, 400, 300}},
        {"larger than the screen, no frame", {300, 300, 1500, 1200}, none, {screen}, {0, 0, 1500, 1200}},
        {"narrow, hanging off the bottom with its title bar on",
         {100, 800, 60, 300},
         frame,
         {screen},
         {100, 800, 60, 300}},
        {"narrow, its title bar partly off the side", {1230, 100, 60, 300}, frame, {screen}, {1218, 100, 60, 300}},
        {"below the main screen, where the taller second one does not reach",
         {700, 900, 400, 300},
         frame,
         {screen, second},
         {700, 720, 400, 300}},
        {"on a screen left of the main one", {-1500, 100, 400, 300}, frame, {screen, left}, {-1500, 100, 400, 300}},
        {"mostly off the left screen: onto it", {-2200, 100, 400, 300}, frame, {screen, left}, {-1918, 100, 400, 300}},
        {"off every screen: onto the main one, not the nearest",
         {-5000, 100, 400, 300},
         frame,
         {screen, left},
         {2, 100, 400, 300}},
        {"across the main screen and one above it",
         {100, -100, 400, 300},
         frame,
         {screen, above},
         {100, -100, 400, 300}},
        {"title bar above the upper screen's top",
         {100, -1070, 400, 300},
         frame,
         {screen, above},
         {100, -1056, 400, 300}},
        {"title bar 100 wide on the main screen, beside a lower one",
         {1182, 150, 400, 300},
         frame,
         {screen, lower},
         {1182, 150, 400, 300}},
        {"title bar 99 wide on the main screen: onto the lower one it overlaps most",
         {1183, 150, 400, 300},
         frame,
         {screen, lower},
         {1282, 224, 400, 300}},
    };
    for (const auto& entry : cases)
    {
        const auto placed = ui::bringOntoScreens(entry.stored, entry.screens, entry.frame);
        // Printing the placed rectangle next to the case name shows where a failing window went.
        EXPECT_EQ(placed, entry.expected) << entry.what << ": " << placed.toString();
    }
}
