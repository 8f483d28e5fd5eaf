/*
 * Checks the zip-based library and single-record file formats end to end. Writers save library,
 * program, scale and octave records as zip archives, and the tests open them with an in-memory
 * uncompressor to check member names, order, compression and the exact index XML. Readers then
 * load the files back into fresh or pre-filled targets. Hand-built archives from the Members
 * helpers drive ZipLibraryFileReader::parse to pin each numeric read-error code, the limits on
 * entry counts and nesting, and which fields a read leaves alone. Further tests cover archives
 * repacked by external zip tools, files of sibling products, and failed saves that must keep the
 * earlier file.
 */
#include "data/LibraryData.h"
#include "files/FileReader.h"
#include "files/FileWriter.h"
#include "files/LibraryFileReader.h"
#include "files/LibraryFileWriter.h"
#include "files/MemoryBasedZipUncompressor.h"
#include "files/ProgramFileReader.h"
#include "files/ProgramFileWriter.h"
#include "files/TuneOctFileReader.h"
#include "files/TuneOctFileWriter.h"
#include "files/TuneScaleFileReader.h"
#include "files/TuneScaleFileWriter.h"
#include "files/ZipLibraryFileReader.h"
#include "tests/files/FileSavingTestSupport.h"
#include "tests/files/LibraryFileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ziptest;
using x47390_data::LibraryData;

namespace
{
// Loads a whole file so two saves can be compared byte for byte; the success flag of
// loadFileAsData is not checked, so a comparison rests on the block alone.
juce::MemoryBlock fileBytes(const juce::File& f)
{
    juce::MemoryBlock block;
    f.loadFileAsData(block);
    return block;
}

// Looks the name up in uncompressedData, so uncompressAllEntries must have run first; the bytes
// are decoded as UTF-8 with their exact length, not up to a terminator.
juce::String memberText(MemoryBasedZipUncompressor& zip, const juce::String& name)
{
    const auto& block = zip.uncompressedData.at(name);
    return juce::String::fromUTF8(static_cast<const char*>(block.getData()), (int) block.getSize());
}

// Compares binary, both information texts and the MD5 text; the record number is streamed into
// each failure message so a mismatch names its slot.
void expectSameProgram(const x47390_data::ProgramData& actual, const x47390_data::ProgramData& expected, int number)
{
    EXPECT_EQ(actual.binary, expected.binary) << number;
    EXPECT_EQ(actual.information.programmer, expected.information.programmer) << number;
    EXPECT_EQ(actual.information.comment, expected.information.comment) << number;
    EXPECT_EQ(actual.md5, expected.md5) << number;
}

// Exact prefix the writers put before each XML member: the declaration followed by two CRLF pairs.
// The expected texts below are built on it, so any change of line ending breaks every exact
// comparison.
const char* const xmlHeader = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
} // namespace

TEST(LibraryFile, RoundTripKeepsEveryRecord)
{
    testsupport::TemporaryFolder folder;
    auto saved = std::make_unique<LibraryData>();
    fillLibrary(*saved);
    const auto file = folder.file("lib.snvrlib");
    ASSERT_EQ(x47390_file::LibraryFileWriter(saved.get()).write(file), file::WriteError::noError);

    auto loaded = std::make_unique<LibraryData>();
    // Marks scale 2 before reading to show that the library reader takes tuning notes and MD5 but
    // leaves the target's information texts alone, as checked at the end of the first part.
    loaded->getTuneScaleData(2).information.programmer = "kept";
    ASSERT_EQ(x47390_file::LibraryFileReader(loaded.get()).read(file), file::ReadError::noError);
    for (int i = 0; i < LibraryData::numPrograms; ++i)
        expectSameProgram(loaded->getProgramData(i), saved->getProgramData(i), i);
    EXPECT_EQ(loaded->getFavoriteData().entries, saved->getFavoriteData().entries);
    for (int i = 0; i < LibraryData::numTuneScales; ++i)
    {
        EXPECT_EQ(loaded->getTuneScaleData(i).notes, saved->getTuneScaleData(i).notes);
        EXPECT_EQ(loaded->getTuneScaleData(i).md5, saved->getTuneScaleData(i).md5);
    }
    for (int i = 0; i < LibraryData::numTuneOcts; ++i)
    {
        EXPECT_EQ(loaded->getTuneOctData(i).notes, saved->getTuneOctData(i).notes);
        EXPECT_EQ(loaded->getTuneOctData(i).md5, saved->getTuneOctData(i).md5);
        // The loaded library starts empty here, so an empty comment shows that octave texts are
        // not copied in from the file.
        EXPECT_TRUE(loaded->getTuneOctData(i).information.comment.isEmpty()) << "tuning texts stay in the file";
    }
    EXPECT_EQ(loaded->getTuneScaleData(2).information.programmer, "kept");

    // Saving the same library again gives the same bytes, and the file passes a common zip tool.
    const auto again = folder.file("again.snvrlib");
    ASSERT_EQ(x47390_file::LibraryFileWriter(saved.get()).write(again), file::WriteError::noError);
    // Writing twice must give identical bytes, so nothing in the archive may vary between saves.
    EXPECT_EQ(fileBytes(again), fileBytes(file));
    if (haveTool("unzip"))
    {
        juce::String output;
        // unzip -tq tests every member's integrity quietly and exits with 0 only if all pass; its
        // output is attached to the failure.
        EXPECT_EQ(runShell("unzip -tq '" + file.getFullPathName() + "'", &output), 0) << output;
    }
}

