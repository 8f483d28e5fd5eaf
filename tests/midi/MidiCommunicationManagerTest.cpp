/*
 * Tests the background senders of MidiCommunicationManager, which push the current program, user
 * scale and user octave to the instrument, and how they share the port object with modal
 * transfers. A SimulatedInstrument sits on a VirtualMidiFabric, and each test reads its log of
 * received messages. ManagerTest opens the ports as a first transfer would. holdIdentityRequests
 * parks the instrument's receive callback on each identity request, so a send is known to be
 * mid-way until identityRelease is signalled. SendBeforeAnyTransfer starts instead after a search
 * that found nothing. Each TearDown deletes the communication manager before the device manager
 * and drains the message loop before clearing the backend.
 */
#include "data/ApplicationUndoManager.h"
#include "data/CurrentProgramData.h"
#include "data/DataCenter.h"
#include "midi/MidiCommunicationManager.h"
#include "midi/MidiDeviceManager.h"
#include "midi/SysExMessages.h"
#include "platform/midi/VirtualMidiFabric.h"
#include "tests/support/TestSupport.h"
#include "tools/simulator/FabricInstrument.h"
#include "ui/dialogs/MidiCommunicationDialog.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/programs/SelectedProgramStatus.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using simulator::MessageKind;
using x47390_midi::MidiCommunicationManager;

namespace
{
// Default program data that differs only by its name, so the bytes that reach the instrument show
// which selection was sent.
x47390_data::ProgramData programNamed(const juce::String& name)
{
    x47390_data::ProgramData program;
    program.setName(name);
    return program;
}

// Copies the program's binary into the simulator's byte type so it compares directly with what the
// instrument stored.
simulator::Bytes binaryOf(const x47390_data::ProgramData& program)
{
    return simulator::Bytes(program.binary.begin(), program.binary.end());
}

// A transfer whose work is the test's lambda. With no body it returns 0, which isSuccess counts as
// success. It cannot be cancelled, so the dialog offers no cancel step.
struct ProbeProcess : midi::MidiCommunicationProcess
{
    int execute() override { return body ? body() : 0; }
    bool isSuccess(int result) override { return result == 0; }
    juce::String getTitle() override { return "Probe"; }
    bool isCancellable() override { return false; }
    std::function<int()> body;
};

// The simulated instrument on a virtual fabric, its ports open on the port object as after a first transfer.
struct ManagerTest : ::testing::Test
{
    // The fabric becomes the default backend before the device manager singleton is created, so
    // the port object sees the simulated device "sonavire - Port 1". isConnected is set by hand to
    // mimic a finished transfer.
    void SetUp() override
    {
        platform::midi::MidiBackend::setDefault(fabric);
        device = midi::MidiDeviceManager::getInstance();
        device->familyCode = 0x0135;
        device->isAutoScan = false;
        device->midiInPortName = device->midiOutPortName = "sonavire - Port 1";
        ASSERT_TRUE(device->getMidi().openInput(0));
        ASSERT_TRUE(device->getMidi().openOutput(0));
        device->isConnected = true;
        manager = MidiCommunicationManager::getInstance();
    }

    void TearDown() override
    {
        // Signalled first so a receive callback still parked in holdIdentityRequests lets go;
        // otherwise a sender stuck in its exchange could hold up the deletions below.
        identityRelease.signal();
        delete MidiCommunicationManager::getInstanceWithoutCreating();
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        testsupport::drainMessageLoop();
        platform::midi::MidiBackend::setDefault(nullptr);
    }

    // True only when all three sender threads (program, scale, octave) have stopped.
    bool sendersIdle()
    {
        return !manager->getProgramSender().isThreadRunning() && !manager->getTuneScaleSender().isThreadRunning() &&
               !manager->getTuneOctSender().isThreadRunning();
    }

    bool waitUntilIdle()
    {
        // Runs the message loop under the default time-out; false means some sender was still
        // running when it ran out.
        return testsupport::runMessageLoopUntil([&] { return sendersIdle(); });
    }

