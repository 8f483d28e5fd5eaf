/*
 * Exercises the simulated instrument on its own, without any port. Most tests pass whole system
 * exclusive messages to handleMessage and check the replies it returns and the memory it keeps.
 * The tests on timing instead feed raw bytes to receiveBytes and watch what reaches the reply
 * sink, and with which delay. Requests are built by message from a fixed six-byte header with the
 * channel in its third byte, then a function byte, a body and 0xF7. Faults, silence and late or
 * held answers are armed per message kind and keyed to a running count of that kind, so each test
 * starts from a fresh instrument.
 */
#include "tests/support/TestSupport.h"
#include "tools/simulator/SimulatedInstrument.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using simulator::Bytes;
using simulator::Fault;
using simulator::MessageKind;
using simulator::SimulatedInstrument;

namespace
{
Bytes header(int channel = 0)
{
    // The channel is added to 0x30, so channel 15 gives 0x3F, as the scale test checks on the
    // reply.
    return {0xF0, 0x7D, (std::uint8_t)(0x30 + channel), 0x00, 0x01, 0x35};
}

// The function lands at index 6 and the body from index 7, so a reply is 8 bytes plus its body; a
// two-byte program request is 10 bytes.
Bytes message(std::uint8_t function, const Bytes& body, int channel = 0)
{
    Bytes m = header(channel);
    m.push_back(function);
    m.insert(m.end(), body.begin(), body.end());
    m.push_back(0xF7);
    return m;
}

// Both are built on channel 0, the channel a fresh instrument answers on, so they only match
// replies from instruments left on that channel.
const Bytes ack = message(0x23, {});
const Bytes nak = message(0x24, {});

// Records a failure unless exactly one reply came back, and returns an empty message when there
// was none so the comparison that follows fails instead of reading past the end.
Bytes only(const std::vector<Bytes>& replies)
{
    EXPECT_EQ(replies.size(), 1u);
    return replies.empty() ? Bytes() : replies.front();
}
} // namespace

TEST(SimulatedInstrument, PacksSevenBitsInEight)
{
    // Worked example: the first seven bytes have high bits 1,0,1,0,1,0,1, giving the leading byte
    // 0x55 followed by their low seven bits; the last two, 0xFF and 0x7F, give the leading byte
    // 0x01, then 0x7F and 0x7F.
    const Bytes nine = {0x81, 0x02, 0x83, 0x04, 0x85, 0x06, 0x87, 0xFF, 0x7F};
    const Bytes packed = {0x55, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x01, 0x7F, 0x7F};
    EXPECT_EQ(SimulatedInstrument::pack(nine), packed);
    EXPECT_EQ(SimulatedInstrument::unpack(packed.data(), packed.size(), 9), nine);
    // Zero is included so that an empty input packs to nothing and unpacks back to nothing; the
    // multiplier makes the high bits vary across the data.
    for (size_t n : {0u, 8u, 32u, 128u, 336u})
    {
        Bytes data(n);
        for (size_t i = 0; i < n; ++i)
            data[i] = (std::uint8_t)(i * 37 + 5);
        const auto p = SimulatedInstrument::pack(data);
        EXPECT_EQ(SimulatedInstrument::unpackedSize(p.size()), n);
        EXPECT_EQ(SimulatedInstrument::unpack(p.data(), p.size(), n), data);
    }
    // Each group of up to seven bytes grows by one: 336 is 48 full groups, giving 384; 128 is 18
    // groups plus 2 bytes, giving 144 + 3 = 147; 32 is 4 groups plus 4, giving 37.
    EXPECT_EQ(SimulatedInstrument::pack(Bytes(336)).size(), 384u);
    EXPECT_EQ(SimulatedInstrument::pack(Bytes(128)).size(), 147u);
    EXPECT_EQ(SimulatedInstrument::pack(Bytes(32)).size(), 37u);
}

