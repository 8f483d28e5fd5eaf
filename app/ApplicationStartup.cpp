/*
 * Holds the data and the steps of the application's one-time start-up. initializeApplicationState
 * connects the layers and writes the preference defaults. It then creates the application-wide
 * singletons in a fixed order and reads the debug marker files. Next it registers the text styles,
 * applies the MIDI port and row-height preferences, installs the factory presets and sets Japanese
 * toolkit words when language 1 is chosen. Finally it sets the undo limits, initialises the
 * library and starts reading the preset libraries. The row-height step clamps the stored value,
 * resizes the program-list fonts and triggers an asynchronous preferences broadcast.
 */
#include "app/ApplicationStartup.h"

#include "app/ApplicationMenuManager.h"
#include "app/DocumentOperations.h"
#include "app/LayerConnections.h"
#include "data/ApplicationUndoManager.h"
#include "data/CurrentProgramData.h"
#include "data/DataCenter.h"
#include "data/DataChangeBroadcaster.h"
#include "data/DataEditStatus.h"
#include "data/LastSavedFileStatus.h"
#include "data/PresetDataChangeBroadcaster.h"
#include "files/PresetFileManager.h"
#include "midi/MidiDeviceManager.h"
#include "settings/CJQZResource.h"
#include "settings/CurrentLanguageModel.h"
#include "settings/DebugModeModel.h"
#include "settings/PreferencesData.h"
#include "settings/PreferencesDataChangeBroadcaster.h"
#include "ui/dialogs/ModalDialogState.h"
#include "ui/kit/FontLibrary.h"
#include "ui/programs/SelectedProgramStatus.h"
#include "ui/units/SelectedUserDelFXStatus.h"
#include "ui/units/SelectedUserModFXStatus.h"
#include "ui/units/SelectedUserOscStatus.h"
#include "ui/units/SelectedUserRevFXStatus.h"

namespace x47390_application
{
// All values are strings: the switches are stored as "1" or "0", and the row height as "25", which
// lies inside the 20 to 40 range that applyProgramListFontHeight enforces.
const std::array<PreferenceDefault, 8> preferenceDefaults{{
    {"MidiPortAutoScan", "1"},
    {"AutoReceive", "1"},
    {"WarnBeforeWriting", "1"},
    {"MidiInPort", ""},
    {"MidiOutPort", ""},
    {"LastSavedFolder", ""},
    {"ShowPresetWindow", "0"},
    {"ProgramListHeight", "25"},
}};

// registerTextStyles takes these in order; a sizeStep s reads heightSteps[s - 1], so step 3 takes
// the third height.
const std::array<TextStyle, 34> textStyles{{
    {"ProgramListNumber", 3},
    {"ProgramListName", 4},
    {"ProgramListCategory", 3},
    {"ProgramListLike", 3},
    {"ProgramListTimbType", 3},
    {"ProgramListVco1Wave", 3},
    {"ProgramListVco2Wave", 3},
    {"ProgramListSliderAssign", 3},
    {"ProgramListMultiType", 3},
    {"ProgramListExpMain", 3},
    {"FavoriteDisplayNumber", 4},
    {"FavoriteDisplayName", 3},
    {"ProgramListScaleSet", 3},
    {"PresetListItemPresetData", 3},
    {"PresetListItemProgram", 3},
    {"MidiCommunicationDialogStatus", 4},
    {"MidiCommunicationDialogDetail", 3},
    {"HeaderModeButton", 1},
    {"HeaderProgDisplay", 5},
    {"TabBarButton", 1},
    {"PopupMenu", 3},
    {"TextButton", 3},
    {"ImageTextButton", 3},
    {"Label", 3},
    {"AlertWindow", 3},
    {"AlertWindowTitle", 4},
    {"AlertWindowMessage", 3},
    {"TabButton", 4},
    {"DialogText", 5},
    {"TuningDisplayNumber", 3},
    {"UserScaleButton", 3},
    {"TabBarButton", 3}, // already registered at 12, which stays
    {"TuningSliderCent", 3},
    {"TuningSliderNote", 3},
}};

// All thirteen keys also appear in textStyles; applyProgramListFontHeight then sets their height
// from the row height instead of their step.
const std::array<const char*, 13> programListTextStyles{{
    "ProgramListNumber",
    "ProgramListName",
    "ProgramListCategory",
    "ProgramListLike",
    "ProgramListTimbType",
    "ProgramListVco1Wave",
    "ProgramListVco2Wave",
    "ProgramListSliderAssign",
    "ProgramListMultiType",
    "ProgramListExpMain",
    "PresetListItemPresetData",
    "PresetListItemProgram",
    "ProgramListScaleSet",
}};

int getProgramListFontHeight(int rowHeight)
{
    // Multiplies and casts back to int, so the fraction is dropped: 25 gives 15.0 and thus 15, 33
    // gives 19.8 and thus 19, and 40 gives 24.
    return (int) ((float) rowHeight * 0.6f);
}

void registerTextStyles()
{
    // Every style uses the default typeface; sizeStep must be at least 1, because it is used minus
    // one as the index.
    auto* fonts = ui::FontLibrary::getInstance();
    for (const auto& style : textStyles)
        fonts->addFont(style.key,
                       fonts->makeFont(fonts->defaultTypefaceName, fonts->heightSteps[(size_t) style.sizeStep - 1]));
}

juce::String getJapaneseTranslationText()
{
    // The text follows the toolkit's translation syntax: a language line, a countries line, a
    // blank line, then one "original" = "translation" pair per line.
    return juce::String::fromUTF8("language: Japanese\n"
                                  "countries: ja\n"
                                  "\n"
                                  "\"Cut\" = \"カット\"\n"
                                  "\"Copy\" = \"コピー\"\n"
                                  "\"Paste\" = \"ペースト\"\n"
                                  "\"Delete\" = \"クリア\"\n"
                                  "\"Select All\" = \"すべてを選択\"\n"
                                  "\"Undo\" = \"元に戻す\"\n"
                                  "\"Redo\" = \"やり直す\"\n"
                                  "\"OK\" = \"OK\"\n"
                                  "\"Cancel\" = \"キャンセル\"\n"
                                  "\"Yes\" = \"はい\"\n"
                                  "\"No\" = \"いいえ\"\n");
}
} // namespace x47390_application

