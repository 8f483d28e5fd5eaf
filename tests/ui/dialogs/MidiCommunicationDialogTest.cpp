/*
 * Drives the MIDI communication dialog through its modal run against a scripted process and a
 * virtual MIDI fabric with a simulated instrument. The tests check its layout, texts, buttons,
 * keys and window hints, and how it opens ports before a transfer. Each test gives a
 * ScriptedProcess a body that runs on the dialog's thread, then calls run(). run() starts a
 * ModalScript whose timer feeds steps to the dialog inside runModal's loop until every step has
 * returned true. Bodies and steps hand off through the process's gate event, so a body waits in a
 * known state until a step has checked the dialog and signalled it on. The fixture rebuilds the
 * device manager singleton and the instrument's attachment in SetUp, and the loop tests call
 * TearDown and SetUp themselves between cases.
 */
#include "midi/MidiDeviceManager.h"
#include "platform/midi/VirtualMidiFabric.h"
#include "settings/CJQZResource.h"
#include "tests/midi/TransferTestSupport.h"
#include "tests/support/RealProgram.h"
#include "tests/support/TestSupport.h"
#include "tools/simulator/FabricInstrument.h"
#include "ui/dialogs/MidiCommunicationDialog.h"
#include "ui/kit/FontLibrary.h"

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <vector>

using midi::MidiCommunicationDialog;
using platform::midi::VirtualMidiFabric;

namespace
{
// Reads the localised string for a key from the same resource the dialog reads, so expectations
// follow the resource. Tests also check that a key's text is not empty, so a missing key cannot
// pass by comparing equal empty strings.
juce::String text(const char* key)
{
    return CJQZResource::getInstance()->getString(key);
}

// A process whose run the test scripts.
struct ScriptedProcess : midi::MidiCommunicationProcess
{
    // Counts each run and hands control to the scripted body; with no body set the run returns 0,
    // which isSuccess takes as success.
    int execute() override
    {
        ++executions;
        return body ? body(*this) : 0;
    }
    // Only 0 counts as success; fail() returns the code it is given, and the tests pass it nonzero
    // codes.
    bool isSuccess(int result) override { return result == 0; }
    // The tests expect the dialog's window to carry this title as its name.
    juce::String getTitle() override { return "Test Transfer"; }
    // The dialog reads this to decide whether Cancel is offered; the failure tests set it to false
    // and expect no Cancel button.
    bool isCancellable() override { return cancellable; }

    // Reports a failure the way the transfer processes do.
    int fail(int code)
    {
        setStatusMessage(getCommunicationErrorMessage(code));
        // Code 1 is the cancelled case and gets only a status text. Every other code also sets a
        // detail text, which grows the dialog to 193 pixels, as FailuresShowTheirTextsBehindOk
        // checks.
        if (code != 1)
            setDetailMessage(getCommunicationErrorDetail(code));
        return code;
    }

    // Waits for the user's cancel (the thread's exit request) without polling.
    bool waitForCancel(int timeoutMs)
    {
        // Told when the communication thread is asked to exit; signalling the event from here
        // wakes the wait below at once.
        struct ExitGate : juce::Thread::Listener
        {
            juce::WaitableEvent signalled;
            void exitSignalSent() override { signalled.signal(); }
        } gate;
        // The listener is registered before isCancelRequested is checked, so a request that
        // arrives between the check and the wait still signals the event. It is removed again
        // before the gate goes out of scope.
        communicationThread->addListener(&gate);
        // Returns at once when cancel was already requested. A timeout of -1 waits without limit,
        // and false means the time ran out without a cancel.
        const bool cancelled = isCancelRequested() || gate.signalled.wait(timeoutMs);
        communicationThread->removeListener(&gate);
        return cancelled;
    }

    // The run shows "Writing" until the user cancels it, then fails as cancelled.
    void writeUntilCancelled()
    {
        // sawCancel records whether the cancel came within hangMs, so tests can tell a real cancel
        // from a timeout; fail(1) reports the run as cancelled either way.
        body = [](ScriptedProcess& p)
        {
            p.setStatusMessage("Writing");
            p.sawCancel = p.waitForCancel(testsupport::hangMs);
            return p.fail(1);
        };
    }

    // Run on the communication thread by execute(); left empty, execute returns 0.
    std::function<int(ScriptedProcess&)> body;
    bool cancellable = true;
    // Atomic because the body writes it on the communication thread while the test thread reads it
    // after the run.
    std::atomic<bool> sawCancel{false};
    // Atomic because the test thread reads it while the process may still be running, for example
    // when polling for executions == 1.
    std::atomic<int> executions{0};
    // Lets a body wait in a known state until a step signals it. Each wait is bounded by hangMs,
    // so a step that never signals cannot hold the body forever.
    juce::WaitableEvent gate;
};

// Returns a direct child of the parent that has the given component name, cast to T, or null when
// no child has that name or the cast fails. Callers dereference the result directly, so they rely
// on the dialog keeping these child names.
template <class T>
T* child(juce::Component& parent, const juce::String& name)
{
    for (auto* c : parent.getChildren())
        if (c->getName() == name)
            return dynamic_cast<T*>(c);
    return nullptr;
}

// Returns the top modal component as the dialog's window type, or null when nothing is modal.
// run() relies on the null to check that the window has gone once runModal returns.
midi::DialogWithNoCloseButton* modalWindow()
{
    return dynamic_cast<midi::DialogWithNoCloseButton*>(
        juce::ModalComponentManager::getInstance()->getModalComponent(0));
}

// Steps run one after the other from a timer inside the modal loop; each returns true when it is done. A script that
// stalls ends the modal loop with 99 so that a broken dialog fails the test instead of hanging it.
class ModalScript : private juce::Timer
{
public:
    using Step = std::function<bool(MidiCommunicationDialog&)>;

