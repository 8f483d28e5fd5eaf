/*
 * Turns read and write error codes into resource keys and shows their texts in the common error
 * dialog. A code is the index into its table, so each table's order must follow the codes. A code
 * outside a table falls back to that table's read-data or write-data key instead of indexing past
 * the end.
 */
#include "app/ErrorMessages.h"

#include "files/FileReader.h"
#include "settings/CJQZResource.h"
#include "ui/dialogs/AlertDialogComponent.h"

#include <array>

namespace
{
// Index n is the key of read-error code n, 0 to 41; entry 0 stands for success.
constexpr std::array<const char*, 42> readErrorKeys{{
    "ReadErrorNoError",
    "ReadErrorOpenFile",
    "ReadErrorInvalidType",
    "ReadErrorInvalidType1",
    "ReadErrorInvalidType2",
    "ReadErrorInvalidType3",
    "ReadErrorInvalidType4",
    "ReadErrorInvalidType5",
    "ReadErrorInvalidType6",
    "ReadErrorInvalidType7",
    "ReadErrorInvalidType8",
    "ReadErrorReadData",
    "ReadErrorInvalidProgramNumber",
    "ReadErrorDifferentTargetDevice",
    "ReadErrorFailedToUncompressZipFile",
    "ReadErrorFailedToParseXmlDocument",
    "ReadErrorInvalidXmlDocument",
    "ReadErrorLivesetDataMissing",
    "ReadErrorProgramDataMissing",
    "ReadErrorTuneScaleDataMissing",
    "ReadErrorTuneOctDataMissing",
    "ReadErrorScalaDataMissing",
    "ReadErrorPresetInformationMissing",
    "ReadErrorFailedToReadLivesetData",
    "ReadErrorFailedToReadProgramBinary",
    "ReadErrorFailedToReadTuneScaleBinary",
    "ReadErrorFailedToReadTuneOctBinary",
    "ReadErrorFailedToReadProgramInformation",
    "ReadErrorFailedToReadTuneScaleInformation",
    "ReadErrorFailedToReadTuneOctInformation",
    "ReadErrorFailedToReadPresetInformation",
    "ReadErrorFailedToImportPresetData",
    "ReadErrorFailedToImportScalaData",
    "ReadErrorFailedToImportMapData",
    "ReadErrorFailedToReadUserUnitFile",
    "ReadErrorInvalidUserUnitFile",
    "ReadErrorUserUnitFileMissingManifest",
    "ReadErrorUserUnitFileMissingPayload",
    "ReadErrorFailedToParseUserUnitManifest",
    "ReadErrorFailedToParseUserUnitData",
    "ReadErrorFailedToImportUserUnitData",
    "ReadErrorUserUnitFileWrongModule",
}};

constexpr std::array<const char*, 4> writeErrorKeys{{
    "WriteErrorNoError",
    "WriteErrorDeleteFile",
    "WriteErrorOpenFile",
    "WriteErrorWriteData",
}};

void showErrorText(const juce::String& key, const juce::String& causeKey = {})
{
    auto* resource = CJQZResource::getInstance();
    auto message = resource->getString(key);
    // The cause text follows on its own line only when a cause key is given; an empty key adds
    // nothing.
    if (causeKey.isNotEmpty())
        message << "\n" << resource->getString(causeKey);
    showAlertDialog(resource->getString("CommonErrorDialogTitle"), message);
}
} // namespace

juce::String getReadErrorKey(int code)
{
    // For example, code 42 or -1 is replaced by file::ReadError::readData before indexing.
    if (code < 0 || code >= (int) readErrorKeys.size())
        code = file::ReadError::readData;
    return readErrorKeys[(size_t) code];
}

juce::String getWriteErrorKey(int code)
{
    // 3 is the index of "WriteErrorWriteData", so code 7 shows the write-data text.
    if (code < 0 || code >= (int) writeErrorKeys.size())
        code = 3;
    return writeErrorKeys[(size_t) code];
}

void showReadErrorMessage(int code, const juce::String& causeKey) { showErrorText(getReadErrorKey(code), causeKey); }

void showWriteErrorMessage(int code) { showErrorText(getWriteErrorKey(code)); }
