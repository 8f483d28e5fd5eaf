/*
 * Checks that preset libraries survive a PresetFileWriter and PresetFileReader round trip, and
 * that a file with few programs or no preset information leaves the target in a known state. It
 * also checks that the written XML keeps an exact textual layout, and that program texts the
 * reader produces match those ZipLibraryFileReader parses. Some files come from
 * ZipLibraryFileWriter or are built member by member with the ziptest helpers, giving layouts
 * PresetFileWriter never writes. Targets are PresetData objects read in place, so a reader's
 * effect on stale content stays visible.
 */
#include "data/PresetData.h"
#include "files/FileReader.h"
#include "files/MemoryBasedZipUncompressor.h"
#include "files/PresetFileReader.h"
#include "files/PresetFileWriter.h"
#include "files/ZipLibraryFileReader.h"
#include "files/ZipLibraryFileWriter.h"
#include "tests/files/LibraryFileTestSupport.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

TEST(PresetFiles, WriteAndReadBack)
{
    testsupport::TemporaryFolder folder;
    auto preset = std::make_unique<x47390_data::PresetData>();
    auto& info = preset->information;
    info.dataID = "ID";
    // The ampersand and angle brackets check that markup characters are escaped on write and
    // restored on read.
    info.name = "Name & <more>";
    info.author = "Author";
    info.copyright = "Copyright";
    info.date = "2026-12-10";
    info.prefix = "P";
    info.version = 7;
    info.numOfProg = 3; // all 500 programs are written anyway
    // Each of the 500 slots gets its own name and comment, so a shifted or dropped program shows
    // up in the per-index comparison below.
    for (int i = 0; i < 500; ++i)
    {
        preset->programs[(size_t) i].setName("P" + juce::String(i));
        preset->programs[(size_t) i].information.comment = "c" + juce::String(i);
    }
    const auto file = folder.file("a.snvrpreset");
    // Writer and reader both return 0 on success; ASSERT stops the test before it reads a file
    // that was never written.
    ASSERT_EQ(x47390_file::PresetFileWriter(preset.get()).write(file), 0);

    auto read = std::make_unique<x47390_data::PresetData>();
    ASSERT_EQ(x47390_file::PresetFileReader(read.get()).read(file), 0);
    EXPECT_EQ(read->information.dataID, "ID");
    EXPECT_EQ(read->information.name, "Name & <more>");
    EXPECT_EQ(read->information.author, "Author");
    EXPECT_EQ(read->information.copyright, "Copyright");
    EXPECT_EQ(read->information.date, "2026-12-10");
    EXPECT_EQ(read->information.prefix, "P");
    EXPECT_EQ(read->information.version, 7);
    // numOfProg comes back as given, not derived from the 500 programs the file actually holds.
    EXPECT_EQ(read->information.numOfProg, 3);
    for (int i = 0; i < 500; ++i)
    {
        // The name set by setName lives in binary, so comparing binaries covers names too; the
        // streamed index names the first slot that differs.
        ASSERT_EQ(read->programs[(size_t) i].binary, preset->programs[(size_t) i].binary) << i;
        ASSERT_EQ(read->programs[(size_t) i].information.comment, "c" + juce::String(i));
    }
}