    // The programs that reached the instrument's edit buffer, in order.
    std::vector<simulator::Bytes> currentProgramMessages()
    {
        // Keeps only the currentProgram messages, in the order the instrument logged them.
        std::vector<simulator::Bytes> found;
        for (const auto& received : instrument.getReceived())
            if (received.kind == MessageKind::currentProgram)
                found.push_back(received.bytes);
        return found;
    }

    simulator::Bytes currentProgramMessage(const x47390_data::ProgramData& program)
    {
        // The exact message expected for a program, built for device 0 and family 0x0135 as set in
        // SetUp.
        return x47390_midi::makeCurrentProgram(0, 0x0135, program.binary.data());
    }

    // The instrument takes each identity request only once identityRelease is signalled; identityHeld is
    // signalled as one arrives. A send is then surely under way.
    void holdIdentityRequests()
    {
        // identityRelease is a manual-reset event: once signalled it stays open, so every later
        // request passes until the next reset.
        identityRelease.reset();
        attached.getDevice().setReceiver(
            [this](int, const std::uint8_t* data, size_t size)
            {
                // Second byte 0x7E marks universal non-real-time SysEx, which includes the
                // identity request; such a message blocks the fabric's delivery before the
                // instrument sees it.
                if (size > 1 && data[1] == 0x7E)
                {
                    identityHeld.signal();
                    // Waits with no limit; only the test or TearDown ends it.
                    identityRelease.wait(-1);
                }
                instrument.receiveBytes(data, size);
            });
    }

    juce::WaitableEvent identityHeld;
    juce::WaitableEvent identityRelease{true};

    // Declaration order matters: the fabric and instrument exist before attached is built from
    // them, and attached is destroyed before them.
    std::shared_ptr<platform::midi::VirtualMidiFabric> fabric = platform::midi::VirtualMidiFabric::create();
    simulator::SimulatedInstrument instrument;
    simulator::FabricInstrument attached{fabric, instrument};
    midi::MidiDeviceManager* device = nullptr;
    MidiCommunicationManager* manager = nullptr;
};
} // namespace

TEST_F(ManagerTest, SendsTheCurrentProgramInTheBackground)
{
    const auto program = programNamed("Background");
    manager->transmitCurrentProgram(program);
    ASSERT_TRUE(waitUntilIdle());
    // One identity request for one send: the background send checks the instrument's identity
    // before sending the program.
    EXPECT_EQ(instrument.getCount(MessageKind::identityRequest), 1);
    EXPECT_EQ(instrument.getCurrentProgram(), binaryOf(program));
    EXPECT_EQ(currentProgramMessages(), std::vector<simulator::Bytes>{currentProgramMessage(program)});
}

TEST_F(ManagerTest, ThreeQuickSelectionsSendTheFirstAndTheThird)
{
    // The first send is held at its identity request. The second and third arrive while it is busy
    // and only the latest pending one survives, so three selections give two messages, First then
    // Third.
    holdIdentityRequests();
    const auto first = programNamed("First"), second = programNamed("Second"), third = programNamed("Third");
    manager->transmitCurrentProgram(first);
    ASSERT_TRUE(identityHeld.wait(testsupport::hangMs));
    manager->transmitCurrentProgram(second);
    manager->transmitCurrentProgram(third);
    identityRelease.signal();
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(currentProgramMessages(),
              std::vector<simulator::Bytes>({currentProgramMessage(first), currentProgramMessage(third)}));
    EXPECT_EQ(instrument.getCurrentProgram(), binaryOf(third));
}