// Pins the exact archive layout of a saved library: member order, compression and the index text
// character by character.
TEST(LibraryFile, MembersAndIndexOfASavedLibrary)
{
    testsupport::TemporaryFolder folder;
    auto library = std::make_unique<LibraryData>();
    fillLibrary(*library);
    const auto file = folder.file("lib.snvrlib");
    ASSERT_EQ(x47390_file::LibraryFileWriter(library.get()).write(file), 0);

    // Expected order: the live set first, then a binary and information pair for each of 500
    // programs, 6 scales and 6 octaves, and the index last.
    juce::StringArray expected{"LivesetData.lvs_data"};
    for (int i = 0; i < 500; ++i)
        expected.add(juce::String::formatted("Prog_%03d.prog_bin", i)),
            expected.add(juce::String::formatted("Prog_%03d.prog_info", i));
    for (int i = 0; i < 6; ++i)
        expected.add(juce::String::formatted("TunS_%03d.TunS_bin", i)),
            expected.add(juce::String::formatted("TunS_%03d.TunS_info", i));
    for (int i = 0; i < 6; ++i)
        expected.add(juce::String::formatted("TunO_%03d.TunO_bin", i)),
            expected.add(juce::String::formatted("TunO_%03d.TunO_info", i));
    expected.add("FileInformation.xml");

    MemoryBasedZipUncompressor zip(file);
    juce::StringArray names;
    for (const auto& entry : zip.entries)
        names.add(entry.name);
    // Order matters, not just the set of names, so the writer must keep this sequence.
    ASSERT_EQ(names, expected);
    for (const auto& entry : zip.entries)
        EXPECT_TRUE(entry.compressed) << entry.name;
    ASSERT_TRUE(zip.uncompressAllEntries().wasOk());

    // Member bytes: the records' own forms.
    const auto& program7 = library->getProgramData(7);
    EXPECT_EQ(zip.uncompressedData.at("Prog_007.prog_bin"),
              juce::MemoryBlock(program7.binary.data(), program7.binary.size()));
    EXPECT_EQ(memberText(zip, "Prog_007.prog_info"), program7.createInformationText());
    EXPECT_EQ(memberText(zip, "LivesetData.lvs_data"), library->getFavoriteData().createDocumentText());
    EXPECT_EQ(zip.uncompressedData.at("TunS_005.TunS_bin").getSize(), 384u);
    EXPECT_EQ(memberText(zip, "TunS_005.TunS_info"), library->getTuneScaleData(5).createInformationText());
    // An octave member holds exactly its 36 note bytes, so the block is built from the first 36
    // bytes of notes.
    EXPECT_EQ(zip.uncompressedData.at("TunO_000.TunO_bin"),
              juce::MemoryBlock(library->getTuneOctData(0).notes.data(), 36));

    // The index uses CRLF, two-space indentation and wraps the Contents attributes onto a second
    // line. NumPresetInformation is 0 because a library save writes no preset member.
    juce::String index = xmlHeader;
    index << "<VexoMSLibrarian_Data>\r\n"
          << "  <Product>sonavire</Product>\r\n"
          << "  <Contents NumLivesetData=\"1\" NumProgramData=\"500\" NumPresetInformation=\"0\"\r\n"
          << "            NumTuneScaleData=\"6\" NumTuneOctData=\"6\">\r\n"
          << "    <LivesetData>\r\n"
          << "      <File>LivesetData.lvs_data</File>\r\n"
          << "    </LivesetData>\r\n";
    for (int i = 0; i < 500; ++i)
        index << "    <ProgramData>\r\n"
              << juce::String::formatted("      <Information>Prog_%03d.prog_info</Information>\r\n", i)
              << juce::String::formatted("      <ProgramBinary>Prog_%03d.prog_bin</ProgramBinary>\r\n", i)
              << "    </ProgramData>\r\n";
    for (int i = 0; i < 6; ++i)
        index << "    <TuneScaleData>\r\n"
              << juce::String::formatted("      <Information>TunS_%03d.TunS_info</Information>\r\n", i)
              << juce::String::formatted("      <TuneScaleBinary>TunS_%03d.TunS_bin</TuneScaleBinary>\r\n", i)
              << "    </TuneScaleData>\r\n";
    for (int i = 0; i < 6; ++i)
        index << "    <TuneOctData>\r\n"
              << juce::String::formatted("      <Information>TunO_%03d.TunO_info</Information>\r\n", i)
              << juce::String::formatted("      <TuneOctBinary>TunO_%03d.TunO_bin</TuneOctBinary>\r\n", i)
              << "    </TuneOctData>\r\n";
    index << "  </Contents>\r\n</VexoMSLibrarian_Data>\r\n";
    EXPECT_EQ(memberText(zip, "FileInformation.xml"), index);
}

