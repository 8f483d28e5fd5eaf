// Every text the program looks up by key must be in the shipped table: a missing key shows as an empty
// label, title or message, and nothing else would notice.
#include "app/ApplicationMenuManager.h"
#include "app/ErrorMessages.h"
#include "settings/ApplicationCommandIds.h"
#include "tests/support/RealProgram.h"

#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>

namespace
{
// The keys the windows, dialogs, menus, transfers and file operations use, those to come included.
const char* const usedKeys[] = {
    "AboutDialogTitle",
    "CommonApplicationName", "CommonCancel", "CommonClear", "CommonErrorDialogTitle", "CommonImport", "CommonNo",
    "CommonOK", "CommonUntitledFileName", "CommonWindowTitleModified", "CommonYes",
    "CommunicationProcessReceiveLibrary", "CommunicationProcessReceiveSelectedOctave",
    "CommunicationProcessReceiveSelectedProgram", "CommunicationProcessReceiveSelectedScale",
    "CommunicationProcessReceiveUserData", "CommunicationProcessTransmitCurrentProgram",
    "CommunicationProcessTransmitCurrentTuneOct", "CommunicationProcessTransmitCurrentTuneScale",
    "CommunicationProcessWriteLibrary", "CommunicationProcessWriteSelectedOctave",
    "CommunicationProcessWriteSelectedProgram", "CommunicationProcessWriteSelectedScale",
    "CommunicationProcessWriteUserData",
    "ConnectionErrorFailedToOpenFoundPort", "ConnectionErrorFailedToOpenPort", "ConnectionErrorNotFoundsonavire",
    "ConnectionReceiveLibraryTitle",
    "ConnectionReceiveSelectedProgramTitle", "ConnectionReceiveTuneOctTitle", "ConnectionReceiveTuneScaleTitle",
    "ConnectionReceiveUserDataTitle", "ConnectionTransmitCurrentProgramTitle",
    "ConnectionTransmitCurrentTuneOctTitle", "ConnectionTransmitCurrentTuneScaleTitle",
    "ConnectionWriteLibraryTitle", "ConnectionWriteSelectedProgramTitle", "ConnectionWriteTuneOctTitle",
    "ConnectionWriteTuneScaleTitle", "ConnectionWriteUserDataTitle",
    "FileDiscardCheckMessage", "FileDiscardCheckTitle", "FileExportTuneOctTitle", "FileExportTuneScaleMapTitle",
    "FileExportTuneScaleScalaTitle", "FileImportPresetTitle", "FileImportTuneMapOctTitle",
    "FileImportTuneMapScaleTitle", "FileImportTuneOctTitle", "FileImportTuneScaleTitle", "FileImportVeTitle",
    "FileLoadProgramTitle", "FileLoadTuneOctTitle", "FileLoadTuneScaleTitle", "FileOpenLibraryTitle",
    "FileSaveLibraryTitle", "FileSavePresetTitle", "FileSaveProgramTitle", "FileSaveTuneOctTitle",
    "FileSaveTuneScaleTitle",
    "ImportTuningDialogTitle", "InitialiseCheckMessage", "InitialiseCheckTitle",
    "MenuCategoryEdit", "MenuCategoryFile", "MenuCategoryMidi", "MenuCategoryOption", "MenuEditClear",
    "MenuEditCopy", "MenuEditCut", "MenuEditPaste", "MenuEditProgramTuning", "MenuEditRedo", "MenuEditUndo",
    "MenuFileExit", "MenuFileExportTuning", "MenuFileImportPresetFile", "MenuFileImportTuning",
    "MenuFileImportTuningMap", "MenuFileImportTuningWindow", "MenuFileImportVoicingEditorFile",
    "MenuFileLoadProgram", "MenuFileLoadTuning", "MenuFileNew", "MenuFileOpen", "MenuFileSave", "MenuFileSaveAs",
    "MenuFileSavePreset", "MenuFileSaveProgram", "MenuFileSaveTuning", "MenuFileTuningTemplate",
    "MenuMidiReceiveLibrary", "MenuMidiReceiveProgram", "MenuMidiReceiveTuning", "MenuMidiReceiveUserData",
    "MenuMidiReceiveUserEnv", "MenuMidiTransCurrentTuning", "MenuMidiWriteLibrary", "MenuMidiWriteProgram",
    "MenuMidiWriteTuning", "MenuMidiWriteUserData", "MenuOptionAbout", "MenuOptionInit",
    "MenuOptionOpenPresetWindow", "MenuOptionPreferences",
    "MidiCommunicationCanceled", "MidiCommunicationErrorFailedToOpenDialog",
    "MidiCommunicationErrorFailedToOpenDialogDetail", "MidiCommunicationErrorMessageBroken",
    "MidiCommunicationErrorMessageBrokenDetail", "MidiCommunicationErrorReceiveNakOnReceive",
    "MidiCommunicationErrorReceiveNakOnReceiveDetail", "MidiCommunicationErrorReceiveNakOnWrite",
    "MidiCommunicationErrorReceiveNakOnWriteDetail", "MidiCommunicationErrorReceiveUserCommErr",
    "MidiCommunicationErrorReceiveUserCommErrDetail", "MidiCommunicationErrorReceiveWriteError",
    "MidiCommunicationErrorReceiveWriteErrorDetail", "MidiCommunicationErrorTargetDevice",
    "MidiCommunicationErrorTargetDeviceDetail", "MidiCommunicationErrorTimeout",
    "MidiCommunicationErrorTimeoutDetail", "MidiCommunicationNoError", "MidiCommunicationNoErrorDetail",
    "PreferencesDialogAutoReceive", "PreferencesDialogFontSize", "PreferencesDialogGroupMidiPort",
    "PreferencesDialogGroupOther", "PreferencesDialogMidiInPort", "PreferencesDialogMidiOutPort",
    "PreferencesDialogMidiPortManualSetting", "PreferencesDialogTitle", "PreferencesDialogWarningBeforeWriting",
    "PresetFolderLockDialogMessage", "PresetFolderLockDialogTitle", "PresetInformationEditTitle", "PresetWindowTitle",
    "ProgramListColumnCategory", "ProgramListColumnLike", "ProgramListColumnMultiType",
    "ProgramListColumnProgramName", "ProgramListColumnScaleSet", "ProgramListColumnTimbType",
    "ProgramListColumnVco1Wave", "ProgramListColumnVco2Wave",
    "ProgramTuningDialogTitle",
    "ReadErrorDifferentTargetDevice", "ReadErrorFailedToImportMapData", "ReadErrorFailedToImportPresetData",
    "ReadErrorFailedToImportScalaData", "ReadErrorFailedToImportUserUnitData", "ReadErrorFailedToParseUserUnitData",
    "ReadErrorFailedToParseUserUnitManifest", "ReadErrorFailedToParseXmlDocument",
    "ReadErrorFailedToReadLivesetData", "ReadErrorFailedToReadPresetInformation",
    "ReadErrorFailedToReadProgramBinary", "ReadErrorFailedToReadProgramInformation",
    "ReadErrorFailedToReadTuneOctBinary", "ReadErrorFailedToReadTuneOctInformation",
    "ReadErrorFailedToReadTuneScaleBinary", "ReadErrorFailedToReadTuneScaleInformation",
    "ReadErrorFailedToReadUserUnitFile", "ReadErrorFailedToUncompressZipFile", "ReadErrorInvalidProgramNumber",
    "ReadErrorInvalidType", "ReadErrorInvalidType1", "ReadErrorInvalidType2", "ReadErrorInvalidType3",
    "ReadErrorInvalidType4", "ReadErrorInvalidType5", "ReadErrorInvalidType6", "ReadErrorInvalidType7",
    "ReadErrorInvalidType8", "ReadErrorInvalidUserUnitFile", "ReadErrorInvalidXmlDocument",
    "ReadErrorLivesetDataMissing", "ReadErrorNoError", "ReadErrorOpenFile", "ReadErrorPresetDataIDTooLong",
    "ReadErrorPresetFolderLocked", "ReadErrorPresetFolderNotWritable", "ReadErrorPresetInformationMissing",
    "ReadErrorProgramDataMissing", "ReadErrorReadData", "ReadErrorScalaDataMissing", "ReadErrorTuneOctDataMissing",
    "ReadErrorTuneScaleDataMissing", "ReadErrorUserUnitFileMissingManifest", "ReadErrorUserUnitFileMissingPayload",
    "ReadErrorUserUnitFileWrongModule",
    "TuningTemplateDialogTitle",
    "UserListColumnAPI", "UserListColumnName", "UserListColumnVersion",
    "WriteErrorDeleteFile", "WriteErrorNoError", "WriteErrorOpenFile", "WriteErrorWriteData",
    "WriteUserDataWarningDialogDontConfirmNext", "WriteUserDataWarningDialogLine1",
    "WriteUserDataWarningDialogLine2", "WriteUserDataWarningDialogLine3", "WriteUserDataWarningDialogLine4",
    "WriteUserDataWarningDialogOk", "WriteUserDataWarningDialogTitle", "WriteWarningDialogDontConfirmNext",
    "WriteWarningDialogLine1", "WriteWarningDialogLine2", "WriteWarningDialogTitle",};

// Literals of these families are text keys wherever they stand in the code (font styles, preference keys,
// transaction names and drag kinds are named otherwise).
const std::regex textKeyLiteral(
    "\"((Common|Communication|Connection|Menu|ReadError|WriteError|PreferencesDialog|WriteWarningDialog|"
    "WriteUserDataWarningDialog|ProgramListColumn|UserListColumn)[A-Za-z0-9_]*|"
    "MidiCommunication(Error|NoError|Canceled)[A-Za-z0-9_]*|File[A-Z][A-Za-z0-9_]*(Title|Message)|"
    "[A-Za-z]+DialogTitle|PresetWindowTitle|PresetInformationEditTitle)\"");
// And whatever is looked up directly by a literal.
const std::regex directLookup("(getString|localisedText)\\s*\\(\\s*\"([A-Za-z0-9_]+)\"");

// The shipped table's keys (tag names compare ignoring case) that have a text.
std::set<std::string> shippedKeys(const juce::File& table)
{
    // Keys are stored lowercased, so the set already compares ignoring case, and two tags that
    // differ only in case count once.
    std::set<std::string> keys;
    // If the file is missing or does not parse, parse yields null and the set stays empty. The
    // first test's size check then stops with the table's path instead of reporting every key on
    // its own.
    if (const auto root = juce::XmlDocument::parse(table))
        for (const auto* entry : root->getChildIterator())
            if (entry->getStringAttribute("Text").isNotEmpty())
                keys.insert(entry->getTagName().toLowerCase().toStdString());
    return keys;
}

// Lowercases the key the same way shippedKeys does, so "MenuFileNew" is found whether the tag is
// written "MenuFileNew" or "menufilenew"; count gives 0 or 1 because the container is a set.
bool isShipped(const std::set<std::string>& keys, const juce::String& key)
{
    return keys.count(key.toLowerCase().toStdString()) != 0;
}

// Takes the table from the Resources folder beside the built executable, so the check covers the
// table that goes out with the build.
juce::File shippedTable()
{
    return testsupport::programExecutable().getParentDirectory().getChildFile("Resources/LocalizableStrings.xml");
}
} // namespace