TEST_F(ManagerTest, TuningsTravelToTheEditBufferWithoutTheirTexts)
{
    x47390_data::TuneScaleData scale;
    // Every third note is set. For example, i=0 gives 2, i=3 gives 3 and i=6 gives 4. The hash is
    // recomputed after the notes change.
    for (size_t i = 0; i < scale.notes.size(); i += 3)
        scale.notes[i] = std::uint8_t((i / 3 + 2) & 0x7F);
    scale.updateHash();
    // Set after the hash and expected to stay local: the pending copy checked below has an empty
    // comment.
    scale.information.comment = "stays here";
    x47390_data::TuneOctData octave;
    octave.notes[3] = 0x40;
    octave.updateHash();
    const auto program = programNamed("Together");

    // Handed over at one moment, the three are sent concurrently by their own senders.
    manager->transmitCurrentProgram(program);
    manager->transmitCurrentTuneScale(scale);
    manager->transmitCurrentTuneOct(octave);
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(instrument.getCurrentProgram(), binaryOf(program));
    EXPECT_EQ(instrument.getCurrentScale(), simulator::Bytes(scale.notes.begin(), scale.notes.end()));
    EXPECT_EQ(instrument.getCurrentOctave(), simulator::Bytes(octave.notes.begin(), octave.notes.end()));
    EXPECT_EQ(instrument.getCount(MessageKind::currentScale), 1);
    EXPECT_EQ(instrument.getCount(MessageKind::currentOctave), 1);
    EXPECT_TRUE(manager->getPendingTuneScale().information.comment.isEmpty());
    for (const auto& received : instrument.getReceived())
    {
        if (received.kind == MessageKind::currentScale)
        {
            // Byte 7 of the scale message selects the slot, and it must be the edit buffer, not a
            // numbered user scale.
            EXPECT_EQ(received.bytes[7], x47390_midi::editBufferIndex);
        }
    }
}

TEST_F(ManagerTest, ATransferWaitsForTheSendUnderWayAndDropsWhatIsPending)
{
    holdIdentityRequests();
    manager->transmitCurrentProgram(programNamed("Under way"));
    ASSERT_TRUE(identityHeld.wait(testsupport::hangMs));
    manager->transmitCurrentProgram(programNamed("Pending"));
    // The send under way is let go only once the transfer has begun to stop the senders.
    std::thread releaser(
        [&]
        {
            // Spins until executeProcess has told the program sender to stop. Only then does the
            // held send finish, so the transfer must wait for it.
            while (!manager->getProgramSender().threadShouldExit())
                std::this_thread::yield();
            identityRelease.signal();
        });

    manager->isCommunicating = true;
    std::atomic<int> sentBeforeTransfer{-1};
    juce::WaitableEvent observed;
    ProbeProcess transfer;
    transfer.body = [&]
    {
        sentBeforeTransfer = instrument.getCount(MessageKind::currentProgram);
        observed.wait(testsupport::hangMs);
        return 0;
    };
    bool modalWhileRunning = false;
    // Runs on the message loop while the transfer's dialog is up. It records the modal state and
    // then frees the body, which was blocked on observed.
    juce::Timer::callAfterDelay(1,
                                [&]
                                {
                                    modalWhileRunning = ui::ModalDialogState::getInstance()->isModalDialogOpen();
                                    observed.signal();
                                });
    EXPECT_EQ(manager->executeProcess(&transfer), 0);
    releaser.join();
    EXPECT_TRUE(modalWhileRunning);
    EXPECT_FALSE(ui::ModalDialogState::getInstance()->isModalDialogOpen());
    EXPECT_EQ(sentBeforeTransfer, 1); // the send under way had ended when the transfer started

    // A selection during the transfer is never sent, not even afterwards.
    manager->transmitCurrentProgram(programNamed("During"));
    manager->isCommunicating = false;
    testsupport::drainMessageLoop();
    EXPECT_TRUE(sendersIdle());
    // Only "Under way" went out. "Pending" was dropped by the transfer and "During" by the flag.
    EXPECT_EQ(currentProgramMessages(),
              std::vector<simulator::Bytes>{currentProgramMessage(programNamed("Under way"))});

    // Selecting it again sends it.
    manager->transmitCurrentProgram(programNamed("During"));
    ASSERT_TRUE(waitUntilIdle());
    EXPECT_EQ(instrument.getCurrentProgram(), binaryOf(programNamed("During")));
}

