// Writes the factory preset library with the program's own preset writer, at build time:
// 500 programs made from the initial program, under our own names.
#include "data/PresetData.h"
#include "files/PresetFileWriter.h"

#include <cstdio>
#include <memory>

namespace
{
// Short words, so that "<colour> <kind> <n>" fits the 12-character program name.
const char* const colours[] = {"Warm", "Glass", "Dusty", "Neon", "Amber", "Frost", "Iron", "Silk", "Pale", "Deep"};
// Ten colours times ten kinds times five numbers give 500 different names.
const char* const kinds[] = {"Pad", "Lead", "Bass", "Keys", "Bell", "Arp", "Poly", "Sub", "Wire", "Horn"};
} // namespace

int main(int argc, char** argv)
{
    // Exit code 2 means wrong usage, 1 means the write failed.
    if (argc != 2)
    {
        std::fprintf(stderr, "usage: %s <output .snvrpreset>\n", argv[0]);
        return 2;
    }

    auto preset = std::make_unique<x47390_data::PresetData>();
    auto& information = preset->information;
    information.dataID = "SNVR-FACTORY-0001";
    information.name = "Factory Library";
    information.author = "sonavire Sound Librarian";
    information.copyright = "Free to use and share";
    information.date = "2026-12-10";
    information.prefix = "F";
    information.version = 1;
    information.numOfProg = x47390_data::PresetData::numPrograms;

    // Running index of the program, used to choose its colour, its kind and its number.
    int number = 0;
    for (auto& program : preset->programs)
    {
        // The colour changes every 50 programs, the kind every 5, and the number runs from 1 to 5.
        // Program 123, for example, is colours[2], kinds[4] and 4, which gives "Dusty Bell 4".
        const char* colour = colours[(number / 50) % 10];
        const char* kind = kinds[(number / 5) % 10];
        program.binary = x47390_data::initProgramTemplate;
        program.setName(juce::String(colour) + " " + kind + " " + juce::String(number % 5 + 1));
        program.information.programmer = "Factory";
        program.information.comment = "A starting point for " + juce::String(kind).toLowerCase() + " sounds.";
        // Called last, once the binary, the name and the information have been set.
        program.updateHash();
        ++number;
    }

    // A relative argument is resolved against the working directory, not against where the tool
    // lives.
    const juce::File output(juce::File::getCurrentWorkingDirectory().getChildFile(juce::String::fromUTF8(argv[1])));
    const int result = x47390_file::PresetFileWriter(preset.get()).write(output);
    // A nonzero result from the writer is its error code, printed before exiting with 1.
    if (result != 0)
    {
        std::fprintf(stderr, "could not write %s (write error %d)\n", argv[1], result);
        return 1;
    }
    return 0;
}