// A key counts as shipped only if its tag has a non-empty Text attribute: a tag with no text is
// reported missing, just like an absent one.
TEST(LocalisationKeys, EveryKeyOfTheWindowsAndCommandsIsShipped)
{
    const auto keys = shippedKeys(shippedTable());
    // A table with 100 keys or fewer means the wrong or an unreadable file was found, so the test
    // stops here and prints its path rather than failing each key in turn.
    ASSERT_GT(keys.size(), 100u) << shippedTable().getFullPathName();
    for (const auto* key : usedKeys)
        EXPECT_TRUE(isShipped(keys, key)) << key;
}

TEST(LocalisationKeys, EveryErrorAndCommandTextIsShipped)
{
    // Each run parses the table again, so no test depends on another having run first.
    const auto keys = shippedKeys(shippedTable());
    // Read-error codes 0 through 41 and write-error codes 0 through 3, both ends included, each
    // map through getReadErrorKey or getWriteErrorKey to a key; a failure prints the code, not the
    // key.
    for (int code = 0; code <= 41; ++code)
        EXPECT_TRUE(isShipped(keys, getReadErrorKey(code))) << code;
    for (int code = 0; code <= 3; ++code)
        EXPECT_TRUE(isShipped(keys, getWriteErrorKey(code))) << code;

    // Each command's name is its key's text (the debug window's name is a fixed word).
    auto& commands = x47390_menu::ApplicationMenuManager::getInstance()->getCommandManager();
    // Walks every integer id from cmdNew to cmdWriteUserData inclusive, so a gap in that range
    // shows up as an unregistered command.
    for (int id = x47390_menu::cmdNew; id <= x47390_menu::cmdWriteUserData; ++id)
    {
        const auto* info = commands.getCommandForID(id);
        // ASSERT rather than EXPECT: the next line dereferences info, so the test must stop at the
        // first id with no command.
        ASSERT_NE(info, nullptr) << id;
        // Only non-emptiness is checked; the text itself is not compared with the table.
        EXPECT_TRUE(info->shortName.isNotEmpty()) << id;
    }
}