TEST(PresetFiles, ShortAndInformationlessFiles)
{
    testsupport::TemporaryFolder folder;
    // One named program is reused for every slot written below.
    x47390_data::ProgramData named;
    named.setName("Only one");

    // Three programs: the rest read as initial programs.
    {
        x47390_file::ZipLibraryFileWriter writer;
        x47390_data::PresetInformation info;
        info.dataID = "Short";
        writer.addPresetInformation(info);
        for (int i = 0; i < 3; ++i)
            writer.addProgram(named);
        ASSERT_EQ(writer.writeLibrary(folder.file("short.snvrpreset")), 0);
    }
    auto preset = std::make_unique<x47390_data::PresetData>();
    // A stale name at slot 100, far past the three programs written, shows whether the reader
    // clears slots the file does not cover.
    preset->programs[100].setName("Stale");
    ASSERT_EQ(x47390_file::PresetFileReader(preset.get()).read(folder.file("short.snvrpreset")), 0);
    // Slot 2 is the last of the three written; trimEnd ignores any trailing spaces getName may
    // keep.
    EXPECT_EQ(preset->programs[2].getName().trimEnd(), "Only one");
    // Slot 3 is the first one beyond the file, so it must equal initProgramTemplate.
    EXPECT_EQ(preset->programs[3].binary, x47390_data::initProgramTemplate);
    EXPECT_EQ(preset->programs[100].binary, x47390_data::initProgramTemplate);

    // No preset information: 22, and the target is left reset.
    {
        x47390_file::ZipLibraryFileWriter writer;
        writer.addProgram(named);
        ASSERT_EQ(writer.writeLibrary(folder.file("noinfo.snvrpreset")), 0);
    }
    // Stale values in slot 0 and in dataID show that the failed read still resets the target
    // instead of leaving it untouched.
    preset->programs[0].setName("Stale");
    preset->information.dataID = "Stale";
    EXPECT_EQ(x47390_file::PresetFileReader(preset.get()).read(folder.file("noinfo.snvrpreset")),
              file::ReadError::presetInformationMissing);
    EXPECT_EQ(preset->programs[0].binary, x47390_data::initProgramTemplate);
    EXPECT_TRUE(preset->information.dataID.isEmpty());
    // After the reset, numOfProg reads 500 even though the file supplied no count.
    EXPECT_EQ(preset->information.numOfProg, 500);
}

// The description and the index keep the exact text older versions wrote.
TEST(PresetFiles, DescriptionAndIndexExactly)
{
    testsupport::TemporaryFolder folder;
    auto preset = std::make_unique<x47390_data::PresetData>();
    auto& info = preset->information;
    info.dataID = "ID-1";
    info.name = "Pads & <Strings>";
    // This is a name with a non-ASCII letter, which the expected text shows written as a numeric
    // character reference.
    info.author = juce::String::fromUTF8("J\xc3\xbcrgen");
    info.version = 7;
    // A negative count is accepted and written verbatim as -3.
    info.numOfProg = -3;
    // A prefix of only spaces is expected inside CDATA; the date, left empty, is expected as an
    // open and close tag pair.
    info.prefix = "  ";
    // The CRLF checks that CR is written as a character reference while LF stays raw.
    info.copyright = "line\r\nnext";
    const auto file = folder.file("p.snvrpreset");
    ASSERT_EQ(x47390_file::PresetFileWriter(preset.get()).write(file), 0);

    // The file is unpacked into uncompressedData, keyed by member name; at() throws on a missing
    // member, which fails the test.
    MemoryBasedZipUncompressor zip(file);
    ASSERT_TRUE(zip.uncompressAllEntries().wasOk());
    auto text = [&](const char* name)
    {
        const auto& block = zip.uncompressedData.at(name);
        // The size is passed explicitly because the blocks are not taken to end in a zero byte.
        return juce::String::fromUTF8(static_cast<const char*>(block.getData()), (int) block.getSize());
    };
    // Every line, including the empty one after the declaration, ends in CRLF.
    const juce::String header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n\r\n";
    EXPECT_EQ(text("PresetInformation.xml"), header + "<sonavire_Preset>\r\n"
                                                      "  <DataID>ID-1</DataID>\r\n"
                                                      "  <Name>Pads &amp; &lt;Strings&gt;</Name>\r\n"
                                                      "  <Author>J&#252;rgen</Author>\r\n"
                                                      "  <Version>7</Version>\r\n"
                                                      "  <NumOfProg>-3</NumOfProg>\r\n"
                                                      "  <Date></Date>\r\n"
                                                      "  <Prefix><![CDATA[  ]]></Prefix>\r\n"
                                                      "  <Copyright>line&#13;\nnext</Copyright>\r\n"
                                                      "</sonavire_Preset>\r\n");
    const auto index = text("FileInformation.xml");
    const juce::String indexStart = header + "<VexoMSLibrarian_Data>\r\n"
                                         "  <Product>sonavire</Product>\r\n"
                                         "  <Contents NumLivesetData=\"0\" NumProgramData=\"500\" NumPresetInformation=\"1\"\r\n"
                                         "            NumTuneScaleData=\"0\" NumTuneOctData=\"0\">\r\n"
                                         "    <PresetInformation>\r\n"
                                         "      <File>PresetInformation.xml</File>\r\n"
                                         "    </PresetInformation>\r\n"
                                         "    <ProgramData>\r\n"
                                         "      <Information>Prog_000.prog_info</Information>\r\n"
                                         "      <ProgramBinary>Prog_000.prog_bin</ProgramBinary>\r\n"
                                         "    </ProgramData>\r\n";
    // Only the head and tail are compared; between them lie the rest of the ProgramData entries,
    // numbered with three digits from Prog_000.
    EXPECT_EQ(index.substring(0, indexStart.length()), indexStart);
    EXPECT_TRUE(index.endsWith("    </ProgramData>\r\n  </Contents>\r\n</VexoMSLibrarian_Data>\r\n"));
}