// Each single-record writer yields three members (binary, information, index), always numbered
// 000, with an index whose layout depends on the record kind.
TEST(LibraryFile, SingleRecordFilesExactly)
{
    testsupport::TemporaryFolder folder;

    x47390_data::ProgramData program;
    program.information.programmer = "Ann";
    ASSERT_EQ(x47390_file::ProgramFileWriter(&program).write(folder.file("p.snvrprog")), 0);
    MemoryBasedZipUncompressor programZip(folder.file("p.snvrprog"));
    ASSERT_TRUE(programZip.uncompressAllEntries().wasOk());
    ASSERT_EQ(programZip.getNumEntries(), 3);
    EXPECT_EQ(programZip.getEntry(0).name, "Prog_000.prog_bin");
    EXPECT_EQ(programZip.getEntry(1).name, "Prog_000.prog_info");
    // An empty comment is still written as an empty Comment element.
    EXPECT_EQ(memberText(programZip, "Prog_000.prog_info"),
              juce::String(xmlHeader) + "<sonavire_ProgramInformation>\r\n  <Programmer>Ann</Programmer>\r\n"
                                        "  <Comment></Comment>\r\n</sonavire_ProgramInformation>\r\n");
    // A program file names NumLivesetData with 0 in its index, unlike the scale file below.
    EXPECT_EQ(memberText(programZip, "FileInformation.xml"),
              juce::String(xmlHeader) +
                  "<VexoMSLibrarian_Data>\r\n"
                  "  <Product>sonavire</Product>\r\n"
                  "  <Contents NumLivesetData=\"0\" NumProgramData=\"1\" NumPresetInformation=\"0\"\r\n"
                  "            NumTuneScaleData=\"0\" NumTuneOctData=\"0\">\r\n"
                  "    <ProgramData>\r\n"
                  "      <Information>Prog_000.prog_info</Information>\r\n"
                  "      <ProgramBinary>Prog_000.prog_bin</ProgramBinary>\r\n"
                  "    </ProgramData>\r\n"
                  "  </Contents>\r\n"
                  "</VexoMSLibrarian_Data>\r\n");

    const auto scale = makeScale(1);
    // makeScale's result is held const, so a cast is needed to pass it to a writer that takes a
    // non-const pointer.
    ASSERT_EQ(x47390_file::TuneScaleFileWriter(const_cast<x47390_data::TuneScaleData*>(&scale))
                  .write(folder.file("s.snvrtuns")),
              0);
    MemoryBasedZipUncompressor scaleZip(folder.file("s.snvrtuns"));
    ASSERT_TRUE(scaleZip.uncompressAllEntries().wasOk());
    ASSERT_EQ(scaleZip.getNumEntries(), 3);
    EXPECT_EQ(scaleZip.getEntry(0).name, "TunS_000.TunS_bin");
    EXPECT_EQ(scaleZip.getEntry(1).name, "TunS_000.TunS_info");
    EXPECT_EQ(memberText(scaleZip, "TunS_000.TunS_info"), scale.createInformationText());
    // The scale index leaves out NumLivesetData entirely and so wraps after NumTuneScaleData; the
    // exact wrap point is part of the format.
    EXPECT_EQ(memberText(scaleZip, "FileInformation.xml"),
              juce::String(xmlHeader) +
                  "<VexoMSLibrarian_Data>\r\n"
                  "  <Product>sonavire</Product>\r\n"
                  "  <Contents NumProgramData=\"0\" NumPresetInformation=\"0\" NumTuneScaleData=\"1\"\r\n"
                  "            NumTuneOctData=\"0\">\r\n"
                  "    <TuneScaleData>\r\n"
                  "      <Information>TunS_000.TunS_info</Information>\r\n"
                  "      <TuneScaleBinary>TunS_000.TunS_bin</TuneScaleBinary>\r\n"
                  "    </TuneScaleData>\r\n"
                  "  </Contents>\r\n"
                  "</VexoMSLibrarian_Data>\r\n");

    auto octave = makeOctave(2);
    ASSERT_EQ(x47390_file::TuneOctFileWriter(&octave).write(folder.file("o.snvrtuno")), 0);
    MemoryBasedZipUncompressor octaveZip(folder.file("o.snvrtuno"));
    ASSERT_TRUE(octaveZip.uncompressAllEntries().wasOk());
    ASSERT_EQ(octaveZip.getNumEntries(), 3);
    EXPECT_EQ(octaveZip.getEntry(0).name, "TunO_000.TunO_bin");
    // Only the binary's entry in the index is checked for octave files.
    EXPECT_TRUE(memberText(octaveZip, "FileInformation.xml").contains("<TuneOctBinary>TunO_000.TunO_bin<"));
}