    // The deadline is fixed at construction, so hangMs bounds the whole script rather than each
    // step. The 5 ms timer polls the current step.
    explicit ModalScript(std::vector<Step> scriptSteps)
        : steps(std::move(scriptSteps)),
          deadline(juce::Time::getMillisecondCounter() + (juce::uint32) testsupport::hangMs)
    {
        startTimer(5);
    }
    // The timer is stopped so no callback can reach a script that run() has already destroyed.
    ~ModalScript() override { stopTimer(); }

    // True only when every step has returned true; run() expects this after runModal has returned.
    bool finished() const { return next == steps.size(); }

private:
    void timerCallback() override
    {
        auto* window = modalWindow();
        // The deadline is checked first, so a step that keeps returning false cannot keep the loop
        // alive. The tests expect results of 0 or 1, so exit code 99 also fails the result check.
        if (juce::Time::getMillisecondCounter() > deadline)
        {
            ADD_FAILURE() << "script stalled at step " << next;
            stopTimer();
            if (window != nullptr)
                window->exitModalState(99);
            return;
        }
        // Does nothing while no window is modal yet, because the timer starts before runModal.
        // Once every step is done it also does nothing, and the run ends by itself.
        if (window == nullptr || next == steps.size())
            return;
        // A step is retried on each tick until it returns true. The next step runs on a later
        // tick, so the effects of a click or a gate signal can show before that step looks at the
        // dialog.
        if (auto* dialog = dynamic_cast<MidiCommunicationDialog*>(window->getContentComponent()))
            if (steps[next](*dialog))
                ++next;
    }

    std::vector<Step> steps;
    // Index of the step to try next; it equals steps.size() once the script is done.
    size_t next = 0;
    juce::uint32 deadline;
};

bool okShown(MidiCommunicationDialog& dialog)
{
    // OK is the child named "Button". It counts as shown only when it is both visible and enabled,
    // which is what steps wait for before a run has finished.
    auto* ok = child<juce::TextButton>(dialog, "Button");
    return ok->isVisible() && ok->isEnabled();
}

ModalScript::Step clickOk()
{
    // Waits until OK is shown and then clicks it, which ends the modal loop; as a script's last
    // step this lets runModal return.
    return [](MidiCommunicationDialog& dialog)
    {
        if (!okShown(dialog))
            return false;
        child<juce::TextButton>(dialog, "Button")->triggerClick();
        return true;
    };
}

juce::String statusText(MidiCommunicationDialog& dialog)
{
    return child<juce::Label>(dialog, "StatusMessage")->getText();
}

// Writes a picture of the dialog's window to a PNG file, also into $SONAVIRE_KEEP_SNAPSHOTS when that is set.
juce::Image writeSnapshot(const juce::File& png)
{
    // Takes a picture of the whole window in its own coordinates; inkIn offsets child bounds to
    // match.
    auto* window = modalWindow();
    const auto image = window->createComponentSnapshot(window->getLocalBounds());
    juce::FileOutputStream out(png);
    EXPECT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    // Flushed before the copy so that the copied file holds the complete PNG.
    out.flush();
    if (const char* keep = std::getenv("SONAVIRE_KEEP_SNAPSHOTS"))
        png.copyFileTo(juce::File(keep).getChildFile(png.getFileName()));
    // Returned so callers can count ink without reading the file back.
    return image;
}

// Text is drawn in light ink on the dark grey: the bright pixels inside a child's area of the window's picture.
int inkIn(const juce::Image& image, MidiCommunicationDialog& dialog, juce::Rectangle<int> area)
{
    int count = 0;
    // Child bounds are relative to the dialog, so the dialog's position in the window is added
    // first. For example, a label at (20, 20) in a dialog placed at (0, 30) is scanned from (20,
    // 50).
    area += dialog.getPosition();
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (image.getPixelAt(x, y).getBrightness() > 0.6f)
                ++count;
    return count;
}

// The instrument's ports on a virtual fabric behind another device, and a device manager set to the named ports.
struct CommunicationDialogTest : ::testing::Test
{
    void SetUp() override
    {
        // The fabric becomes the default backend before anything opens ports, so the manager and
        // the simulated instrument share it.
        platform::midi::MidiBackend::setDefault(fabric);
        instrument.clearLog();
        // The other device is added before the instrument, so it takes the fabric's first ports
        // and the instrument's ports come at index 1, which the port tests open.
        other = fabric->addDevice("Keys", {"Out"}, {"In"});
        attached = std::make_unique<simulator::FabricInstrument>(fabric, instrument);
        manager = midi::MidiDeviceManager::getInstance();
        manager->familyCode = 0x0135;
        // With auto scan off and both names set to the instrument's port, a plain run opens its
        // ports by name; the cases that need scanning switch isAutoScan on.
        manager->isAutoScan = false;
        manager->midiInPortName = "sonavire - Port 1";
        manager->midiOutPortName = "sonavire - Port 1";
        auto* fonts = ui::FontLibrary::getInstance();
        // Registers fonts under keys named for the dialog's status and detail texts.
        fonts->addFont("MidiCommunicationDialogStatus", fonts->makeFont("Arial Unicode MS", 15.0f, juce::Font::bold));
        fonts->addFont("MidiCommunicationDialogDetail", fonts->makeFont("Arial Unicode MS", 12.0f));
    }