TEST(SimulatedInstrument, AnswersIdentityAndSearchRequests)
{
    SimulatedInstrument instrument;
    instrument.setChannel(5);
    // A request addressed to 0x7F is answered whatever the channel, and the reply carries the
    // instrument's own channel at byte 2.
    const Bytes identity = only(instrument.handleMessage({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));
    EXPECT_EQ(identity,
              (Bytes{0xF0, 0x7E, 0x05, 0x06, 0x02, 0x7D, 0x35, 0x01, 0x00, 0x00, 0x01, 0x01, 0x00, 0x00, 0xF7}));
    // Addressed to its own channel it answers too; to another it keeps quiet.
    EXPECT_EQ(instrument.handleMessage({0xF0, 0x7E, 0x05, 0x06, 0x01, 0xF7}).size(), 1u);
    EXPECT_TRUE(instrument.handleMessage({0xF0, 0x7E, 0x04, 0x06, 0x01, 0xF7}).empty());

    const Bytes search = only(instrument.handleMessage({0xF0, 0x7D, 0x50, 0x00, 0x03, 0xF7}));
    ASSERT_EQ(search.size(), 15u);
    EXPECT_EQ(Bytes(search.begin(), search.begin() + 4), (Bytes{0xF0, 0x7D, 0x50, 0x01}));
    EXPECT_EQ(search[5], 0x03);
    EXPECT_EQ(search[6], 0x35);
    EXPECT_EQ(search[7], 0x01);

    SimulatedInstrument::Identity other;
    other.family = 0x0136;
    other.revision = {{1, 0, 12, 0}};
    instrument.setIdentity(other);
    const Bytes changed = only(instrument.handleMessage({0xF0, 0x7E, 0x7F, 0x06, 0x01, 0xF7}));
    // The low byte of the family goes to byte 6, and the third revision element goes to byte 12.
    EXPECT_EQ(changed[6], 0x36);
    EXPECT_EQ(changed[12], 12);
}

TEST(SimulatedInstrument, SendsDumpsOfItsMemory)
{
    SimulatedInstrument instrument;
    // Program 300 on channel 0: F0 7D 30 00 01 35 1C 2C 02 F7.
    const Bytes program = only(instrument.handleMessage(message(0x1C, {0x2C, 0x02})));
    // That is 9 header and number bytes, 384 packed bytes holding 336, and 0xF7.
    ASSERT_EQ(program.size(), 394u);
    EXPECT_EQ(program[6], 0x4C);
    EXPECT_EQ(program[7], 0x2C);
    EXPECT_EQ(program[8], 0x02);
    EXPECT_EQ(SimulatedInstrument::unpack(program.data() + 9, 384, 336), instrument.getProgram(300));
    const Bytes stored = instrument.getProgram(300);
    EXPECT_EQ(Bytes(stored.begin(), stored.begin() + 16),
              Bytes({'P', 'R', 'O', 'G', 'S', 'i', 'm', ' ', 'P', 'r', 'o', 'g', ' ', '3', '0', '0'}));
    // 0x74 + 3 * 128 = 500, a number the instrument refuses with the nak.
    EXPECT_EQ(only(instrument.handleMessage(message(0x1C, {0x74, 0x03}))), nak); // program 500

    const Bytes liveSet = only(instrument.handleMessage(message(0x16, {})));
    // 7 bytes of header and function, 147 packed bytes holding 128, then 0xF7; this dump has no
    // number field.
    ASSERT_EQ(liveSet.size(), 155u);
    EXPECT_EQ(SimulatedInstrument::unpack(liveSet.data() + 7, 147, 128), instrument.getLiveSet());
    EXPECT_EQ(instrument.getLiveSetEntry(1, 2), 30);

    // User scale 5 on channel 15: F0 7D 3F 00 01 35 14 05 F7.
    instrument.setChannel(15);
    const Bytes scale = only(instrument.handleMessage(message(0x14, {0x05}, 15)));
    // Scales are sent unpacked: 8 bytes, 384 raw bytes and 0xF7.
    ASSERT_EQ(scale.size(), 393u);
    EXPECT_EQ(scale[2], 0x3F);
    EXPECT_EQ(scale[7], 0x05);
    EXPECT_EQ(Bytes(scale.begin() + 8, scale.end() - 1), instrument.getScale(5));
    EXPECT_EQ(only(instrument.handleMessage(message(0x14, {0x06}, 15))), message(0x24, {}, 15));

    const Bytes octave = only(instrument.handleMessage(message(0x15, {0x02}, 15)));
    // Octaves are also unpacked: 36 bytes between the 8-byte head and 0xF7.
    ASSERT_EQ(octave.size(), 45u);
    EXPECT_EQ(Bytes(octave.begin() + 8, octave.end() - 1), instrument.getOctave(2));

    // Messages on another channel or of another family go unanswered.
    EXPECT_TRUE(instrument.handleMessage(message(0x16, {}, 0)).empty());
}

TEST(SimulatedInstrument, TakesWritesAndAcknowledgesThem)
{
    SimulatedInstrument instrument;
    Bytes program(336);
    for (size_t i = 0; i < program.size(); ++i)
        program[i] = (std::uint8_t)(255 - i);
    // 0x0A + 0x01 * 128 = 138.
    Bytes body = {0x0A, 0x01}; // program 138
    const auto packed = SimulatedInstrument::pack(program);
    body.insert(body.end(), packed.begin(), packed.end());
    EXPECT_EQ(only(instrument.handleMessage(message(0x4C, body))), ack);
    EXPECT_EQ(instrument.getProgram(138), program);

    body.pop_back(); // one byte short
    EXPECT_EQ(only(instrument.handleMessage(message(0x4C, body))), nak);

    // Function 0x40 carries no number and writes the current program directly.
    EXPECT_EQ(only(instrument.handleMessage(message(0x40, packed))), ack);
    EXPECT_EQ(instrument.getCurrentProgram(), program);

    Bytes notes(384, 0x81);
    notes.insert(notes.begin(), 0x03);
    EXPECT_EQ(only(instrument.handleMessage(message(0x44, notes))), ack);
    // The 0x81 bytes are stored as 0x01, so only the low seven bits of each note byte are kept.
    EXPECT_EQ(instrument.getScale(3), Bytes(384, 0x01));
    // 0x7F in place of the scale number targets the current scale; it is counted as currentScale,
    // not scaleWrite.
    notes[0] = 0x7F;
    EXPECT_EQ(only(instrument.handleMessage(message(0x44, notes))), ack);
    EXPECT_EQ(instrument.getCurrentScale(), Bytes(384, 0x01));
    EXPECT_EQ(instrument.getCount(MessageKind::scaleWrite), 1);
    EXPECT_EQ(instrument.getCount(MessageKind::currentScale), 1);

    Bytes octave(36, 0x22);
    octave.insert(octave.begin(), 0x7F);
    EXPECT_EQ(only(instrument.handleMessage(message(0x45, octave))), ack);
    EXPECT_EQ(instrument.getCurrentOctave(), Bytes(36, 0x22));

    Bytes liveSet = instrument.getLiveSet();
    liveSet[4] = 0xF4;
    liveSet[5] = 0x01;
    EXPECT_EQ(only(instrument.handleMessage(message(0x46, SimulatedInstrument::pack(liveSet)))), ack);
    // Live set entries are 16-bit, low byte first: 0xF4 + 0x01 * 256 = 500.
    EXPECT_EQ(instrument.getLiveSetEntry(0, 0), 500);
}

TEST(SimulatedInstrument, KeepsUserUnitSlots)
{
    SimulatedInstrument instrument;
    const int osc = SimulatedInstrument::oscillatorModule;
    // Occupied: 48 bytes with the header packed from byte 10; empty: 10 bytes.
    const Bytes occupied = only(instrument.handleMessage(message(0x19, {0x04, 0x00})));
    ASSERT_EQ(occupied.size(), 48u);
    // 10 head bytes, 37 packed bytes holding the 32-byte header, then 0xF7, making 48.
    EXPECT_EQ(SimulatedInstrument::unpack(occupied.data() + 10, 37, 32), instrument.getUserSlot(osc, 0).header);
    // An empty slot is answered with function 0x49, echoing the module and slot.
    EXPECT_EQ(only(instrument.handleMessage(message(0x19, {0x04, 0x03}))), message(0x49, {0x04, 0x03}));
    EXPECT_EQ(only(instrument.handleMessage(message(0x19, {0x02, 0x08}))), message(0x27, {})); // no delay slot 8

    // Move swaps two slots; clear empties one.
    const auto unit0 = instrument.getUserSlot(osc, 0);
    // The body is module, source slot and target slot. Slot 5 was empty here, so the swap leaves
    // slot 0 empty.
    EXPECT_EQ(only(instrument.handleMessage(message(0x1E, {0x04, 0x00, 0x05}))), ack);
    EXPECT_TRUE(instrument.getUserSlot(osc, 0).isEmpty());
    EXPECT_EQ(instrument.getUserSlot(osc, 5).header, unit0.header);
    EXPECT_EQ(only(instrument.handleMessage(message(0x1B, {0x04, 0x05}))), ack);
    EXPECT_TRUE(instrument.getUserSlot(osc, 5).isEmpty());

    // Upload: the packed block of size, four zero bytes and the unit.
    const Bytes unit = SimulatedInstrument::makeUnit(SimulatedInstrument::delayModule, "Echo", 1000, 77);
    // Module byte 0x02 is the delay module, and the upload goes to slot 6.
    Bytes body = {0x02, 0x06};
    const auto packed = SimulatedInstrument::pack(SimulatedInstrument::makeUploadBlock(unit));
    body.insert(body.end(), packed.begin(), packed.end());
    EXPECT_EQ(only(instrument.handleMessage(message(0x4A, body))), ack);
    const auto slot = instrument.getUserSlot(SimulatedInstrument::delayModule, 6);
    EXPECT_EQ(slot.payload, unit);
    EXPECT_EQ(slot.header, Bytes(unit.begin(), unit.begin() + 32));

    // A block whose size field claims more than was sent is refused.
    body.resize(body.size() - 20);
    // Reply function 0x28 marks this refusal, distinct from the nak and from the 0x27 given for a
    // bad slot.
    EXPECT_EQ(only(instrument.handleMessage(message(0x4A, body))), message(0x28, {}));
}

TEST(SimulatedInstrument, InjectsFaultsAtTheNthMessageOfAKind)
{
    SimulatedInstrument instrument;
    // The faults take effect on the second, third and fourth program requests, and the fifth
    // request is answered normally again.
    instrument.injectFault(MessageKind::programRequest, 2, Fault::nak);
    instrument.injectFault(MessageKind::programRequest, 3, Fault::silence);
    instrument.injectFault(MessageKind::programRequest, 4, Fault::truncated);
    instrument.injectFault(MessageKind::userSlotClear, 0, Fault::userError);
    const Bytes request = message(0x1C, {0x00, 0x00});
    EXPECT_EQ(only(instrument.handleMessage(request)).size(), 394u);
    EXPECT_EQ(only(instrument.handleMessage(request)), nak);
    EXPECT_TRUE(instrument.handleMessage(request).empty());
    const Bytes cut = only(instrument.handleMessage(request));
    // The truncated dump is cut short but still ends in 0xF7, so it reads as a complete, short
    // message.
    EXPECT_EQ(cut.size(), 198u);
    EXPECT_EQ(cut.back(), 0xF7);
    EXPECT_EQ(only(instrument.handleMessage(request)).size(), 394u);
    EXPECT_EQ(only(instrument.handleMessage(message(0x1B, {0x04, 0x00}))), message(0x27, {}));
    EXPECT_FALSE(instrument.getUserSlot(SimulatedInstrument::oscillatorModule, 0).isEmpty()); // not carried out

    // A refused write changes nothing.
    instrument.injectFault(MessageKind::programWrite, 0, Fault::nak);
    Bytes body = {0x00, 0x00};
    const auto packed = SimulatedInstrument::pack(Bytes(336, 0x11));
    body.insert(body.end(), packed.begin(), packed.end());
    const auto before = instrument.getProgram(0);
    EXPECT_EQ(only(instrument.handleMessage(message(0x4C, body))), nak);
    EXPECT_EQ(instrument.getProgram(0), before);
    // Requests that met a fault still count, which is how the fifth request reaches 5.
    EXPECT_EQ(instrument.getCount(MessageKind::programRequest), 5);
}

TEST(SimulatedInstrument, StopsAnsweringEverythingFromTheNthMessageOfAKindOn)
{
    SimulatedInstrument instrument;
    instrument.stopAnsweringAt(MessageKind::programRequest, 2);
    const Bytes request = message(0x1C, {0x00, 0x00});
    EXPECT_EQ(only(instrument.handleMessage(request)).size(), 394u);
    // From the second program request on, the instrument goes silent for every kind of message.
    EXPECT_TRUE(instrument.handleMessage(request).empty());
    EXPECT_FALSE(instrument.isAnswering());
    // Nothing else is answered or carried out either.
    EXPECT_TRUE(instrument.handleMessage(message(0x1B, {0x04, 0x00})).empty());
    EXPECT_FALSE(instrument.getUserSlot(SimulatedInstrument::oscillatorModule, 0).isEmpty());
    // Unanswered messages are still logged and counted.
    EXPECT_EQ(instrument.getCount(MessageKind::userSlotClear), 1);

    instrument.resumeAnswering();
    EXPECT_TRUE(instrument.isAnswering());
    EXPECT_EQ(only(instrument.handleMessage(request)).size(), 394u);
}

TEST(SimulatedInstrument, AnswersTheNthMessageOfAKindLate)
{
    SimulatedInstrument instrument;
    instrument.setReplyDelayMs(5);
    instrument.answerLate(MessageKind::programRequest, 2, 1000);
    std::vector<std::uint32_t> delays;
    instrument.setReplySink([&](const Bytes&, std::uint32_t delay) { delays.push_back(delay); });
    const Bytes request = message(0x1C, {0x00, 0x00});
    for (int i = 0; i < 3; ++i)
        instrument.receiveBytes(request.data(), request.size());
    // The extra delay is added to the base delay: 5 + 1000 = 1005 for the second request only.
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{5, 1005, 5}));

    // Once: counted afresh, the second message is answered in time.
    instrument.clearLog();
    delays.clear();
    for (int i = 0; i < 2; ++i)
        instrument.receiveBytes(request.data(), request.size());
    EXPECT_EQ(delays, (std::vector<std::uint32_t>{5, 5}));
}