// Each single-record reader restores what its writer saved, refuses files without a record of its
// kind, and can read its record out of a library file.
TEST(LibraryFile, SingleRecordRoundTripsAndCrossReading)
{
    testsupport::TemporaryFolder folder;
    auto program = makeProgram(42);
    auto scale = makeScale(3);
    auto octave = makeOctave(4);
    const auto programFile = folder.file("p.snvrprog");
    const auto scaleFile = folder.file("s.snvrtuns");
    const auto octaveFile = folder.file("o.snvrtuno");
    ASSERT_EQ(x47390_file::ProgramFileWriter(&program).write(programFile), 0);
    ASSERT_EQ(x47390_file::TuneScaleFileWriter(&scale).write(scaleFile), 0);
    ASSERT_EQ(x47390_file::TuneOctFileWriter(&octave).write(octaveFile), 0);

    x47390_data::ProgramData loadedProgram;
    ASSERT_EQ(x47390_file::ProgramFileReader(&loadedProgram).read(programFile), 0);
    expectSameProgram(loadedProgram, program, 42);

    // Tunings take the notes and MD5 text; the target's texts stay.
    x47390_data::TuneScaleData loadedScale;
    // The comment set before reading must survive, because tuning reads take only notes and MD5.
    loadedScale.information.comment = "mine";
    ASSERT_EQ(x47390_file::TuneScaleFileReader(&loadedScale).read(scaleFile), 0);
    EXPECT_EQ(loadedScale.notes, scale.notes);
    EXPECT_EQ(loadedScale.md5, scale.md5);
    EXPECT_EQ(loadedScale.information.comment, "mine");
    // The programmer stays empty although the saved scale may carry one, for the same reason.
    EXPECT_TRUE(loadedScale.information.programmer.isEmpty());

    x47390_data::TuneOctData loadedOctave;
    ASSERT_EQ(x47390_file::TuneOctFileReader(&loadedOctave).read(octaveFile), 0);
    EXPECT_EQ(loadedOctave.notes, octave.notes);
    EXPECT_EQ(loadedOctave.md5, octave.md5);
    EXPECT_TRUE(loadedOctave.information.comment.isEmpty());

    // A file without a record of the reader's kind is refused; the target stays as it was.
    const auto untouched = makeProgram(7);
    auto target = untouched;
    // A scale file has no program record, so the program reader gives programDataMissing and must
    // not touch the target; untouched is compared afterwards.
    EXPECT_EQ(x47390_file::ProgramFileReader(&target).read(scaleFile), file::ReadError::programDataMissing);
    expectSameProgram(target, untouched, 7);
    x47390_data::TuneScaleData scaleTarget;
    EXPECT_EQ(x47390_file::TuneScaleFileReader(&scaleTarget).read(octaveFile), file::ReadError::tuneScaleDataMissing);
    x47390_data::TuneOctData octaveTarget;
    EXPECT_EQ(x47390_file::TuneOctFileReader(&octaveTarget).read(programFile), file::ReadError::tuneOctDataMissing);
    // A failed octave read keeps the default identity notes.
    EXPECT_EQ(octaveTarget.notes, x47390_data::identityTuneOct);

    // A program file opened as a library: program 0 is the file's, everything else initial.
    auto library = std::make_unique<LibraryData>();
    fillLibrary(*library);
    ASSERT_EQ(x47390_file::LibraryFileReader(library.get()).read(programFile), 0);
    EXPECT_EQ(library->getProgramData(0).binary, program.binary);
    EXPECT_EQ(library->getProgramData(1).binary, x47390_data::initProgramTemplate);
    EXPECT_EQ(library->getProgramData(499).binary, x47390_data::initProgramTemplate);
    EXPECT_EQ(library->getFavoriteData().entries[3][7], 500);
    EXPECT_EQ(library->getTuneScaleData(0).notes, x47390_data::identityTuneScale);

    // A library file read by the program reader gives its program 0.
    const auto libraryFile = folder.file("lib.snvrlib");
    // Refilled because the read above replaced most of the library.
    fillLibrary(*library);
    ASSERT_EQ(x47390_file::LibraryFileWriter(library.get()).write(libraryFile), 0);
    ASSERT_EQ(x47390_file::ProgramFileReader(&loadedProgram).read(libraryFile), 0);
    expectSameProgram(loadedProgram, library->getProgramData(0), 0);
}

namespace
{
// Builds a compact index with an LF-only declaration and no indentation, so the reader is shown
// not to depend on the writer's layout.
juce::String indexText(const juce::String& product, const juce::String& contents)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VexoMSLibrarian_Data><Product>" + product +
           "</Product><Contents>" + contents + "</Contents></VexoMSLibrarian_Data>";
}

// Each entry names short members (P.info, P.bin and so on) that wellFormedMembers supplies.
const char* const programEntry =
    "<ProgramData><Information>P.info</Information><ProgramBinary>P.bin</ProgramBinary></ProgramData>";
const char* const scaleEntry =
    "<TuneScaleData><Information>S.info</Information><TuneScaleBinary>S.bin</TuneScaleBinary></TuneScaleData>";
const char* const octaveEntry =
    "<TuneOctData><Information>O.info</Information><TuneOctBinary>O.bin</TuneOctBinary></TuneOctData>";
const char* const livesetEntry = "<LivesetData><File>L.lvs</File></LivesetData>";
const char* const presetEntry = "<PresetInformation><File>I.xml</File></PresetInformation>";

// The root name decides which reader accepts the document; every text uses comment "c" so
// shared-member tests can check both fields.
juce::String information(const char* root, const juce::String& programmer = "p")
{
    return juce::String("<") + root + "><Programmer>" + programmer + "</Programmer><Comment>c</Comment></" + root + ">";
}

// Every member a full index can name, each well formed.
Members wellFormedMembers(const juce::String& index)
{
    // The binaries have exactly the record lengths the reader demands: 336 for programs, 384 for
    // scales, 36 for octaves. The cases below show that one byte less is refused.
    return {{"FileInformation.xml", bytesOf(index)},
            {"L.lvs", bytesOf("<sonavire_Liveset><Bank><Data>7</Data></Bank></sonavire_Liveset>")},
            {"I.xml", bytesOf("<sonavire_Preset><DataID>id</DataID></sonavire_Preset>")},
            {"P.bin", filledBytes(336, 1)},
            {"P.info", bytesOf(information("sonavire_ProgramInformation"))},
            {"S.bin", filledBytes(384, 2)},
            {"S.info", bytesOf(information("sonavire_TuneScaleInformation"))},
            {"O.bin", filledBytes(36, 3)},
            {"O.info", bytesOf(information("sonavire_TuneOctInformation"))}};
}