    void TearDown() override
    {
        // Waits for any device scan to end and drains posted messages before the manager is
        // deleted. After that the instrument is detached and the other device removed, undoing
        // SetUp in reverse.
        testsupport::runMessageLoopUntil([this] { return !manager->getScanner().isScanning(); });
        testsupport::drainMessageLoop();
        delete midi::MidiDeviceManager::getInstanceWithoutCreating();
        attached.reset();
        fabric->removeDevice(other);
        platform::midi::MidiBackend::setDefault(nullptr);
        // Clears the global flag so the next case starts with no scan marked as running.
        midi::midiDeviceScanInProgress = false;
    }

    int run(ScriptedProcess& process, std::vector<ModalScript::Step> steps)
    {
        // The script is built before runModal so its timer is already running when the modal loop
        // starts.
        ModalScript script(std::move(steps));
        const int result = MidiCommunicationDialog::runModal(process);
        EXPECT_TRUE(script.finished());
        EXPECT_EQ(modalWindow(), nullptr);
        return result;
    }

    // Runs a transfer that fails at once, offering no Cancel, and answers its OK with the action; the result.
    int runFailureAnsweredBy(const std::function<void()>& answer)
    {
        // fail(3) sets a status and a detail text with no Cancel offered. The only step waits for
        // OK and then performs the answer instead of clicking, so the answer alone must close the
        // dialog with the failed result.
        ScriptedProcess failing;
        failing.cancellable = false;
        failing.body = [](ScriptedProcess& p) { return p.fail(3); };
        return run(failing, {[&](MidiCommunicationDialog& dialog)
                             {
                                 if (!okShown(dialog))
                                     return false;
                                 answer();
                                 return true;
                             }});
    }

    // One fabric for each test. The loops that call TearDown and SetUp reuse it, while other and
    // attached are rebuilt.
    std::shared_ptr<VirtualMidiFabric> fabric = VirtualMidiFabric::create();
    std::shared_ptr<VirtualMidiFabric::Device> other;
    // SetUp clears the instrument's log, so search request counts start at zero in each case.
    simulator::SimulatedInstrument instrument;
    std::unique_ptr<simulator::FabricInstrument> attached;
    midi::MidiDeviceManager* manager = nullptr;
    // The process most tests run, set up by each test's body.
    ScriptedProcess process;
};
} // namespace

TEST_F(CommunicationDialogTest, ShowsProgressAndClosesItselfOnSuccess)
{
    // The body waits at half progress until the step has checked the dialog. It then finishes with
    // 0, and the dialog closes with no OK click.
    process.body = [](ScriptedProcess& p)
    {
        p.setStatusMessage("Receiving programs");
        p.setProgress(0.5f);
        p.gate.wait(testsupport::hangMs);
        p.setProgress(1.0f);
        return 0;
    };
    const int result = run(process, {[this](MidiCommunicationDialog& dialog)
                                     {
                                         auto* bar = child<juce::Slider>(dialog, "ProgressBar");
                                         // Waits until the bar shows 50, which is 0.5 progress
                                         // scaled to percent, so the checks see the state the body
                                         // is waiting in.
                                         if (bar->getValue() != 50.0)
                                             return false;
                                         EXPECT_EQ(statusText(dialog), "Receiving programs");
                                         EXPECT_EQ(bar->getTextFromValue(bar->getValue()), "50%");
                                         EXPECT_EQ(bar->getBounds(), juce::Rectangle<int>(20, 64, 420, 24));
                                         EXPECT_TRUE(child<juce::TextButton>(dialog, "CancelButton")->isVisible());
                                         EXPECT_EQ(child<juce::TextButton>(dialog, "CancelButton")->getButtonText(),
                                                   text("CommonCancel"));
                                         EXPECT_FALSE(child<juce::TextButton>(dialog, "Button")->isVisible());
                                         EXPECT_FALSE(child<juce::TextEditor>(dialog, "DetailMessage")->isVisible());
                                         EXPECT_EQ(dialog.getBounds().getHeight(), 150);
                                         EXPECT_EQ(modalWindow()->getName(), "Test Transfer");
                                         EXPECT_FALSE(modalWindow()->isResizable());
                                         EXPECT_TRUE(modalWindow()->isUsingNativeTitleBar());
                                         EXPECT_EQ(modalWindow()->getContentComponent()->getWidth(), 460);
                                         process.gate.signal();
                                         return true;
                                     }});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(process.executions, 1);
    // A successful run leaves the manager marked as connected.
    EXPECT_TRUE(manager->isConnected);
}