void initializeApplicationState()
{
    using namespace x47390_application;

    // Runs before any singleton is created here.
    connectLayers();
    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    // The defaults are in place before any later step reads preferences, such as
    // applyMidiPortPreferences and the row-height clamp.
    for (const auto& entry : preferenceDefaults)
        preferences->setDefaultValue(entry.key, entry.value);

    CJQZResource::getInstance();
    auto* deviceManager = midi::MidiDeviceManager::getInstance();
    application::PreferencesDataChangeBroadcaster::getInstance();
    auto* dataCenter = x47390_data::DataCenter::getInstance();

    const auto folder = x47390_preferences::PreferencesData::getPreferencesFolder();
    auto* debugMode = DebugModeModel::getInstance();
    // The modes depend only on whether the marker files exist, not on their contents. They are set
    // before the menu manager is created, and its menus read them each time they are built.
    debugMode->isDeveloperMode = folder.getChildFile(developerModeMarkerFile).exists();
    debugMode->isDebugMode = folder.getChildFile(debugModeMarkerFile).exists();

    // The selection statuses and the dialog state exist before the menu manager, whose constructor
    // registers with the program selection and the dialog state.
    ui::SelectedProgramStatus::getInstance();
    ui::SelectedUserOscStatus::getInstance();
    ui::SelectedUserModFXStatus::getInstance();
    ui::SelectedUserDelFXStatus::getInstance();
    ui::SelectedUserRevFXStatus::getInstance();
    x47390_data::CurrentProgramData::getInstance();
    ui::ModalDialogState::getInstance();
    x47390_menu::ApplicationMenuManager::getInstance();
    data::DataChangeBroadcaster::getInstance();
    data::PresetDataChangeBroadcaster::getInstance();
    application::DataEditStatus::getInstance();
    application::LastSavedFileStatus::getInstance();

    deviceManager->familyCode = 0x0135;

    // The styles must be registered before applyProgramListFontHeight changes the heights of the
    // program-list ones.
    registerTextStyles();
    applyMidiPortPreferences();
    applyProgramListFontHeight();

    x47390_file::PresetFileManager::getInstance()->installFactoryPresetLibrary();

    // Language 1 selects the Japanese words; setCurrentMappings takes ownership of the new
    // LocalisedStrings object.
    if (CurrentLanguageModel::getInstance()->language == 1)
        juce::LocalisedStrings::setCurrentMappings(new juce::LocalisedStrings(getJapaneseTranslationText(), false));

    // Keeps up to 2000000 units of undo history, while always keeping at least 20 transactions.
    application::ApplicationUndoManager::getInstance()->setMaxNumberOfStoredUnits(2000000, 20);
    dataCenter->getLibraryData().initialise();
    // Starts only after the library data has been initialised on the line above.
    startReadingPresetLibraries();
}

void applyMidiPortPreferences()
{
    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    auto* deviceManager = midi::MidiDeviceManager::getInstance();
    // A missing key counts as auto-scan on. In that case the stored port names are not copied, and
    // the device manager keeps whatever names it already holds.
    if (preferences->getBoolValue("MidiPortAutoScan", true))
    {
        deviceManager->isAutoScan = true;
        return;
    }
    deviceManager->isAutoScan = false;
    deviceManager->midiInPortName = preferences->getValue("MidiInPort", {});
    deviceManager->midiOutPortName = preferences->getValue("MidiOutPort", {});
}

void applyProgramListFontHeight()
{
    using namespace x47390_application;

    auto* preferences = x47390_preferences::PreferencesData::getInstance();
    // A missing key gives 0, which the clamp raises to 20 and writes back.
    const int stored = preferences->getIntValue("ProgramListHeight", 0);
    // A hand-edited value the dialog cannot show would make rows unreadable or fill the screen.
    const int rowHeight = juce::jlimit(minimumProgramListHeight, maximumProgramListHeight, stored);
    // Written back only when clamping changed the value: a stored 50 becomes 40 and is saved,
    // while 25 is left untouched.
    if (rowHeight != stored)
        preferences->setIntValue("ProgramListHeight", rowHeight);

    auto* fonts = ui::FontLibrary::getInstance();
    const int fontHeight = getProgramListFontHeight(rowHeight);
    for (const auto* key : programListTextStyles)
        fonts->setFontHeight(key, fontHeight);

    // Asynchronous, so the list views hear of the new heights on the message loop after this
    // function returns.
    application::PreferencesDataChangeBroadcaster::getInstance()->triggerAsyncUpdate();
}
