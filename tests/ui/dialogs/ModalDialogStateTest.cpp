/*
 * Tests the shared modal-dialog flag and how its listeners are told of changes. Each test starts
 * from a fresh instance with an Observer registered, changes the flag, drains the message loop,
 * then checks what the observer recorded. The expected records show that calls arrive only after
 * the loop runs, and that they report the flag as it stands then, not each separate set.
 */
#include "tests/support/TestSupport.h"
#include "ui/dialogs/ModalDialogState.h"

#include <gtest/gtest.h>

namespace
{
struct Observer : ui::ModalDialogStateObserver
{
    std::vector<bool> seen;
    // Reads the flag when the callback runs, not when it was set. So a set followed by a clear
    // before the loop runs is recorded as the later value only.
    void modalDialogStateChanged() override
    {
        seen.push_back(ui::ModalDialogState::getInstance()->isModalDialogOpen());
    }
};

class ModalDialogStateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Deleting any existing instance first means getInstance builds a new one, so no flag or
        // listener from an earlier test carries over.
        delete ui::ModalDialogState::getInstanceWithoutCreating();
        state = ui::ModalDialogState::getInstance();
        state->addListener(&observer);
    }

    void TearDown() override { delete ui::ModalDialogState::getInstanceWithoutCreating(); }

    ui::ModalDialogState* state = nullptr;
    Observer observer;
};
} // namespace

TEST_F(ModalDialogStateTest, StartsClosedAndSetClearInOneTurnGivesOneCallSeeingClosed)
{
    EXPECT_FALSE(state->isModalDialogOpen());

    state->setModalDialogOpen(true);
    state->setModalDialogOpen(false);
    testsupport::drainMessageLoop();

    // Exactly one entry is expected: two changes in one turn give a single call, and that call
    // reads false.
    EXPECT_EQ(observer.seen, std::vector<bool>{false});
}

TEST_F(ModalDialogStateTest, BeginAndEndAroundAShownDialog)
{
    // Starting at true proves that beginModal writes false when no dialog was open.
    bool wasAlreadyOpen = true;
    state->beginModal(wasAlreadyOpen);
    EXPECT_FALSE(wasAlreadyOpen);
    EXPECT_TRUE(state->isModalDialogOpen());
    testsupport::drainMessageLoop(); // the dialog's own loop runs here

    state->endModal(wasAlreadyOpen);
    testsupport::drainMessageLoop();

    EXPECT_FALSE(state->isModalDialogOpen());
    EXPECT_EQ(observer.seen, (std::vector<bool>{true, false}));
}

TEST_F(ModalDialogStateTest, NestedBeginReportsOpenAndItsEndChangesNothing)
{
    bool outer = false;
    state->beginModal(outer);
    testsupport::drainMessageLoop();
    observer.seen.clear();

    bool inner = false;
    state->beginModal(inner);
    // A begin while already open reports true, and ending with that true leaves the flag set and
    // sends no call.
    EXPECT_TRUE(inner);
    state->endModal(inner);
    testsupport::drainMessageLoop();

    EXPECT_TRUE(state->isModalDialogOpen());
    EXPECT_TRUE(observer.seen.empty());

    // No nesting count: a plain clear wins even while the pair is in progress.
    state->setModalDialogOpen(false);
    testsupport::drainMessageLoop();
    EXPECT_FALSE(state->isModalDialogOpen());
    EXPECT_EQ(observer.seen, std::vector<bool>{false});
}