TEST_F(CommunicationDialogTest, DetailTextGrowsAndShrinksTheDialog)
{
    // The body sets a detail text, waits, clears the text and waits again. Each step waits for the
    // height that state should give and then signals the body on.
    process.body = [](ScriptedProcess& p)
    {
        p.setDetailMessage("Program 12 of 500");
        p.gate.wait(testsupport::hangMs);
        p.setDetailMessage({});
        p.gate.wait(testsupport::hangMs);
        return 0;
    };
    const int result = run(process, {[this](MidiCommunicationDialog& dialog)
                                     {
                                         // With a detail the dialog is 193 pixels high against 150
                                         // without. The 45-pixel detail box pushes the progress
                                         // bar from 64 to 114 and Cancel down to 154.
                                         if (dialog.getHeight() != 193)
                                             return false;
                                         auto* detail = child<juce::TextEditor>(dialog, "DetailMessage");
                                         EXPECT_TRUE(detail->isVisible());
                                         EXPECT_EQ(detail->getText(), "Program 12 of 500");
                                         EXPECT_EQ(detail->getBounds(), juce::Rectangle<int>(20, 52, 420, 45));
                                         EXPECT_EQ(child<juce::Slider>(dialog, "ProgressBar")->getY(), 114);
                                         EXPECT_EQ(child<juce::Button>(dialog, "CancelButton")->getY(), 154);
                                         EXPECT_EQ(modalWindow()->getContentComponent()->getHeight(), 193);
                                         process.gate.signal();
                                         return true;
                                     },
                                     [this](MidiCommunicationDialog& dialog)
                                     {
                                         if (dialog.getHeight() != 150)
                                             return false;
                                         EXPECT_FALSE(child<juce::TextEditor>(dialog, "DetailMessage")->isVisible());
                                         EXPECT_EQ(child<juce::Slider>(dialog, "ProgressBar")->getY(), 64);
                                         process.gate.signal();
                                         return true;
                                     }});
    EXPECT_EQ(result, 0);
}

TEST_F(CommunicationDialogTest, CancelEndsTheProcessAndWaitsForOk)
{
    // The body waits without a limit, so only the Cancel click can end it; fail(1) then sets the
    // cancelled status.
    process.body = [](ScriptedProcess& p)
    {
        p.waitForCancel(-1);
        return p.fail(1);
    };
    const int result =
        run(process, {[](MidiCommunicationDialog& dialog)
                      {
                          // Clicks Cancel on the first tick the dialog is shown, without waiting
                          // for any particular state.
                          child<juce::TextButton>(dialog, "CancelButton")->triggerClick();
                          return true;
                      },
                      [](MidiCommunicationDialog& dialog)
                      {
                          if (!okShown(dialog))
                              return false;
                          EXPECT_FALSE(child<juce::Button>(dialog, "CancelButton")->isVisible());
                          EXPECT_EQ(statusText(dialog), text("MidiCommunicationCanceled"));
                          EXPECT_EQ(child<juce::Button>(dialog, "Button")->getButtonText(), text("CommonOK"));
                          // The dialog itself reports the failed run before OK is clicked.
                          EXPECT_FALSE(dialog.isSuccess());
                          return true;
                      },
                      clickOk()});
    EXPECT_EQ(result, 1);
    EXPECT_FALSE(text("MidiCommunicationCanceled").isEmpty());
}

TEST_F(CommunicationDialogTest, FailuresShowTheirTextsBehindOk)
{
    // Each code runs as its own uncancellable process; code 1 is not in the list because fail()
    // gives it no detail text.
    for (int code : {3, 4, 5, 6, 8, 9})
    {
        SCOPED_TRACE(code);
        ScriptedProcess failing;
        failing.cancellable = false;
        failing.body = [code](ScriptedProcess& p) { return p.fail(code); };
        bool sawCancel = false;
        const int result = run(failing, {[&](MidiCommunicationDialog& dialog)
                                         {
                                             // Collected on every tick before OK shows, so a
                                             // Cancel button that appears even briefly fails the
                                             // case.
                                             sawCancel |= child<juce::Button>(dialog, "CancelButton")->isVisible();
                                             if (!okShown(dialog))
                                                 return false;
                                             EXPECT_EQ(statusText(dialog), getCommunicationErrorMessage(code));
                                             EXPECT_EQ(child<juce::TextEditor>(dialog, "DetailMessage")->getText(),
                                                       getCommunicationErrorDetail(code));
                                             EXPECT_EQ(dialog.getHeight(), 193);
                                             return true;
                                         },
                                         clickOk()});
        // The result is 1 for every code, so runModal reports failure and does not pass the
        // process's code through.
        EXPECT_EQ(result, 1);
        EXPECT_FALSE(sawCancel);
        EXPECT_FALSE(getCommunicationErrorMessage(code).isEmpty());
        EXPECT_FALSE(getCommunicationErrorDetail(code).isEmpty());
    }
}