// The port goes only once a background send under way through it has ended.
TEST_F(ManagerTest, ThePortOutlivesTheSendUnderWay)
{
    holdIdentityRequests();
    manager->transmitCurrentProgram(programNamed("Under way"));
    ASSERT_TRUE(identityHeld.wait(testsupport::hangMs));
    // The send is let go once the sender is told to stop, or after a hang's time when nothing stops it.
    std::atomic<bool> checked{false};
    // Bounded by hangMs so the test cannot hang if deletion never stops the sender. checked ends
    // the wait once the deletion has returned.
    std::thread releaser(
        [&]
        {
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(testsupport::hangMs);
            while (!manager->getProgramSender().threadShouldExit() && !checked && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            identityRelease.signal();
        });
    // Deleting the device manager must stop the program sender and wait for its send. The check
    // below runs after it returns.
    delete midi::MidiDeviceManager::getInstanceWithoutCreating();
    EXPECT_FALSE(manager->getProgramSender().isThreadRunning());
    checked = true;
    releaser.join();
}

TEST_F(ManagerTest, ExecuteProcessReportsFailureAndUnopenablePorts)
{
    ProbeProcess failing;
    // Any failing result is reported by executeProcess as 1. Here 3 stands for a time-out, with
    // its matching status text.
    failing.body = [&]
    {
        failing.setStatusMessage(getCommunicationErrorMessage(3));
        return 3;
    };
    auto clickOkWhenShown = []
    {
        if (auto* window = dynamic_cast<midi::DialogWithNoCloseButton*>(
                juce::ModalComponentManager::getInstance()->getModalComponent(0)))
            for (auto* c : window->getContentComponent()->getChildren())
                if (c->getName() == "Button" && c->isVisible() && c->isEnabled())
                    if (auto* button = dynamic_cast<juce::Button*>(c))
                        button->triggerClick();
    };
    // Presses the dialog's visible, enabled button every 10 ms so the modal error dialog closes
    // and executeProcess can return.
    struct Clicker : juce::Timer
    {
        std::function<void()> fn;
        void timerCallback() override { fn(); }
    } clicker;
    clicker.fn = clickOkWhenShown;
    clicker.startTimer(10);
    EXPECT_EQ(manager->executeProcess(&failing), 1);

    // Ports that cannot be opened: the process never runs.
    device->getMidi().closeInput();
    device->getMidi().closeOutput();
    device->isConnected = false;
    // With the ports closed, no connection and an unknown input name, opening fails before the
    // process would run.
    device->midiInPortName = "gone";
    bool ran = false;
    ProbeProcess probe;
    probe.body = [&]
    {
        ran = true;
        return 0;
    };
    EXPECT_EQ(manager->executeProcess(&probe), 1);
    EXPECT_FALSE(ran);
}

TEST_F(ManagerTest, WithoutAnOutputASendEndsQuietlyAfterTheTimeOut)
{
    device->getMidi().closeOutput();
    const auto start = juce::Time::getMillisecondCounter();
    manager->transmitCurrentProgram(programNamed("Nowhere"));
    ASSERT_TRUE(waitUntilIdle());
    // At least 2900 ms elapsed: the send waited out its reply time-out instead of failing at once,
    // and nothing reached the instrument.
    EXPECT_GE(juce::Time::getMillisecondCounter() - start, 2900u);
    EXPECT_TRUE(instrument.getReceived().empty());
}

TEST_F(ManagerTest, TheCurrentProgramHolderSendsTheSelectedProgram)
{
    auto& library = x47390_data::DataCenter::getInstance()->getLibraryData();
    library.getProgramData(7).setName("Seventh");
    library.getProgramData(9).setName("Ninth");
    auto* holder = x47390_data::CurrentProgramData::getInstance(); // starts at program 0, sending nothing

    // Only a change of selection sends: 7, then 7 again (ignored), then no program (ignored), then
    // 9 gives exactly two messages.
    holder->setLibraryProgram(7);
    ASSERT_TRUE(waitUntilIdle());
    holder->setLibraryProgram(7); // already current: nothing goes out
    holder->clearProgram();       // no program: nothing goes out
    ASSERT_TRUE(waitUntilIdle());
    holder->setLibraryProgram(9);
    ASSERT_TRUE(waitUntilIdle());

    EXPECT_EQ(currentProgramMessages(),
              std::vector<simulator::Bytes>({currentProgramMessage(library.getProgramData(7)),
                                             currentProgramMessage(library.getProgramData(9))}));
    EXPECT_EQ(instrument.getCurrentProgram(), binaryOf(library.getProgramData(9)));

    // Singletons this test created, deleted so that later tests start without them.
    delete x47390_data::CurrentProgramData::getInstanceWithoutCreating();
    delete ui::SelectedProgramStatus::getInstanceWithoutCreating();
    delete x47390_data::DataCenter::getInstanceWithoutCreating();
    delete application::ApplicationUndoManager::getInstanceWithoutCreating();
}

namespace
{
// No transfer has opened the ports yet, and the search at start found nothing: the instrument was off.
struct SendBeforeAnyTransfer : ::testing::Test
{
    void SetUp() override
    {
        platform::midi::MidiBackend::setDefault(fabric);
        device = midi::MidiDeviceManager::getInstance();
        device->familyCode = 0x0135;
        // No device is on the fabric yet, so the search ends with nothing found.
        ASSERT_TRUE(device->startDeviceScan());
        ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return device->isScanDone; }));
        ASSERT_FALSE(device->getScanner().isFound);
        manager = MidiCommunicationManager::getInstance();
    }

    void TearDown() override
    {
        delete MidiCommunicationManager::getInstanceWithoutCreating();
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        testsupport::drainMessageLoop();
        platform::midi::MidiBackend::setDefault(nullptr);
        // Cleared by hand so the next test starts with the global scan flag clear.
        midi::midiDeviceScanInProgress = false;
    }

    // The search counts as over once the scanner has stopped.
    bool searchEnded() { return !device->getScanner().isScanning(); }

    std::shared_ptr<platform::midi::VirtualMidiFabric> fabric = platform::midi::VirtualMidiFabric::create();
    midi::MidiDeviceManager* device = nullptr;
    MidiCommunicationManager* manager = nullptr;
};
} // namespace