// Takes the list by value, so the caller's list is untouched. The first member with that name gets
// the new bytes; otherwise the member is appended, for example to put back one that without
// removed.
Members with(Members members, const juce::String& name, const juce::MemoryBlock& bytes)
{
    for (auto& member : members)
        if (member.first == name)
        {
            member.second = bytes;
            return members;
        }
    members.emplace_back(name, bytes);
    return members;
}

// Removes every member with that name; an absent name leaves the list as it was.
Members without(Members members, const juce::String& name)
{
    members.erase(std::remove_if(members.begin(), members.end(), [&](const auto& m) { return m.first == name; }),
                  members.end());
    return members;
}
} // namespace

// Each read-error code of the library-type format from a small archive.
TEST(LibraryFile, ReadErrorCodes)
{
    // An index naming one entry of each kind, including a preset information, so every member of
    // wellFormedMembers is read.
    const juce::String all = juce::String(livesetEntry) + presetEntry + programEntry + scaleEntry + octaveEntry;
    const auto full = wellFormedMembers(indexText("sonavire", all));
    const auto notXml = bytesOf("this is <not xml");
    // Note bytes are 7-bit data bytes; this one is not.
    const auto withByte = [](juce::MemoryBlock block, size_t at, juce::uint8 value)
    {
        block.ensureSize(at + 1, true);
        block[at] = (char) value;
        return block;
    };
    // The full archive whose index names one kind of entry that many times.
    const auto indexNaming = [&full](const char* entry, int times, const char* product = "sonavire")
    { return with(full, "FileInformation.xml", bytesOf(indexText(product, juce::String::repeatedString(entry, times)))); };

    struct Case
    {
        const char* label;
        Members members;
        int expected;
    };
    // The codes group by cause. An empty or unreadable archive gives 14. An index that is missing,
    // not XML, not UTF-8 or nested too deeply gives 15. A wrong shape or too many entries of a
    // kind gives 16, and any product other than the exact lower-case name gives 13. In "live set
    // missing, short binary", 17 wins over the program binary's 24, so a missing member is
    // reported before a bad binary. The count attributes do not limit entries: NumProgramData 0
    // with a program entry still gives 18.
    const std::vector<Case> cases = {
        {"everything present", full, 0},
        {"empty archive", {}, 14},
        {"no index member", without(full, "FileInformation.xml"), 15},
        {"index not XML", with(full, "FileInformation.xml", notXml), 15},
        {"index not UTF-8", with(full, "FileInformation.xml", juce::MemoryBlock("<a>\xff</a>", 8)), 15},
        {"wrong root",
         with(full, "FileInformation.xml", bytesOf("<Library><Product>sonavire</Product><Contents/></Library>")), 16},
        {"no Product",
         with(full, "FileInformation.xml", bytesOf("<VexoMSLibrarian_Data><Contents/></VexoMSLibrarian_Data>")), 16},
        {"no Contents",
         with(full, "FileInformation.xml",
              bytesOf("<VexoMSLibrarian_Data><Product>sonavire</Product></VexoMSLibrarian_Data>")),
         16},
        {"capital product name", with(full, "FileInformation.xml", bytesOf(indexText("SONAVIRE", all))), 13},
        {"other product", with(full, "FileInformation.xml", bytesOf(indexText("another synth", all))), 13},
        {"live set missing, short binary", with(without(full, "L.lvs"), "P.bin", filledBytes(10, 1)), 17},
        {"live set not XML", with(full, "L.lvs", notXml), 23},
        {"live set refused", with(full, "L.lvs", bytesOf("<sonavire_Other/>")), 23},
        {"preset information missing", without(full, "I.xml"), 22},
        {"preset information not XML", with(full, "I.xml", notXml), 30},
        {"preset information wrong root", with(full, "I.xml", bytesOf("<sonavire_Liveset/>")), 30},
        {"program binary missing", without(full, "P.bin"), 18},
        {"program information missing", without(full, "P.info"), 18},
        {"program binary one byte short", with(full, "P.bin", filledBytes(335, 1)), 24},
        {"program binary empty", with(full, "P.bin", {}), 24},
        {"program information not XML", with(full, "P.info", notXml), 27},
        {"program information refused", with(full, "P.info", bytesOf(information("sonavire_Liveset"))), 27},
        {"scale binary missing", without(full, "S.bin"), 19},
        {"scale binary short", with(full, "S.bin", filledBytes(383, 1)), 25},
        {"scale note byte of 0x80", with(full, "S.bin", withByte(filledBytes(384, 2), 383, 0x80)), 25},
        {"scale note byte of 0xCE", with(full, "S.bin", withByte(filledBytes(384, 2), 100, 0xCE)), 25},
        {"a byte of 0xFF past the scale's notes is not read",
         with(full, "S.bin", withByte(filledBytes(384, 2), 384, 0xFF)), 0},
        {"scale information refused", with(full, "S.info", bytesOf(information("sonavire_TuneOctInformation"))), 28},
        {"octave information missing", without(full, "O.info"), 20},
        {"octave binary short", with(full, "O.bin", filledBytes(35, 1)), 26},
        {"octave note byte of 0xFF", with(full, "O.bin", withByte(filledBytes(36, 3), 0, 0xFF)), 26},
        {"octave information not XML", with(full, "O.info", notXml), 29},
        {"index nested too deeply",
         with(full, "FileInformation.xml", bytesOf(juce::String::repeatedString("<a>", 200000))), 15},
        {"program information nested too deeply",
         with(full, "P.info",
              bytesOf("<sonavire_ProgramInformation>" + juce::String::repeatedString("<a x='>'>", 100000))),
         27},
        {"index names an absent program though its counts say none",
         {{"FileInformation.xml",
           bytesOf("<VexoMSLibrarian_Data><Product>sonavire</Product><Contents NumProgramData=\"0\">" +
                   juce::String(programEntry) + "</Contents></VexoMSLibrarian_Data>")}},
         18},
        {"index names 500 programs, the most a library holds", indexNaming(programEntry, 500), 0},
        {"index names 501 programs", indexNaming(programEntry, 501), 16},
        {"index names two live sets", indexNaming(livesetEntry, 2), 16},
        {"index names seven user scales", indexNaming(scaleEntry, 7), 16},
        {"index names seven user octaves", indexNaming(octaveEntry, 7), 16},
        {"index names two preset informations", indexNaming(presetEntry, 2), 16},
        {"a sibling's live sets are passed over, however many", indexNaming(livesetEntry, 3, "dorvantin"), 0},
        {"index larger than any library's", indexNaming("<Unknown/>", 110000), 16},
        {"live set larger than any document of ours",
         with(full, "L.lvs", bytesOf("<sonavire_Liveset>" + juce::String::repeatedString("<Bank/>", 150000) +
                                     "</sonavire_Liveset>")),
         23},
        {"incomplete and unknown elements are passed over",
         with(full, "FileInformation.xml",
              bytesOf(indexText("sonavire", "<ProgramData><Information>X.info</Information></ProgramData>"
                                            "<LivesetData/><Unknown><File>nothing</File></Unknown>"))),
         0},
    };

    testsupport::TemporaryFolder folder;
    for (const auto& c : cases)
    {
        // Every case overwrites the same file, so each parse sees only its own members.
        const auto file = writeZip(folder.file("case.snvrlib"), c.members);
        x47390_file::ZipLibraryFileReader reader(file);
        // parse returns a plain int, compared directly with the table's code.
        EXPECT_EQ(reader.parse(), c.expected) << c.label;
    }

    // Unusable archives.
    EXPECT_EQ(x47390_file::ZipLibraryFileReader(folder.file("missing.snvrlib")).parse(), 14);
    const auto text = folder.file("text.snvrlib");
    text.replaceWithText("not a zip archive at all");
    EXPECT_EQ(x47390_file::ZipLibraryFileReader(text).parse(), 14);
    auto damaged = zipBytes(full);
    // The CRC-32 field sits 16 bytes into a central directory record; record 3 is P.bin because
    // zipBytes is given wellFormedMembers in its order. A wrong CRC must fail the whole parse.
    putU32(damaged, centralRecordOf(damaged, 3) + 16, 0x12345678); // CRC of "P.bin"
    const auto damagedFile = folder.file("damaged.snvrlib");
    damagedFile.replaceWithData(damaged.getData(), damaged.getSize());
    EXPECT_EQ(x47390_file::ZipLibraryFileReader(damagedFile).parse(), 14);
    const auto truncatedFile = folder.file("truncated.snvrlib");
    // Keeping only the first half of the archive loses the central directory, which also gives 14.
    truncatedFile.replaceWithData(damaged.getData(), damaged.getSize() / 2);
    EXPECT_EQ(x47390_file::ZipLibraryFileReader(truncatedFile).parse(), 14);
}