TEST_F(CommunicationDialogTest, PortOpeningDecisions)
{
    enum class Setup
    {
        connected,
        connectedInstrumentGone,
        scanConnectedInstrumentGone,
        scanFound,
        scanFoundBadOutput,
        scanNotFound,
        scanNotFoundInstrumentOff,
        scanNotFoundTakenAsItIs,
        noScanYet,
        scanUnderWay,
        namedPorts,
        namedInputMissing,
        namedOutputMissing,
    };
    struct Case
    {
        const char* name;
        Setup setup;
        bool runs;              // the ports open and the process runs
        const char* messageKey; // else the error shown
        int searchRequests;     // that the instrument heard
    };
    // Each case sets one manager, scanner and instrument state and says whether the probe runs,
    // which error text shows otherwise, and how many search requests the instrument should hear.
    const Case cases[] = {
        {"connected", Setup::connected, true, nullptr, 0},
        {"auto-scan found", Setup::scanFound, true, nullptr, 0},
        // With automatic search the user has no port settings to check: the error says what helps instead.
        {"auto-scan found, output fails", Setup::scanFoundBadOutput, false, "ConnectionErrorFailedToOpenFoundPort", 0},
        {"auto-scan connected, instrument gone since", Setup::scanConnectedInstrumentGone, false,
         "ConnectionErrorFailedToOpenFoundPort", 0},
        {"named ports connected, instrument gone since", Setup::connectedInstrumentGone, false,
         "ConnectionErrorFailedToOpenPort", 0},
        // The instrument may have been switched on since: the transfer searches again and runs.
        {"auto-scan not found", Setup::scanNotFound, true, nullptr, 1},
        {"auto-scan not found, still off", Setup::scanNotFoundInstrumentOff, false, "ConnectionErrorNotFoundsonavire",
         0},
        // The receive at start follows the search at start: it says at once what that search found.
        {"auto-scan not found, taken as it is", Setup::scanNotFoundTakenAsItIs, false,
         "ConnectionErrorNotFoundsonavire", 0},
        {"no search yet", Setup::noScanYet, true, nullptr, 1},
        // The transfer waits for the search under way, which finds the instrument.
        {"search under way", Setup::scanUnderWay, true, nullptr, 1},
        {"named ports", Setup::namedPorts, true, nullptr, 0},
        {"named input missing", Setup::namedInputMissing, false, "ConnectionErrorFailedToOpenPort", 0},
        {"named output missing", Setup::namedOutputMissing, false, "ConnectionErrorFailedToOpenPort", 0},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Rebuilds the manager and reattaches the instrument, so each case starts from SetUp's
        // named ports; the fixture's own TearDown runs once more after the loop.
        TearDown();
        SetUp();
        auto& scanner = manager->getScanner();
        switch (c.setup)
        {
        case Setup::connected:
            // Ports opened by an earlier transfer stay in use, whatever the settings say now.
            ASSERT_TRUE(manager->getMidi().openInput(1));
            ASSERT_TRUE(manager->getMidi().openOutput(1));
            manager->isConnected = true;
            manager->midiInPortName = "nothing";
            break;
        case Setup::connectedInstrumentGone:
        case Setup::scanConnectedInstrumentGone:
            // Both variants open the instrument's ports and mark them connected, then detach the
            // instrument so that reopening fails. Auto scan, a finished scan and a found
            // instrument are set only for the scan variant.
            manager->isAutoScan = c.setup == Setup::scanConnectedInstrumentGone;
            manager->isScanDone = manager->isAutoScan;
            manager->getScanner().isFound = manager->isAutoScan;
            ASSERT_TRUE(manager->getMidi().openInput(1));
            ASSERT_TRUE(manager->getMidi().openOutput(1));
            manager->isConnected = true;
            attached.reset();
            break;
        case Setup::scanFound:
        case Setup::scanFoundBadOutput:
            manager->isAutoScan = true;
            manager->isScanDone = true;
            scanner.isFound = true;
            scanner.foundInputIndex = 1;
            // A found output index of 7 gives the case whose found output fails to open.
            scanner.foundOutputIndex = c.setup == Setup::scanFound ? 1 : 7;
            break;
        case Setup::scanNotFound:
        case Setup::scanNotFoundInstrumentOff:
        case Setup::scanNotFoundTakenAsItIs:
            manager->isAutoScan = true;
            manager->isScanDone = true;
            // Only the taken-as-it-is case marks the last search as current; the table expects it
            // to show the not-found error without searching again.
            manager->lastSearchIsCurrent = c.setup == Setup::scanNotFoundTakenAsItIs;
            if (c.setup == Setup::scanNotFoundInstrumentOff)
                attached.reset();
            break;
        case Setup::noScanYet:
            manager->isAutoScan = true;
            break;
        case Setup::scanUnderWay:
            manager->isAutoScan = true;
            ASSERT_TRUE(manager->startDeviceScan()); // the dialog starts no second one
            break;
        case Setup::namedPorts:
            break;
        case Setup::namedInputMissing:
            manager->midiInPortName = "sonavire - Port 2";
            break;
        case Setup::namedOutputMissing:
            manager->midiOutPortName = "Keys - Out";
            break;
        }

        ScriptedProcess probe;
        juce::String shown;
        std::vector<ModalScript::Step> steps;
        // Only failing cases need steps, since a running probe has no body, returns 0 and the
        // dialog closes itself.
        if (!c.runs)
            steps = {[&](MidiCommunicationDialog& dialog)
                     {
                         if (!okShown(dialog))
                             return false;
                         shown = statusText(dialog);
                         EXPECT_FALSE(child<juce::Button>(dialog, "CancelButton")->isVisible());
                         EXPECT_EQ(dialog.getHeight(), 150);
                         return true;
                     },
                     clickOk()};
        // With no steps the script is finished from the start, and run() only checks the result
        // and that the window has gone.
        const int result = run(probe, steps);

        EXPECT_EQ(result, c.runs ? 0 : 1);
        EXPECT_EQ(probe.executions, c.runs ? 1 : 0);
        // Ports whose instrument went stay wanted, to be found again by name.
        const bool wasConnected =
            c.setup == Setup::connectedInstrumentGone || c.setup == Setup::scanConnectedInstrumentGone;
        EXPECT_EQ(manager->isConnected, c.runs || wasConnected);
        // Ports are left open only when the process ran, including the cases that stay marked as
        // connected.
        EXPECT_EQ(manager->getMidi().isInputOpen(), c.runs);
        EXPECT_EQ(manager->getMidi().isOutputOpen(), c.runs);
        if (c.runs)
        {
            // The instrument's own ports (source and destination 1), not the other device's.
            EXPECT_EQ(fabric->getNumOpenInputs(), 1);
            EXPECT_EQ(fabric->getNumOpenOutputs(), 1);
        }
        else
        {
            EXPECT_EQ(shown, text(c.messageKey));
            EXPECT_FALSE(shown.isEmpty());
        }
        // Waits for any search the dialog started before counting requests, so a search still in
        // progress is counted.
        ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !scanner.isScanning(); }));
        EXPECT_EQ(instrument.getCount(simulator::MessageKind::searchRequest), c.searchRequests);
    }
}

