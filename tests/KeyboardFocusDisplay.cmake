# Read by CTest after the tests have been listed. These tests give the X keyboard focus to their windows and check
# where it went. On the display the other tests share, any test's new window or ending dialog takes it from them at
# any moment (a run beside heavy load showed it), so each runs on an X server of its own (SONAVIRE_OWN_DISPLAY, see
# tests/support/TestMain.cpp).
foreach(_test IN ITEMS
    DialogKeyboardTest.EveryDialogAnswersTheKeyboard
    DialogKeyboardTest.TheFocusRingShowsWhereReturnGoes
    DialogKeyboardTest.TheFirstTextFieldTakesTheFirstKeys
    ChooserKeysTest.OneEscapeCancelsFromEveryControl
    ChooserKeysTest.OneReturnChoosesATypedPath
    ChooserKeysTest.ATypedFolderIsGoneInto
    MainWindowTest.TheSelectedPageTakesTheKeyboard
    MainWindowTest.KeysGoRoundTheTabsAndOpenTheMenus
    MainWindowTest.TabReachesEveryControlAndEachShowsAndAnswersTheKeyboard
    MainWindowTest.AfterAHeaderButtonsDialogTheButtonHasTheKeyboardAgain
    EventLoop.TheKeyboardGoesBackFromADialogButStaysWithAnotherProgram
    EventLoop.AComponentFocusedBeforeItsWindowsFocusEventKeepsTheKeyboard
    EventLoop.ADialogOpenedWhileAnotherProgramHasTheKeyboardTakesItOnlyWhenClicked
    ProgramListComponentTest.F2RenamesTheSelectedRowFromTheKeyboard
    FavoriteKeyboardTest.TabAndTheArrowsReachEverySlotWithTheRing
    FavoriteKeyboardTest.ASlotTakenIsLetGoWhenTheKeyboardLeavesTheLiveSet
    FavoriteKeyboardTest.ReturnMakesTheSlotsProgramCurrent
    MainWindowTest.EveryWindowHandsTheCommandKeysToTheCommands
    PreferencesDialogTest.TheFocusedControlWearsTheRing
    PresetWindowTest.ItsListTakesTheKeyboardWithTheWindowAndSelectsItsFirstRow
    PresetWindowTest.RowsComingToTheListWithTheKeyboardHaveTheFirstSelected
    ProgramListComponentTest.KeysGoOnFromTheRowSelectedBeforeAPresetProgramWasTaken)
  set_tests_properties("${_test}" PROPERTIES ENVIRONMENT SONAVIRE_OWN_DISPLAY=1)
endforeach()