// A slow instrument: from the nth message of a kind on, each answer waits for the release, or for its bound.
TEST(SimulatedInstrument, HoldsTheAnswersFromTheNthMessageOfAKindUntilReleased)
{
    SimulatedInstrument instrument;
    std::atomic<int> answers{0};
    instrument.setReplySink([&](const Bytes&, std::uint32_t) { ++answers; });
    const Bytes request = message(0x1C, {0x00, 0x00});
    const auto send = [&] { instrument.receiveBytes(request.data(), request.size()); };

    // The bound is twice the hang limit, so the release below comes well before it expires.
    instrument.holdAnswers(MessageKind::programRequest, 2, 2 * testsupport::hangMs);
    send();
    EXPECT_EQ(answers, 1) << "the first is answered at once";
    // receiveBytes blocks while an answer is held, so the second request runs on its own thread;
    // the wait that follows ensures the hold has begun before the release.
    std::thread held(send);
    ASSERT_TRUE(testsupport::runMessageLoopUntil([&] { return instrument.getCount(MessageKind::programRequest) == 2; }));
    EXPECT_EQ(answers, 1);
    instrument.releaseAnswers(MessageKind::programRequest);
    EXPECT_TRUE(testsupport::runMessageLoopUntil([&] { return answers == 2; })) << "answered at the release";
    held.join();
    send();
    EXPECT_EQ(answers, 3) << "no longer held";

    // Without a release each answer leaves once its bound has passed: a transfer goes on, slowly.
    instrument.holdAnswers(MessageKind::programRequest, 4, 100);
    const auto before = std::chrono::steady_clock::now();
    send();
    send();
    EXPECT_EQ(answers, 5);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - before);
    EXPECT_GE(waited.count(), 200);
}

TEST(SimulatedInstrument, ReadsSplitCableBytesAndPutsRealTimeBytesInItsAnswers)
{
    SimulatedInstrument instrument;
    instrument.setRealTimeBytesInReplies(true);
    instrument.setReplyDelayMs(40);
    std::vector<std::pair<Bytes, std::uint32_t>> out;
    instrument.setReplySink([&](const Bytes& reply, std::uint32_t delay) { out.emplace_back(reply, delay); });
    const Bytes request = message(0x15, {0x01});
    // Feeding one byte at a time checks that the instrument reassembles a message split across
    // calls before answering.
    for (auto b : request)
        instrument.receiveBytes(&b, 1);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].second, 40u);
    const Bytes& reply = out[0].first;
    // The octave dump is 45 bytes; the two extra bytes are one 0xF8 and one 0xFE mixed into it.
    EXPECT_EQ(reply.size(), 47u);
    EXPECT_EQ(std::count(reply.begin(), reply.end(), 0xF8), 1);
    EXPECT_EQ(std::count(reply.begin(), reply.end(), 0xFE), 1);
}