// A try after a search that found nothing searches again: the dialog says that it searches, and the transfer runs
// once the instrument has answered. Cancel gives up waiting, and so does a program asked to end: nothing is sent.
TEST_F(CommunicationDialogTest, ATryAfterASearchThatFoundNothingSearchesAgain)
{
    // Each search's answer is held until the test has seen the dialog searching.
    const auto searchUntilSeen = [this]
    {
        // A finished search with nothing found. The scanner's timeout is raised to hangMs, so the
        // held answer still arrives in time.
        manager->isAutoScan = true;
        manager->isScanDone = true; // the last search found nothing
        manager->getScanner().timeoutMs = testsupport::hangMs;
        // Holds the instrument's answers to search requests, bounded by half of hangMs, until
        // releaseAnswers lets them go.
        instrument.holdAnswers(simulator::MessageKind::searchRequest, 1, testsupport::hangMs / 2);
    };
    const auto searching = [](MidiCommunicationDialog& dialog)
    {
        return statusText(dialog) == text("ConnectionSearchingsonavire");
    };
    testsupport::TemporaryFolder snapshots;
    searchUntilSeen();
    const int result = run(process, {[&](MidiCommunicationDialog& dialog)
                                     {
                                         if (!searching(dialog))
                                             return false;
                                         const auto image =
                                             writeSnapshot(snapshots.file("communication-dialog-searching.png"));
                                         // At least 40 bright pixels in the top 26 pixels of the
                                         // status label, so the searching text is drawn and not
                                         // merely set.
                                         EXPECT_GT(inkIn(image, dialog,
                                                         child<juce::Label>(dialog, "StatusMessage")
                                                             ->getBounds()
                                                             .withHeight(26)),
                                                   40);
                                         EXPECT_TRUE(child<juce::Button>(dialog, "CancelButton")->isVisible());
                                         EXPECT_FALSE(child<juce::Button>(dialog, "Button")->isVisible());
                                         // The process has not run yet, because the transfer waits
                                         // for the search to answer.
                                         EXPECT_EQ(process.executions, 0);
                                         // Letting the answer through ends the search, and the
                                         // transfer then runs with the found ports.
                                         instrument.releaseAnswers(simulator::MessageKind::searchRequest);
                                         return true;
                                     }});
    EXPECT_EQ(result, 0);
    EXPECT_EQ(process.executions, 1);
    EXPECT_TRUE(manager->isConnected);
    EXPECT_EQ(instrument.getCount(simulator::MessageKind::searchRequest), 1);
    EXPECT_FALSE(text("ConnectionSearchingsonavire").isEmpty());

    // Repeats the held search, first ending it with Cancel and then with the shutdown call, each
    // from a fresh fixture.
    for (const bool forShutdown : {false, true})
    {
        SCOPED_TRACE(forShutdown ? "program asked to end" : "Cancel");
        TearDown();
        SetUp();
        searchUntilSeen();
        ScriptedProcess given;
        std::vector<ModalScript::Step> steps{[&](MidiCommunicationDialog& dialog)
                                             {
                                                 if (!searching(dialog))
                                                     return false;
                                                 // The shutdown path closes the dialog with no OK, so
                                                 // its script has a single step. The Cancel path adds
                                                 // steps that wait for the cancelled text and then
                                                 // click OK.
                                                 if (forShutdown)
                                                     EXPECT_TRUE(MidiCommunicationDialog::cancelAndCloseRunning());
                                                 else
                                                     child<juce::Button>(dialog, "CancelButton")->triggerClick();
                                                 return true;
                                             }};
        if (!forShutdown)
            steps.push_back([](MidiCommunicationDialog& dialog)
                            {
                                if (!okShown(dialog))
                                    return false;
                                EXPECT_EQ(statusText(dialog), text("MidiCommunicationCanceled"));
                                EXPECT_FALSE(child<juce::Button>(dialog, "CancelButton")->isVisible());
                                return true;
                            });
        if (!forShutdown)
            steps.push_back(clickOk());
        // Both ways of ending the wait give the failed result.
        EXPECT_EQ(run(given, steps), 1);
        // The search goes on to its end; nobody waits for it any more.
        instrument.releaseAnswers(simulator::MessageKind::searchRequest);
        // Waits for the search to end by itself, then drains messages. The search still finds the
        // instrument, but the process never ran and no port was left open.
        ASSERT_TRUE(testsupport::runMessageLoopUntil([this] { return manager->isScanDone; }));
        testsupport::drainMessageLoop();
        EXPECT_TRUE(manager->getScanner().isFound);
        EXPECT_EQ(given.executions, 0);
        EXPECT_FALSE(manager->isConnected);
        EXPECT_FALSE(manager->getMidi().isInputOpen());
    }
}