// A selection searches again as a transfer does: still off, nothing can be sent and the copy is dropped (no send
// waits for an answer); switched on, the first selection after reaches it, the tunings alike.
TEST_F(SendBeforeAnyTransfer, TheCurrentDataSearchesAgainAndReachesAnInstrumentSwitchedOnSince)
{
    manager->transmitCurrentProgram(programNamed("Nowhere"));
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return searchEnded(); }));
    testsupport::drainMessageLoop();
    // The copy was dropped, not kept for later: nothing is pending and no sender thread remains.
    EXPECT_FALSE(manager->getProgramSender().isPending());
    EXPECT_FALSE(manager->getProgramSender().isThreadRunning());
    EXPECT_FALSE(device->isConnected);

    simulator::SimulatedInstrument instrument;
    simulator::FabricInstrument attached(fabric, instrument);
    x47390_data::TuneOctData octave;
    octave.notes[5] = 0x21;
    octave.updateHash();
    // Handed over while the search runs: the latest program goes once the instrument has answered.
    manager->transmitCurrentProgram(programNamed("First"));
    manager->transmitCurrentProgram(programNamed("Second"));
    manager->transmitCurrentTuneOct(octave);
    EXPECT_TRUE(device->getScanner().isScanning());
    ASSERT_TRUE(testsupport::runMessageLoopUntil(
        [&]
        {
            return instrument.getCurrentProgram() == binaryOf(programNamed("Second"))
                   && instrument.getCurrentOctave() == simulator::Bytes(octave.notes.begin(), octave.notes.end());
        }));
    EXPECT_EQ(instrument.getCount(MessageKind::searchRequest), 1);
    EXPECT_EQ(instrument.getCount(MessageKind::currentProgram), 1);
    EXPECT_TRUE(device->isConnected);
}

// A transfer that starts while a selection waits for the search drops it: the port never carries both.
TEST_F(SendBeforeAnyTransfer, ATransferDropsWhatWaitsForTheSearch)
{
    simulator::SimulatedInstrument instrument;
    simulator::FabricInstrument attached(fabric, instrument);
    manager->transmitCurrentProgram(programNamed("Dropped"));
    // Sets the flag and stops the senders in the order a transfer's start does, while the
    // selection still waits for the search.
    manager->isCommunicating = true;
    manager->stopBackgroundSends(); // as a transfer's start does
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return searchEnded(); }));
    testsupport::drainMessageLoop();
    manager->isCommunicating = false;
    EXPECT_FALSE(manager->getProgramSender().isThreadRunning());
    // No identity request: the dropped copy never started its send, even though the instrument was
    // present.
    EXPECT_EQ(instrument.getCount(MessageKind::identityRequest), 0);
}