// Element names are matched without regard to letter case, over-long binaries are cut to the
// record length, and preset fields parse leniently.
TEST(LibraryFile, IndexAndEntryRules)
{
    testsupport::TemporaryFolder folder;
    const auto file = folder.file("x.snvrlib");

    // Element names ignore letter case; binaries longer than their record give their first bytes.
    auto members = wellFormedMembers(indexText(
        "sonavire", juce::String(programEntry).replace("ProgramData", "programdata") + livesetEntry + presetEntry));
    // A 400-byte binary must load its first 336 bytes, with the MD5 computed over those 336 only.
    auto longBinary = filledBytes(400, 9);
    members = with(members, "P.bin", longBinary);
    // The root is lower-case too. Version "12abc" reads as 12 and " -3" as -3. Name takes the text
    // of the first Name with nested text joined ("firstbold"), and the second Name is ignored. The
    // absent DataID stays empty.
    members = with(members, "I.xml",
                   bytesOf("<sonavire_preset><Version>12abc</Version><NumOfProg> -3</NumOfProg>"
                           "<Name>first<b>bold</b></Name><Name>second</Name><Copyright/></sonavire_preset>"));
    writeZip(file, members);
    x47390_file::ZipLibraryFileReader reader(file);
    ASSERT_EQ(reader.parse(), 0);
    ASSERT_EQ(reader.programEntries.size(), 1u);
    EXPECT_EQ(0, memcmp(reader.programEntries[0].program.binary.data(), longBinary.getData(), 336));
    EXPECT_EQ(reader.programEntries[0].program.md5,
              x47390_data::md5Text(reader.programEntries[0].program.binary.data(), 336));
    EXPECT_EQ(reader.programEntries[0].program.information.programmer, "p");
    ASSERT_EQ(reader.livesetEntries.size(), 1u);
    // The live set member carries one Data value, 7, which lands in slot [0][0]; slot [0][1] keeps
    // 500.
    EXPECT_EQ(reader.livesetEntries[0].liveset.entries[0][0], 7);
    EXPECT_EQ(reader.livesetEntries[0].liveset.entries[0][1], 500);
    ASSERT_EQ(reader.presetInformationEntries.size(), 1u);
    const auto& info = reader.presetInformationEntries[0].information;
    EXPECT_EQ(info.version, 12);
    EXPECT_EQ(info.numOfProg, -3);
    EXPECT_EQ(info.name, "firstbold");
    EXPECT_TRUE(info.dataID.isEmpty());

    // Missing preset fields keep the entry's starting values.
    writeZip(file, with(members, "I.xml", bytesOf("<sonavire_Preset><Version>x</Version></sonavire_Preset>")));
    x47390_file::ZipLibraryFileReader second(file);
    ASSERT_EQ(second.parse(), 0);
    EXPECT_EQ(second.presetInformationEntries[0].information.version, 0);
    EXPECT_EQ(second.presetInformationEntries[0].information.numOfProg, 500);
}