TEST_F(CommunicationDialogTest, ShowingTheDialogAgainStartsNothing)
{
    // Showing the dialog starts its thread once. After the thread has ended, hiding and showing
    // the dialog again must not run the process a second time.
    MidiCommunicationDialog dialog(&process);
    dialog.setVisible(true);
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return !dialog.getThread()->isThreadRunning(); }));
    dialog.setVisible(false);
    dialog.setVisible(true);
    testsupport::drainMessageLoop();
    EXPECT_EQ(process.executions, 1);
}

TEST_F(CommunicationDialogTest, DestroyingTheDialogStopsARunningProcess)
{
    std::atomic<bool> sawCancel{false};
    // sawCancel is true only if destroying the dialog asked the thread to exit within hangMs.
    process.body = [&](ScriptedProcess& p)
    {
        sawCancel = p.waitForCancel(testsupport::hangMs);
        return 1;
    };
    {
        // The dialog lives only in this block; leaving it destroys the dialog while the body is
        // still waiting.
        MidiCommunicationDialog dialog(&process);
        dialog.setVisible(true);
        ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return process.executions == 1; }));
    }
    EXPECT_TRUE(sawCancel);
}

TEST_F(CommunicationDialogTest, SnapshotShowsTheTexts)
{
    testsupport::TemporaryFolder folder;
    juce::File png;
    // No Cancel is offered and fail(3) adds a detail text, so the picture shows the status, the
    // detail and OK.
    process.cancellable = false;
    process.body = [](ScriptedProcess& p)
    {
        p.setProgress(0.42f);
        return p.fail(3);
    };
    int statusInk = 0, buttonInk = 0;
    run(process, {[&](MidiCommunicationDialog& dialog)
                  {
                      if (!okShown(dialog))
                          return false;
                      png = folder.file("communication-dialog.png");
                      const auto image = writeSnapshot(png);
                      statusInk =
                          inkIn(image, dialog, child<juce::Label>(dialog, "StatusMessage")->getBounds().withHeight(26));
                      // The button's area is shrunk by 4 pixels on each side, so its edges are
                      // left out of the text count.
                      buttonInk = inkIn(image, dialog, child<juce::Button>(dialog, "Button")->getBounds().reduced(4));
                      // A pixel 5 pixels from the bottom-left corner must show the dark grey
                      // background, the colour the text ink is measured against.
                      EXPECT_EQ(image.getPixelAt(5, image.getHeight() - 5).getARGB(), 0xFF333333u);
                      return true;
                  },
                  clickOk()});
    EXPECT_TRUE(png.existsAsFile());
    EXPECT_GT(statusInk, 40);
    EXPECT_GT(buttonInk, 10);
}

namespace
{
// Hands a key to the dialog's window as the window system does.
bool press(const juce::KeyPress& key)
{
    auto* window = modalWindow();
    // False when no window is modal or it has no peer, so a key sent after the dialog has closed
    // counts as not handled.
    return window != nullptr && window->getPeer() != nullptr && window->getPeer()->handleKeyPress(key);
}

// Hands the dialog's window a close request (WM_DELETE_WINDOW) as the window system does.
void requestClose()
{
    auto* window = modalWindow();
    // Fails the test at once when there is no modal window with a peer to receive the request.
    ASSERT_TRUE(window != nullptr && window->getPeer() != nullptr);
    window->getPeer()->handleUserClosingWindow();
}

const juce::KeyPress returnKey(juce::KeyPress::returnKey);
const juce::KeyPress escapeKey(juce::KeyPress::escapeKey);

// A property of the dialog's window as the window manager reads it, in 32-bit items.
std::vector<unsigned long> windowProperty(const char* name)
{
    auto* window = modalWindow();
    if (window == nullptr)
        return {};
    // Reads the property through the window's native handle; returns an empty list when no window
    // is modal.
    return testsupport::readWindowProperty({}, (unsigned long) window->getWindowHandle(), name);
}
} // namespace

