/*
 * Tests the selection-status singletons: five row statuses run through one typed suite, and the
 * tab status has its own test. Each observer counts its calls and reads the singleton's state when
 * it is called, so a test can check that a burst of changes reaches every listener once, after the
 * message loop drains, carrying the latest value. The fixture deletes any instance before and
 * after each test, so each test starts from a fresh singleton with row 0 selected. Tests remove
 * their stack observers before returning.
 */
#include "tests/support/TestSupport.h"
#include "ui/kit/SelectedTabStatus.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

#include <gtest/gtest.h>

namespace
{
// One observer type per status, all counting calls and recording what they saw.
template <class Status> struct Traits;

// Method names the override of each Status##Observer. The observer copies selection from
// getInstance rather than taking it as an argument, so seen holds the state at delivery time, not
// at the setSelection call. onCall lets a test act during delivery, for example by removing
// listeners.
#define STATUS_TRAITS(Status, Method)                                                                                  \
    template <> struct Traits<ui::Status>                                                                              \
    {                                                                                                                  \
        struct Observer : ui::Status##Observer                                                                         \
        {                                                                                                              \
            int calls = 0;                                                                                             \
            std::vector<int> seen;                                                                                     \
            std::function<void()> onCall;                                                                              \
            void Method() override                                                                                     \
            {                                                                                                          \
                ++calls;                                                                                               \
                seen = ui::Status::getInstance()->selection;                                                           \
                if (onCall)                                                                                            \
                    onCall();                                                                                          \
            }                                                                                                          \
        };                                                                                                             \
    };

STATUS_TRAITS(SelectedProgramStatus, selectedProgramStatusChanged)
STATUS_TRAITS(SelectedUserOscStatus, selectedUserOscStatusChanged)
STATUS_TRAITS(SelectedUserModFXStatus, selectedUserModFXStatusChanged)
STATUS_TRAITS(SelectedUserDelFXStatus, selectedUserDelFXStatusChanged)
STATUS_TRAITS(SelectedUserRevFXStatus, selectedUserRevFXStatusChanged)
#undef STATUS_TRAITS

template <class Status> class RowSelectionStatusTest : public ::testing::Test
{
protected:
    using Observer = typename Traits<Status>::Observer;

    // getInstanceWithoutCreating avoids building an instance just to delete it; deleting a null
    // pointer does nothing when no test created one.
    void SetUp() override { delete Status::getInstanceWithoutCreating(); }
    void TearDown() override { delete Status::getInstanceWithoutCreating(); }
};

using RowStatuses = ::testing::Types<ui::SelectedProgramStatus, ui::SelectedUserOscStatus, ui::SelectedUserModFXStatus,
                                     ui::SelectedUserDelFXStatus, ui::SelectedUserRevFXStatus>;
// Each TYPED_TEST below runs once for every type in RowStatuses, with TypeParam set to that
// status.
TYPED_TEST_SUITE(RowSelectionStatusTest, RowStatuses);
} // namespace

TYPED_TEST(RowSelectionStatusTest, StartsWithRowZeroSelected)
{
    EXPECT_EQ(TypeParam::getInstance()->selection, std::vector<int>{0});
    // Repeated getInstance calls must return the one shared object.
    EXPECT_EQ(TypeParam::getInstance(), TypeParam::getInstance());
}

TYPED_TEST(RowSelectionStatusTest, BurstOfChangesIsDeliveredOnceWithTheLatestSelection)
{
    auto* status = TypeParam::getInstance();
    typename TestFixture::Observer first, second;
    status->addListener(&first);
    status->addListener(&second);

    status->setSelection({1, 2});
    status->setSelection({3});
    // Delivery is asynchronous, so the two setSelection calls merge into one notification carrying
    // {3}, not one per call.
    EXPECT_EQ(first.calls, 0); // nothing synchronously
    testsupport::drainMessageLoop();

    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 1);
    EXPECT_EQ(first.seen, std::vector<int>{3});

    // Setting an equal selection still notifies, which brings the count to 2, and the value stays
    // {3}.
    status->setSelection(status->selection); // the same selection still notifies
    testsupport::drainMessageLoop();
    EXPECT_EQ(first.calls, 2);
    EXPECT_EQ(status->selection, std::vector<int>{3});

    // An empty selection also notifies: second has had all three deliveries and sees an empty
    // vector.
    status->setSelection({});
    testsupport::drainMessageLoop();
    EXPECT_EQ(second.calls, 3);
    EXPECT_TRUE(second.seen.empty());

    status->removeListener(&first);
    status->removeListener(&second);
}

TYPED_TEST(RowSelectionStatusTest, ObserverLeavingDuringDeliveryDoesNotSkipTheNext)
{
    auto* status = TypeParam::getInstance();
    typename TestFixture::Observer leaving, next, last;
    // leaving removes itself inside its own callback. next and last must each still be called
    // once, and two listeners must remain afterwards.
    leaving.onCall = [&] { status->removeListener(&leaving); };
    status->addListener(&leaving);
    status->addListener(&next);
    status->addListener(&last);

    status->setSelection({4});
    testsupport::drainMessageLoop();

    EXPECT_EQ(leaving.calls, 1);
    EXPECT_EQ(next.calls, 1);
    EXPECT_EQ(last.calls, 1);
    EXPECT_EQ(status->getNumListeners(), 2);

    // An observer removed by an earlier one during delivery is not called.
    next.onCall = [&] { status->removeListener(&last); };
    // This time next removes last during delivery, so last stays at one call and only next is left
    // to remove at the end.
    status->setSelection({5});
    testsupport::drainMessageLoop();
    EXPECT_EQ(next.calls, 2);
    EXPECT_EQ(last.calls, 1);
    status->removeListener(&next);
}

// SelectedTabStatus carries tabIndex and tabName rather than a selection vector, so it needs its
// own observer instead of the typed suite.
TEST(SelectedTabStatus, TabChangesAreDeliveredOncePerBurst)
{
    struct Observer : ui::SelectedTabStatusObserver
    {
        int calls = 0;
        int seenIndex = -1;
        void selectedTabStatusChanged() override
        {
            ++calls;
            seenIndex = ui::SelectedTabStatus::getInstance()->tabIndex;
        }
    };

    auto* status = ui::SelectedTabStatus::getInstance();
    EXPECT_EQ(status->tabIndex, 0);
    EXPECT_TRUE(status->tabName.isEmpty());

    Observer observer;
    status->addListener(&observer);
    // The two setTab calls merge into one delivery, which sees index 5, and the name follows the
    // last call.
    status->setTab(1, "USER OSCILLATORS");
    status->setTab(5, "MICROTUNING");
    testsupport::drainMessageLoop();

    EXPECT_EQ(observer.calls, 1);
    EXPECT_EQ(observer.seenIndex, 5);
    EXPECT_EQ(status->tabName, "MICROTUNING");
    status->removeListener(&observer);
}