// An index may name one member for many entries: each entry gets what the member holds (it is read once).
TEST(LibraryFile, OneMemberNamedByEveryEntry)
{
    // 500 program entries and 6 scale entries all name the same two members each, the most a
    // library holds of each kind.
    testsupport::TemporaryFolder folder;
    const auto file = writeZip(
        folder.file("shared.snvrlib"),
        wellFormedMembers(indexText("sonavire", juce::String::repeatedString(programEntry, 500) +
                                                    juce::String::repeatedString(scaleEntry, 6))));
    x47390_file::ZipLibraryFileReader reader(file);
    ASSERT_EQ(reader.parse(), 0);
    ASSERT_EQ(reader.programEntries.size(), 500u);
    for (const auto& entry : reader.programEntries)
    {
        ASSERT_EQ(entry.program.information.programmer, "p");
        ASSERT_EQ(entry.program.information.comment, "c");
        // Every program holds the same bytes, so all MD5 texts equal the first one.
        ASSERT_EQ(entry.program.md5, reader.programEntries.front().program.md5);
    }
    ASSERT_EQ(reader.tuneScaleEntries.size(), 6u);
    for (const auto& entry : reader.tuneScaleEntries)
        EXPECT_EQ(entry.scale.information.programmer, "p");
}

// Files of the sibling instruments share the format; their live set is never read.
TEST(LibraryFile, SiblingInstrumentFiles)
{
    // Files of sibling products are read with the same tuning readers; only the last case, whose
    // product string holds the own name inside more words, has its live set read.
    testsupport::TemporaryFolder folder;
    struct Case
    {
        const char* product;
        const char* scaleRoot;
        const char* octaveRoot;
        const char* extension;
        bool livesetRead;
    };
    // For a product string of several words, the information roots join the words with no space,
    // as the third case's roots show.
    const Case cases[] = {
        {"dorvantin", "dorvantin_TuneScaleInformation", "dorvantin_TuneOctInformation", ".drvntuns", false},
        {"quintaval", "quintaval_TuneScaleInformation", "quintaval_TuneOctInformation", ".qntvtuns", false},
        {"dorvantin zq and more words", "dorvantinzq_TuneScaleInformation", "dorvantinzq_TuneOctInformation",
         ".drvnzqtuns", false},
        {"the sonavire editor", "sonavire_TuneScaleInformation", "sonavire_TuneOctInformation", ".snvrtuns", true},
    };
    for (const auto& c : cases)
    {
        auto members = wellFormedMembers(
            indexText(c.product, juce::String(livesetEntry) + programEntry + scaleEntry + octaveEntry));
        members = with(members, "S.info", bytesOf(information(c.scaleRoot, "their programmer")));
        members = with(members, "O.info", bytesOf(information(c.octaveRoot)));
        const auto file = writeZip(folder.file(juce::String("tuning") + c.extension), members);

        x47390_data::TuneScaleData scale;
        // The file's information says "their programmer", but the target keeps "mine" since tuning
        // reads take only notes and MD5.
        scale.information.programmer = "mine";
        ASSERT_EQ(x47390_file::TuneScaleFileReader(&scale).read(file), 0) << c.product;
        EXPECT_EQ(scale.notes[1], (juce::uint8) filledBytes(384, 2)[1]) << c.product;
        EXPECT_EQ(scale.information.programmer, "mine") << c.product;
        x47390_data::TuneOctData octave;
        ASSERT_EQ(x47390_file::TuneOctFileReader(&octave).read(file), 0) << c.product;
        EXPECT_EQ(0, memcmp(octave.notes.data(), filledBytes(36, 3).getData(), 36)) << c.product;

        auto library = std::make_unique<LibraryData>();
        ASSERT_EQ(x47390_file::LibraryFileReader(library.get()).read(file), 0) << c.product;
        // Slot [0][0] is 7 from the live set member when it is read; otherwise it keeps the 500 of
        // a fresh library.
        EXPECT_EQ(library->getFavoriteData().entries[0][0], c.livesetRead ? 7 : 500) << c.product;
        EXPECT_EQ(library->getTuneOctData(0).notes, octave.notes) << c.product;
    }
}