// While a transfer runs Return does nothing and Escape cancels; once it has finished Return or Escape takes the
// result in with OK.
TEST_F(CommunicationDialogTest, KeysCancelAndCloseAsTheButtonsDo)
{
    // The body shows "Writing" and waits for a cancel, so the first step can try both keys during
    // the transfer.
    process.writeUntilCancelled();
    const int result = run(process, {[this](MidiCommunicationDialog& dialog)
                                     {
                                         if (statusText(dialog) != "Writing")
                                             return false;
                                         EXPECT_FALSE(press(returnKey)) << "Return cannot cut a transfer short";
                                         EXPECT_FALSE(process.isCancelRequested());
                                         EXPECT_TRUE(press(escapeKey));
                                         return true;
                                     },
                                     [](MidiCommunicationDialog& dialog)
                                     {
                                         if (!okShown(dialog))
                                             return false;
                                         // Once the run is cancelled and OK shows, Return takes
                                         // the result in and ends the run.
                                         EXPECT_TRUE(press(returnKey));
                                         return true;
                                     }});
    EXPECT_EQ(result, 1);

    // Escape also closes a run that has failed and offers only OK.
    EXPECT_EQ(runFailureAnsweredBy([] { EXPECT_TRUE(press(escapeKey)); }), 1);
}

// A window manager may draw a close button all the same: a close request does what Escape does. It cancels a
// running transfer while Cancel is offered, does nothing while it is not, and takes a finished one's result in.
TEST_F(CommunicationDialogTest, ACloseRequestDoesWhatEscapeDoes)
{
    // A close request during the transfer cancels it; a second one, once OK shows, takes the
    // result in.
    process.writeUntilCancelled();
    EXPECT_EQ(run(process, {[](MidiCommunicationDialog& dialog)
                            {
                                if (statusText(dialog) != "Writing")
                                    return false;
                                requestClose();
                                return true;
                            },
                            [](MidiCommunicationDialog& dialog)
                            {
                                if (!okShown(dialog))
                                    return false;
                                EXPECT_EQ(statusText(dialog), text("MidiCommunicationCanceled"));
                                requestClose();
                                return true;
                            }}),
              1);
    // True only if the close request reached the thread as a cancel before the timeout.
    EXPECT_TRUE(process.sawCancel);

    ScriptedProcess uncancellable;
    uncancellable.cancellable = false;
    uncancellable.body = [](ScriptedProcess& p)
    {
        p.setStatusMessage("Writing");
        p.gate.wait(testsupport::hangMs);
        return 0;
    };
    EXPECT_EQ(run(uncancellable, {[&](MidiCommunicationDialog& dialog)
                                  {
                                      if (statusText(dialog) != "Writing")
                                          return false;
                                      // With no Cancel offered the request is ignored: nothing is
                                      // cancelled and the same dialog stays modal. The gate then
                                      // lets the run end with success.
                                      requestClose();
                                      EXPECT_FALSE(uncancellable.isCancelRequested());
                                      EXPECT_EQ(modalWindow()->getContentComponent(), &dialog);
                                      uncancellable.gate.signal();
                                      return true;
                                  }}),
              0);

    // On a failed run with only OK offered, a close request closes the dialog with result 1.
    EXPECT_EQ(runFailureAnsweredBy(requestClose), 1);
}

// The frame is asked for no close button (functions: move only), as a dialog of the window it opened over.
TEST_F(CommunicationDialogTest, TheWindowAsksForNoCloseButton)
{
    // The owner window is shown first, so the dialog opens over it and should name it in
    // WM_TRANSIENT_FOR.
    juce::DocumentWindow owner("Owner", juce::Colours::black, 0, true);
    owner.setSize(200, 100);
    owner.setVisible(true);
    process.body = [](ScriptedProcess& p)
    {
        p.gate.wait(testsupport::hangMs);
        return 0;
    };
    run(process, {[&](MidiCommunicationDialog&)
                  {
                      // Read while the body waits on the gate, so the dialog's window is still up.
                      const auto motif = windowProperty("_MOTIF_WM_HINTS");
                      EXPECT_EQ(motif.size(), 5u);
                      if (motif.size() == 5)
                      {
                          EXPECT_EQ(motif[0] & 1, 1u) << "functions given";
                          EXPECT_EQ(motif[1], 4u) << "move only, no close";
                      }
                      const auto transientFor = windowProperty("WM_TRANSIENT_FOR");
                      EXPECT_EQ(transientFor, std::vector<unsigned long>{(unsigned long) owner.getWindowHandle()});
                      // Exactly one window type is set.
                      EXPECT_EQ(windowProperty("_NET_WM_WINDOW_TYPE").size(), 1u);
                      // Lets the body return 0 once the hints have been checked, so the run ends.
                      process.gate.signal();
                      return true;
                  }});
}

// A program asked to end cancels the transfer and does not wait for OK; the run counts as failed.
TEST_F(CommunicationDialogTest, CancellingForShutdownClosesWithoutOk)
{
    process.writeUntilCancelled();
    EXPECT_FALSE(MidiCommunicationDialog::cancelAndCloseRunning()) << "nothing runs yet";
    const int result = run(process, {[](MidiCommunicationDialog& dialog)
                                     {
                                         if (statusText(dialog) != "Writing")
                                             return false;
                                         // Returns true while a transfer runs; the dialog then
                                         // closes without waiting for OK.
                                         EXPECT_TRUE(MidiCommunicationDialog::cancelAndCloseRunning());
                                         return true;
                                     }});
    EXPECT_EQ(result, 1);
    EXPECT_TRUE(process.sawCancel);
    // Once the run has ended there is again nothing to close.
    EXPECT_FALSE(MidiCommunicationDialog::cancelAndCloseRunning());
}
