/*
 * Holds the program's message texts in one fixed table of key and text pairs. A key is resolved to
 * its text and filled in through Format. Texts use "\r\n" for line breaks and Format specifiers
 * for their arguments, so a literal percent sign is written "%%". Both lookup and formatting fall
 * back instead of failing: an unknown key yields the key itself, and a missing argument yields
 * "?".
 */
#include "core/Messages.h"

#include <algorithm>

namespace pellucid::core {
namespace {

// clang-format off
constexpr Message kMessages[] = {
    {msg::sAbortFailed,
     "Attempt to abort the process due to %s failed.\r\n"
     " Error code: %d; Cardinal(hTimeout)=%x"},
    {msg::sAbortProcessPrompt, "Do you want to abort the process?"},
    {msg::sAbortingProcess, "Aborting the process"},
    {msg::sAbortingProcessReason, "Aborting the process. Reason: %s"},
    {msg::sAboutS, "&About %s..."},
    {msg::sAddDuplicatePrompt,
     "File or folder\r\n"
     "\"%s\"\r\n"
     "is already contained in the list.\r\n"
     "Add the duplicate anyway?"},
    {msg::sBackupFileS, "Backup file: %s"},
    {msg::sBeginning, "beginning"},
    {msg::sBlankSearchString, "The search string cannot be blank."},
    // Shown after sUnableToOpen and a line break.
    {msg::sCheckMailto,
     "Check your mail client settings and \"mailto:\" protocol handling settings"},
    {msg::sConversionLogCaption, "\r\n********%s conversion log %s ***********\r\n"},
    {msg::sCouldNotFindProjectFile, "Could not find project file %s"},
    {msg::sDSubItems, "(%d subitems)"},
    {msg::sDebugLogNotExists, "Debug log file (%s) does not exist"},
    {msg::sDocumentWasNotProcessedS, "Document was not processed. %s."},
    {msg::sDocumentWasSkipped, "Document \"%s\" was skipped by the user"},
    {msg::sDownloadError, "Download error for %s"},
    {msg::sDownloadedXofY, "Downloaded %s out of %s"},
    {msg::sDownloadingEULA, "Downloading license agreement text"},
    {msg::sDownloadingFileContent, "Downloading file content"},
    {msg::sDownloadingLog, "Downloading change log file"},
    {msg::sDownloadingSetup, "Downloading setup of newer version"},
    {msg::sEncodingDifferent,
     "The encoding that you have chosen is different from the\r\n"
     "previously used for that text. Check that you have also appropriately\r\n"
     "changed \"encoding\" attribute in XML doctype declaration\r\n"
     "or \"charset\" value in the metatag of the <HEAD> section of HTML"},
    {msg::sEncodingHTMLName, "Encoding (X)HTML or XML name: \"%s\""},
    {msg::sEncodingNotFound, "Encoding name was not found. \"%s\" will be used"},
    {msg::sEncodingWarning,
     "Some of the characters from edited text are not representable\r\n"
     "in the chosen encoding (%s)\r\n"
     "First such character is on the line number %d\r\n"
     "Saving in this encoding will result in partial data loss.\r\n"
     "Use Unicode encodings UTF-8 or UTF-16 to ensure data consistency.\r\n"
     "Do you still want to switch to the chosen encoding scheme?"},
    {msg::sEnd, "end"},
    {msg::sEndProcessing, "End of processing time: %s"},
    {msg::sEnterLineFull,
     "Enter line (and maybe column) number in the format:\r\n"
     "<Decimal line number> [, <Decimal column number>]"},
    {msg::sEnterLineNumber, "Enter line number"},
    {msg::sEnterLineRange, "Enter line number in the range %d to %d"},
    {msg::sErrorCreatingDir,
     "Error while creating directory\r\n"
     "\"%s\"\r\n"
     "Error message: \"%s\"\r\n"
     "Please check that drive \"%s\" has enough free space,\r\n"
     "and that the program has sufficient rights to write to it."},
    {msg::sErrorCreatingThread, "Error creating updating thread"},
    {msg::sErrorEditing, "Error editing %s"},
    {msg::sErrorOpening, "Error opening \"%s\""},
    {msg::sErrorOpeningSettings, "Could not open setings file %s"},
    {msg::sErrorRestoringM, "Error while restoring %s. Error code: %d"},
    // The doubled apostrophe is part of the text as shown.
    {msg::sErrorSavingBatchOptions,
     "Error while saving program''s batch options to\r\n"
     "\"%s\"\r\n"
     "Error message: \"%s\"\r\n"
     "Please check that drive \"%s\" has enough free space,\r\n"
     "and that the program has sufficient rights to write to it."},
    {msg::sErrorSavingEditorSettings,
     "Error while saving editor settings to\r\n"
     "\"%s\"\r\n"
     "Error message: \"%s\"\r\n"
     "Please check that drive \"%s\" has enough free space,\r\n"
     "and that the program has sufficient rights to write to it."},
    {msg::sErrorSavingSettings,
     "Error while saving program's settings to\r\n"
     "\"%s\"\r\n"
     "Error message: \"%s\"\r\n"
     "Please check that drive \"%s\" has enough free space,\r\n"
     "and that the program has sufficient rights to write to it."},
    {msg::sErrorWhileProcessing, "Error while processing \"%s\""},
    {msg::sErrorsD, "Errors (%d total)"},
    {msg::sEstablishingConnection, "Establishing internet connection..."},
    {msg::sExceptionWhileProcessing, "Exception while processing \"%s\""},
    {msg::sFatalExceptionWhileProcessing, "Fatal exception while processing \"%s\""},
    {msg::sFileNoneEncodingS, "File: none (Encoding: %s)"},
    {msg::sFileNotFound, "File \"%s\" was not found."},
    {msg::sFileProcessSuccessfully, "\"%s\" processed successfully"},
    {msg::sFileRestored, "File %s has been restored successfully"},
    {msg::sFileS, "File: %s"},
    {msg::sFileSEncodingS, "File: %s (Encoding: %s)"},
    {msg::sFileSInMemory, "File: %s (in-memory)"},
    {msg::sFirstSaveText, "At first save text to file"},
    {msg::sInstallFileCorrupted, "Install file is corrupted. Try again later."},
    {msg::sInvalidUpdateFileFormat, "Invalid update file format"},
    {msg::sMRUEntryNotFound, "File entry \"%s\" was not found\r\nin the MRU list."},
    {msg::sMRUEntryNotFoundPrompt,
     "File \"%s\" was not found.\r\n"
     "Do you want to delete this entry from MRU list?"},
    {msg::sMenuRestore, "Restore"},
    {msg::sNoBuiltInTemplatesChange,
     "You can't change built-in templates.\r\n"
     "Please select a name which differs from any of built-in template names."},
    {msg::sNoResultedFilesInProject, "There are no resulted files in the project"},
    {msg::sNone, "none"},
    {msg::sNotInSequence,
     "Current file was not detected as part of a sequence of resulted files.\r\n"
     "Do you want to go to the first resulted file?"},
    {msg::sObtainingFileInfo, "Obtaining file info"},
    {msg::sObtainingUpdateInfo, "Obtaining update info"},
    {msg::sOpening, "Opening \"%s\""},
    {msg::sOptimizationRatio, "Optimization ratio: %d%%"},
    {msg::sOutputFilesD, "Output files (%d total)"},
    {msg::sOverallProgress, "Overall progress, approx."},
    {msg::sOverwritePrompt,
     "The edited file was deleted outside of the editor.\r\n"
     "Do you want to save currently edited text to the disk?"},
    {msg::sRatio, "(ratio: %d%%)"},
    {msg::sReachedBound,
     "Reached %s of resulted files list.\r\n"
     "Do you want to continue search from the %s?"},
    {msg::sReloadPrompt,
     "The edited file was changed outside of the editor.\r\n"
     "Do you want to reload the file from disk?"},
    {msg::sReplaceTemplatePrompt, "Are you sure you want to replace existing template?"},
    {msg::sRevertPrompt,
     "The currently edited file is the same as you want to edit\r\n"
     "Do you want to revert to the file from disk and discard all changes made for\r\n"
     "%s ?"},
    {msg::sSHomepage, "%s Homepage"},
    {msg::sSSystemInfo, "%s - System Info"},
    {msg::sSTextEditorSettings, "%s - Text Editor Settings"},
    {msg::sSaveChangesPrompt, "Do you want to save changes to\r\n%s?"},
    {msg::sSaveFilesWarning,
     "In order to start installation of the update,\r\n"
     "you should save all opened files.\r\n"
     "Save them and reinitiate the update process."},
    {msg::sSearchTextEmpty, "Search text is empty"},
    {msg::sSearchTextNotFound, "Search text not found"},
    {msg::sSourceCode, "&%s. Source Code"},
    {msg::sStartProcessingTime, "Start of processing time: %s"},
    {msg::sTargetFile, "Target file:"},
    {msg::sTempDirectoryNotExists,
     "Temp directory does not exist.\r\n"
     "(%s)\r\n"
     "Project info will not be shown."},
    {msg::sTimeoutWasExceeded, "Timeout was exceeded while processing \"%s\""},
    {msg::sTotalInputSize, "Total input files size: %s"},
    {msg::sTotalOutputSize, "Total output files size: %s"},
    {msg::sTotalProcessingTime, "Total processing time: %s"},
    {msg::sUnableAccessDocBrowser, "Unable to access Document Interface of WebBrowser"},
    {msg::sUnableCreateDestFile, "Unable to create destination file for %s"},
    {msg::sUnableCreateEvent, "Unable to create event to confirm starting of watchdog thread."},
    {msg::sUnableCreateLog, "Unable to create log file %s"},
    {msg::sUnableExecCommand, "Unable to execute %s with %s command.\r\nError code: %d"},
    {msg::sUnableIntWdgThread, "Unable to initialize watchdog thread."},
    {msg::sUnableLocateHelpFile, "Unable to locate help file\r\n(%s)"},
    {msg::sUnableParseURL, "Unable to parse and open URL \"%s\""},
    {msg::sUnableSpawnWdgThread, "Unable to spawn watchdog thread."},
    {msg::sUnableToCreateTempDir, "Unable to create directory for temporary files.\r\n(%s)"},
    {msg::sUnableToOpen, "Unable to open %s."},
    {msg::sUnableToOpenInetConnection,
     "Unable to open internet connection. "
     "Check your internet settings and firewall configuration"},
    {msg::sUnableToSetDebugLogName, "Unable to set debug log file name to %s"},
    {msg::sUnableToSetDebugLogName2, "Unable to set debug log file 2 name to %s"},
    {msg::sUnknownErrorCode, "Unknown error code after processing \"%s\""},
    {msg::sUpdateFileNotSpecified, "Update file not specified"},
    {msg::sUpdatingS, "Updating %s..."},
    {msg::sUserCancelled, "User cancelled while processing \"%s\""},
    {msg::sVersionIsUpToDate, "Your version is up to date. No update is necessary."},
};
// clang-format on

}  // namespace

// Exposes the whole table in declaration order, with static lifetime.
std::span<const Message> MessageTable() {
  return kMessages;
}

std::string_view MessageText(std::string_view key) {
  // Keys are compared with ==, so the match is exact and case-sensitive. The search is linear, and
  // the first entry with a given key wins.
  const auto it = std::find_if(std::begin(kMessages), std::end(kMessages),
                               [key](const Message& m) { return m.key == key; });
  // For an unknown key, the caller's own key is returned. The result then lives only as long as
  // the caller's key does, not as long as the table.
  return it != std::end(kMessages) ? it->text : key;
}

std::string FormatMessage(std::string_view key, std::initializer_list<FormatArg> args) {
  // An unknown key is itself used as the pattern, so a key without "%" comes out unchanged.
  return Format(MessageText(key), args);
}

}  // namespace pellucid::core