// Scans the sources themselves, so a key used in code but left out of usedKeys is still caught.
TEST(LocalisationKeys, EveryKeyNamedInTheSourcesIsShipped)
{
    const auto keys = shippedKeys(shippedTable());
    // The source root is the parent of the folder named by SONAVIRE_RESOURCES. If the variable is
    // unset or points elsewhere, few or no sources are found and the count check at the end fails,
    // printing the root that was searched.
    const auto root = juce::File(juce::SystemStats::getEnvironmentVariable("SONAVIRE_RESOURCES", {})).getParentDirectory();
    int files = 0;
    // Each folder is searched recursively for files matching either wildcard of the
    // semicolon-separated "*.cpp;*.h".
    for (const auto* folder : {"app", "ui", "tuning", "midi", "data", "files"})
        for (const auto& file : root.getChildFile(folder).findChildFiles(juce::File::findFiles, true, "*.cpp;*.h"))
        {
            // Counted before any matching, so files without a single key still show that the root
            // is right.
            ++files;
            const auto text = file.loadFileAsString().toStdString();
            // Both patterns run over every file. A literal such as getString("MenuFileNew")
            // matches both and is checked twice, with the same result.
            for (const auto* pattern : {&textKeyLiteral, &directLookup})
                for (std::sregex_iterator it(text.begin(), text.end(), *pattern), end; it != end; ++it)
                {
                    // In textKeyLiteral the key is group 1, the quoted text without its quotes. In
                    // directLookup group 1 is the function name, so the key is group 2: for
                    // localisedText ( "CommonOK" it is CommonOK.
                    const auto key = (*it)[pattern == &directLookup ? 2 : 1].str();
                    EXPECT_TRUE(isShipped(keys, key)) << key << " in " << file.getFileName();
                }
        }
    // Passes only when more than 50 files were read, which guards against a wrong root passing
    // with nothing checked.
    EXPECT_GT(files, 50) << root.getFullPathName();
}