namespace
{
// A preset file whose programs take the given information documents in turn; program 499 names the
// member of program 0 again.
juce::File presetWithInformation(const juce::File& file, const std::vector<std::string>& documents)
{
    // Members are (name, bytes) pairs zipped by writeZip. Unlike the writer's three-digit names,
    // the numbers here are unpadded, for example Prog_7.
    ziptest::Members members;
    const std::string description = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                    "<sonavire_Preset><DataID>Texts</DataID><NumOfProg>500</NumOfProg></sonavire_Preset>";
    members.emplace_back("PresetInformation.xml", juce::MemoryBlock(description.data(), description.size()));
    juce::String contents = "<PresetInformation><File>PresetInformation.xml</File></PresetInformation>";
    const x47390_data::ProgramData program;
    for (size_t i = 0; i < 500; ++i)
    {
        const auto number = juce::String(i);
        // documents must not be empty, since its size is the divisor; with eight documents,
        // program 10 gets document 2.
        const auto& document = documents[i % documents.size()];
        // Every program gets the same default binary, so only the texts differ between programs.
        members.emplace_back("Prog_" + number + ".prog_bin", juce::MemoryBlock(program.binary.data(), program.binary.size()));
        members.emplace_back("Prog_" + number + ".prog_info", juce::MemoryBlock(document.data(), document.size()));
        // Program 499 points its Information at Prog_0.prog_info, so one member serves two
        // programs and Prog_499.prog_info is never referenced.
        contents << "<ProgramData><Information>Prog_" << (i == 499 ? juce::String(0) : number)
                 << ".prog_info</Information><ProgramBinary>Prog_" << number << ".prog_bin</ProgramBinary></ProgramData>";
    }
    const juce::String index = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VexoMSLibrarian_Data><Product>sonavire"
                               "</Product><Contents>" + contents + "</Contents></VexoMSLibrarian_Data>";
    members.emplace_back("FileInformation.xml", juce::MemoryBlock(index.toRawUTF8(), index.getNumBytesAsUTF8()));
    return ziptest::writeZip(file, members);
}

std::string informationDocument(const std::string& inner)
{
    // The inner elements are wrapped in the sonavire_ProgramInformation root; one damaged case
    // below uses a different root instead.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<sonavire_ProgramInformation>" + inner +
           "</sonavire_ProgramInformation>";
}
} // namespace