// A library unpacked and re-packed by a common zip tool, in another member order, still opens.
TEST(LibraryFile, RepackedByZipToolsStillOpens)
{
    // Skipped rather than failed when the tools are absent, so the suite still passes on machines
    // without them.
    if (!haveTool("zip") || !haveTool("unzip"))
        GTEST_SKIP() << "zip and unzip are not installed";
    testsupport::TemporaryFolder folder;
    auto saved = std::make_unique<LibraryData>();
    fillLibrary(*saved);
    const auto original = folder.file("lib.snvrlib");
    ASSERT_EQ(x47390_file::LibraryFileWriter(saved.get()).write(original), 0);
    const auto dir = folder.get().getFullPathName();
    juce::String output;
    // Unpacks the saved library into subfolder x, the source for each repacking below.
    ASSERT_EQ(runShell("cd '" + dir + "' && mkdir x && cd x && unzip -q ../lib.snvrlib", &output), 0) << output;

    // The three repacks change member order and compression. The first deflates everything in a
    // new order. The second stores the index and live set uncompressed, then adds the rest to the
    // same archive in a second run. The third writes the archive through a pipe.
    const char* const commands[] = {
        "zip -q ../re.snvrlib FileInformation.xml TunO_* TunS_* Prog_* LivesetData.lvs_data",
        "zip -q -0 ../re.snvrlib FileInformation.xml LivesetData.lvs_data && zip -q ../re.snvrlib Prog_* Tun*",
        "zip -q - FileInformation.xml Tun* Prog_* LivesetData.lvs_data | cat > ../re.snvrlib",
    };
    for (const auto* command : commands)
    {
        // zip adds to an existing archive, so the previous run's output is deleted first.
        folder.file("re.snvrlib").deleteFile();
        ASSERT_EQ(runShell("cd '" + dir + "/x' && " + command, &output), 0) << command << output;
        auto loaded = std::make_unique<LibraryData>();
        ASSERT_EQ(x47390_file::LibraryFileReader(loaded.get()).read(folder.file("re.snvrlib")), 0) << command;
        for (int i = 0; i < LibraryData::numPrograms; ++i)
            expectSameProgram(loaded->getProgramData(i), saved->getProgramData(i), i);
        EXPECT_EQ(loaded->getFavoriteData().entries, saved->getFavoriteData().entries) << command;
        EXPECT_EQ(loaded->getTuneScaleData(5).notes, saved->getTuneScaleData(5).notes) << command;
        EXPECT_EQ(loaded->getTuneOctData(5).notes, saved->getTuneOctData(5).notes) << command;
    }
}

// A failed save leaves the previous file as it was and nothing else behind; its code stays the write error.
TEST(LibraryFile, FailedSavesKeepThePreviousFile)
{
    // A failed library save must leave the earlier program file byte for byte as it was, leave no
    // other file in the folder, and report the specific write error.
    testsupport::TemporaryFolder folder;
    auto library = std::make_unique<LibraryData>();
    fillLibrary(*library);
    const auto target = folder.file("lib.snvrlib");
    x47390_data::ProgramData program;
    // A small program file serves as the earlier file at the target path.
    ASSERT_EQ(x47390_file::ProgramFileWriter(&program).write(target), 0);
    const auto before = fileBytes(target);

    {
        // The simulated disk allows only 1000 bytes more than the earlier file, which the full
        // library save overruns, giving writeData.
        DiskFullSimulation full(before.getSize() + 1000);
        EXPECT_EQ(x47390_file::LibraryFileWriter(library.get()).write(target), file::WriteError::writeData);
    }
    EXPECT_EQ(fileBytes(target), before);
    {
        // The lock step runs only where the file could actually be made immutable; there the save
        // must fail with deleteFile, as the earlier file cannot be removed.
        ImmutableFile locked(target);
        if (locked.isImmutable())
        {
            EXPECT_EQ(x47390_file::LibraryFileWriter(library.get()).write(target), file::WriteError::deleteFile);
        }
    }
    EXPECT_EQ(fileBytes(target), before);
    // Exactly one entry may remain, so no partial or temporary file is left behind.
    EXPECT_EQ(folderListing(folder.get()), juce::StringArray{"lib.snvrlib"});

    x47390_data::ProgramData loaded;
    EXPECT_EQ(x47390_file::ProgramFileReader(&loaded).read(target), 0) << "the old file still reads";

    // The parent path is an ordinary file, so no file can be opened beneath it and the writer
    // gives openFile.
    EXPECT_EQ(x47390_file::TuneScaleFileWriter(&library->getTuneScaleData(0)).write(target.getChildFile("s.snvrtuns")),
              file::WriteError::openFile);
    // Missing folders are not created, so a path through them gives openFile as well.
    EXPECT_EQ(x47390_file::TuneOctFileWriter(&library->getTuneOctData(0)).write(folder.file("no/such/o.snvrtuno")),
              file::WriteError::openFile);
    // Neither failed open may leave anything behind.
    EXPECT_EQ(folderListing(folder.get()), juce::StringArray{"lib.snvrlib"});
}
