// Read-error and write-error codes: their keys, the generic text for codes outside the tables, and the
// dialog they are shown in.
#include "app/ErrorMessages.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/AlertDialogComponent.h"
#include "ui/dialogs/ModalDialogRunner.h"

#include <gtest/gtest.h>

TEST(ErrorMessages, CodesMapToTheirKeysAndStrayCodesToTheGenericOne)
{
    // The listed read codes map to their own keys, while 42, -1 and 1000000 fall outside the table
    // and get ReadErrorReadData.
    const std::pair<int, const char*> reads[] = {
        {0, "ReadErrorNoError"},  {1, "ReadErrorOpenFile"},        {10, "ReadErrorInvalidType8"},
        {14, "ReadErrorFailedToUncompressZipFile"}, {31, "ReadErrorFailedToImportPresetData"},
        {41, "ReadErrorUserUnitFileWrongModule"}, {42, "ReadErrorReadData"}, {-1, "ReadErrorReadData"},
        {1000000, "ReadErrorReadData"},
    };
    for (const auto& [code, key] : reads)
        EXPECT_EQ(getReadErrorKey(code), key) << code;

    // Write codes 0 to 3 have keys; 4 and -7 fall back to WriteErrorWriteData, the same key code 3
    // has.
    const std::pair<int, const char*> writes[] = {{0, "WriteErrorNoError"}, {1, "WriteErrorDeleteFile"},
                                                  {2, "WriteErrorOpenFile"}, {3, "WriteErrorWriteData"},
                                                  {4, "WriteErrorWriteData"}, {-7, "WriteErrorWriteData"}};
    for (const auto& [code, key] : writes)
        EXPECT_EQ(getWriteErrorKey(code), key) << code;
}

TEST(ErrorMessages, AreShownUnderTheCommonTitle)
{
    juce::StringArray shown;
    // The script joins each alert's title, message and first button text into one string and
    // answers 1, so every dialog is answered at once.
    ui::setModalDialogScript(
        [&shown](juce::Component& content, const juce::String& title)
        {
            auto& alert = dynamic_cast<AlertDialogComponent&>(content);
            shown.add(title + "|" + alert.getMessageDisplay().getText() + "|" + alert.getButton(0).getButtonText());
            return 1;
        });
    showReadErrorMessage(31);
    showWriteErrorMessage(2);
    showReadErrorMessage(99);
    // The script is cleared so it does not carry over into later tests.
    ui::setModalDialogScript({});

    auto* texts = CJQZResource::getInstance();
    const auto prefix = texts->getString("CommonErrorDialogTitle") + "|";
    const auto ok = "|" + texts->getString("CommonOK");
    // Code 99 shows the ReadErrorReadData text, the generic fallback, under the same title and OK
    // button as the known codes.
    EXPECT_EQ(shown, (juce::StringArray{prefix + texts->getString("ReadErrorFailedToImportPresetData") + ok,
                                        prefix + texts->getString("WriteErrorOpenFile") + ok,
                                        prefix + texts->getString("ReadErrorReadData") + ok}));
}