// A preset library keeps its programs' texts as the file's bytes until a program is reached: whatever form
// a document has, the texts are those the reader of every other file takes from it, also in a copy made
// before, and a damaged document still fails the file.
TEST(PresetFiles, ProgramTextsMadeOnFirstUseAreThoseOfTheFile)
{
    testsupport::TemporaryFolder folder;
    x47390_data::ProgramData written;
    written.information.programmer = "Ann & <Bob>";
    written.information.comment = juce::String::fromUTF8("Gr\xc3\xbc\xc3\x9f" "e\r\nline two");
    std::string ownForm;
    // appendDocument yields the form this code itself writes; it becomes document 0.
    written.information.appendDocument(ownForm);
    const std::vector<std::string> documents{
        ownForm,
        informationDocument("<Programmer>Ann</Programmer><Comment>A warm pad</Comment>"),
        informationDocument("<Programmer></Programmer><Comment/>"),
        informationDocument("<Programmer>J\xc3\xbcrgen</Programmer><Comment>\xe2\x99\xaa notes</Comment>"),
        informationDocument("<Programmer>Ann &amp; Bob</Programmer><Comment><![CDATA[ spaced ]]></Comment>"),
        informationDocument("<Comment>a<b>b</b>c</Comment><Programmer>second</Programmer>"),
        informationDocument("<PROGRAMMER>Upper</PROGRAMMER>"),
        informationDocument("<Programmer x=\"1\">Attr</Programmer><Comment>one</Comment><Comment>two</Comment>"),
    };
    const auto file = presetWithInformation(folder.file("texts.snvrpreset"), documents);

    // ZipLibraryFileReader parses the same file and serves as the reference for every program's
    // texts.
    x47390_file::ZipLibraryFileReader expected(file);
    ASSERT_EQ(expected.parse(), 0);
    auto read = std::make_unique<x47390_data::PresetData>();
    ASSERT_EQ(x47390_file::PresetFileReader(read.get()).read(file), 0);
    // The copy is taken before any program text is touched, so it checks that texts not yet made
    // survive copying.
    const x47390_data::PresetData copy(*read);
    for (size_t i = 0; i < 500; ++i)
    {
        const auto& information = expected.programEntries[i].program.information;
        // read.get() is cast to const so that both pointers share one type, which the braced list
        // needs to deduce an initializer_list.
        for (const auto* preset : {static_cast<const x47390_data::PresetData*>(read.get()), &copy})
        {
            EXPECT_EQ(preset->programs[i].information.programmer, information.programmer) << i;
            EXPECT_EQ(preset->programs[i].information.comment, information.comment) << i;
        }
    }
    // Program 0 uses the appendDocument form, so its texts must come back exactly as written, with
    // escapes and CRLF intact.
    EXPECT_EQ(read->programs[0].information.programmer, "Ann & <Bob>");
    EXPECT_EQ(read->programs[0].information.comment, written.information.comment);

    // Read again from a shorter file, the programs beyond it keep their texts.
    x47390_file::ZipLibraryFileWriter writer;
    x47390_data::PresetInformation info;
    writer.addPresetInformation(info);
    writer.addProgram(written);
    ASSERT_EQ(writer.writeLibrary(folder.file("one.snvrpreset")), 0);
    auto again = std::make_unique<x47390_data::PresetData>();
    // Reading the long file first fills all 500 slots; the one-program file then overwrites only
    // slot 0.
    ASSERT_EQ(x47390_file::PresetFileReader(again.get()).read(file), 0);
    ASSERT_EQ(x47390_file::PresetFileReader(again.get()).read(folder.file("one.snvrpreset")), 0);
    EXPECT_EQ(again->programs[0].information.programmer, "Ann & <Bob>");
    // Slot 1 got document 1 from the long file, since 1 % 8 is 1.
    EXPECT_EQ(again->programs[1].information.comment, "A warm pad");
    // 498 % 8 is 2, the document with an empty Programmer and a self-closing Comment.
    EXPECT_EQ(again->programs[498].information.programmer, expected.programEntries[498].program.information.programmer);

    for (const auto& damaged : {informationDocument("<Programmer>open</Programmer><Comment>"),
                                std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Other><Programmer/></Other>")})
    {
        auto documentsWithDamage = documents;
        // Appended as the ninth document, the damage lands on programs 8, 17, 26 and onward, since
        // each of them takes i % 9 == 8.
        documentsWithDamage.push_back(damaged);
        const auto broken = presetWithInformation(folder.file("broken.snvrpreset"), documentsWithDamage);
        auto target = std::make_unique<x47390_data::PresetData>();
        // Whether the Comment element is left unclosed or the root is foreign, the whole read must
        // fail with failedToReadProgramInformation.
        EXPECT_EQ(x47390_file::PresetFileReader(target.get()).read(broken), file::ReadError::failedToReadProgramInformation)
            << damaged;
    }
}
