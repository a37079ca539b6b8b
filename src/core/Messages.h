/*
 * Declares the message keys and the way to turn them into English text. Code names a message by a
 * constant from msg, MessageText maps the key to its text, and FormatMessage fills that text's
 * placeholders through Format. MessageTable exposes every key/text pair at once. Each Message only
 * views its characters, so the strings behind the table must last as long as the table is used.
 */
#pragma once

#include <initializer_list>
#include <span>
#include <string>
#include <string_view>

#include "core/Format.h"

namespace pellucid::core {

// The keys of the message table. Code names a message through these
// constants, so a misspelt key does not compile.
namespace msg {
// Each value spells its own identifier, so a key given as text matches the constant written the
// same way. The compiler rejects a repeated identifier, so no two keys here share a text. Because
// the constants are inline constexpr, every translation unit that includes the header shares one
// definition of each. Each view refers to a string literal, which lasts the whole program, so a
// key never dangles.
inline constexpr std::string_view sAbortFailed = "sAbortFailed";
inline constexpr std::string_view sAbortProcessPrompt = "sAbortProcessPrompt";
inline constexpr std::string_view sAbortingProcess = "sAbortingProcess";
inline constexpr std::string_view sAbortingProcessReason = "sAbortingProcessReason";
inline constexpr std::string_view sAboutS = "sAboutS";
inline constexpr std::string_view sAddDuplicatePrompt = "sAddDuplicatePrompt";
inline constexpr std::string_view sBackupFileS = "sBackupFileS";
inline constexpr std::string_view sBeginning = "sBeginning";
inline constexpr std::string_view sBlankSearchString = "sBlankSearchString";
inline constexpr std::string_view sCheckMailto = "sCheckMailto";
inline constexpr std::string_view sConversionLogCaption = "sConversionLogCaption";
inline constexpr std::string_view sCouldNotFindProjectFile = "sCouldNotFindProjectFile";
// The constants run in ascending byte order, in which uppercase sorts before lowercase. For
// example, sDSubItems comes before sDebugLogNotExists because 'S' (0x53) is below 'e' (0x65), and
// sErrorsD follows sErrorWhileProcessing for the same reason. A new key keeps its place by this
// rule.
inline constexpr std::string_view sDSubItems = "sDSubItems";
inline constexpr std::string_view sDebugLogNotExists = "sDebugLogNotExists";
inline constexpr std::string_view sDocumentWasNotProcessedS = "sDocumentWasNotProcessedS";
inline constexpr std::string_view sDocumentWasSkipped = "sDocumentWasSkipped";
inline constexpr std::string_view sDownloadError = "sDownloadError";
inline constexpr std::string_view sDownloadedXofY = "sDownloadedXofY";
inline constexpr std::string_view sDownloadingEULA = "sDownloadingEULA";
inline constexpr std::string_view sDownloadingFileContent = "sDownloadingFileContent";
inline constexpr std::string_view sDownloadingLog = "sDownloadingLog";
inline constexpr std::string_view sDownloadingSetup = "sDownloadingSetup";
inline constexpr std::string_view sEncodingDifferent = "sEncodingDifferent";
inline constexpr std::string_view sEncodingHTMLName = "sEncodingHTMLName";
inline constexpr std::string_view sEncodingNotFound = "sEncodingNotFound";
inline constexpr std::string_view sEncodingWarning = "sEncodingWarning";
inline constexpr std::string_view sEnd = "sEnd";
inline constexpr std::string_view sEndProcessing = "sEndProcessing";
inline constexpr std::string_view sEnterLineFull = "sEnterLineFull";
inline constexpr std::string_view sEnterLineNumber = "sEnterLineNumber";
inline constexpr std::string_view sEnterLineRange = "sEnterLineRange";
inline constexpr std::string_view sErrorCreatingDir = "sErrorCreatingDir";
inline constexpr std::string_view sErrorCreatingThread = "sErrorCreatingThread";
inline constexpr std::string_view sErrorEditing = "sErrorEditing";
inline constexpr std::string_view sErrorOpening = "sErrorOpening";
inline constexpr std::string_view sErrorOpeningSettings = "sErrorOpeningSettings";
inline constexpr std::string_view sErrorRestoringM = "sErrorRestoringM";
inline constexpr std::string_view sErrorSavingBatchOptions = "sErrorSavingBatchOptions";
inline constexpr std::string_view sErrorSavingEditorSettings = "sErrorSavingEditorSettings";
inline constexpr std::string_view sErrorSavingSettings = "sErrorSavingSettings";
inline constexpr std::string_view sErrorWhileProcessing = "sErrorWhileProcessing";
inline constexpr std::string_view sErrorsD = "sErrorsD";
inline constexpr std::string_view sEstablishingConnection = "sEstablishingConnection";
inline constexpr std::string_view sExceptionWhileProcessing = "sExceptionWhileProcessing";
inline constexpr std::string_view sFatalExceptionWhileProcessing = "sFatalExceptionWhileProcessing";
inline constexpr std::string_view sFileNoneEncodingS = "sFileNoneEncodingS";
inline constexpr std::string_view sFileNotFound = "sFileNotFound";
inline constexpr std::string_view sFileProcessSuccessfully = "sFileProcessSuccessfully";
inline constexpr std::string_view sFileRestored = "sFileRestored";
inline constexpr std::string_view sFileS = "sFileS";
inline constexpr std::string_view sFileSEncodingS = "sFileSEncodingS";
inline constexpr std::string_view sFileSInMemory = "sFileSInMemory";
inline constexpr std::string_view sFirstSaveText = "sFirstSaveText";
inline constexpr std::string_view sInstallFileCorrupted = "sInstallFileCorrupted";
inline constexpr std::string_view sInvalidUpdateFileFormat = "sInvalidUpdateFileFormat";
inline constexpr std::string_view sMRUEntryNotFound = "sMRUEntryNotFound";
inline constexpr std::string_view sMRUEntryNotFoundPrompt = "sMRUEntryNotFoundPrompt";
inline constexpr std::string_view sMenuRestore = "sMenuRestore";
inline constexpr std::string_view sNoBuiltInTemplatesChange = "sNoBuiltInTemplatesChange";
inline constexpr std::string_view sNoResultedFilesInProject = "sNoResultedFilesInProject";
inline constexpr std::string_view sNone = "sNone";
inline constexpr std::string_view sNotInSequence = "sNotInSequence";
inline constexpr std::string_view sObtainingFileInfo = "sObtainingFileInfo";
inline constexpr std::string_view sObtainingUpdateInfo = "sObtainingUpdateInfo";
inline constexpr std::string_view sOpening = "sOpening";
inline constexpr std::string_view sOptimizationRatio = "sOptimizationRatio";
inline constexpr std::string_view sOutputFilesD = "sOutputFilesD";
inline constexpr std::string_view sOverallProgress = "sOverallProgress";
inline constexpr std::string_view sOverwritePrompt = "sOverwritePrompt";
inline constexpr std::string_view sRatio = "sRatio";
inline constexpr std::string_view sReachedBound = "sReachedBound";
inline constexpr std::string_view sReloadPrompt = "sReloadPrompt";
inline constexpr std::string_view sReplaceTemplatePrompt = "sReplaceTemplatePrompt";
inline constexpr std::string_view sRevertPrompt = "sRevertPrompt";
inline constexpr std::string_view sSHomepage = "sSHomepage";
inline constexpr std::string_view sSSystemInfo = "sSSystemInfo";
inline constexpr std::string_view sSTextEditorSettings = "sSTextEditorSettings";
inline constexpr std::string_view sSaveChangesPrompt = "sSaveChangesPrompt";
inline constexpr std::string_view sSaveFilesWarning = "sSaveFilesWarning";
inline constexpr std::string_view sSearchTextEmpty = "sSearchTextEmpty";
inline constexpr std::string_view sSearchTextNotFound = "sSearchTextNotFound";
inline constexpr std::string_view sSourceCode = "sSourceCode";
inline constexpr std::string_view sStartProcessingTime = "sStartProcessingTime";
inline constexpr std::string_view sTargetFile = "sTargetFile";
inline constexpr std::string_view sTempDirectoryNotExists = "sTempDirectoryNotExists";
inline constexpr std::string_view sTimeoutWasExceeded = "sTimeoutWasExceeded";
inline constexpr std::string_view sTotalInputSize = "sTotalInputSize";
inline constexpr std::string_view sTotalOutputSize = "sTotalOutputSize";
inline constexpr std::string_view sTotalProcessingTime = "sTotalProcessingTime";
inline constexpr std::string_view sUnableAccessDocBrowser = "sUnableAccessDocBrowser";
inline constexpr std::string_view sUnableCreateDestFile = "sUnableCreateDestFile";
inline constexpr std::string_view sUnableCreateEvent = "sUnableCreateEvent";
inline constexpr std::string_view sUnableCreateLog = "sUnableCreateLog";
inline constexpr std::string_view sUnableExecCommand = "sUnableExecCommand";
inline constexpr std::string_view sUnableIntWdgThread = "sUnableIntWdgThread";
inline constexpr std::string_view sUnableLocateHelpFile = "sUnableLocateHelpFile";
inline constexpr std::string_view sUnableParseURL = "sUnableParseURL";
inline constexpr std::string_view sUnableSpawnWdgThread = "sUnableSpawnWdgThread";
inline constexpr std::string_view sUnableToCreateTempDir = "sUnableToCreateTempDir";
inline constexpr std::string_view sUnableToOpen = "sUnableToOpen";
inline constexpr std::string_view sUnableToOpenInetConnection = "sUnableToOpenInetConnection";
inline constexpr std::string_view sUnableToSetDebugLogName = "sUnableToSetDebugLogName";
// This is a key of its own, distinct from sUnableToSetDebugLogName, with its own text; the
// trailing 2 is part of the key.
inline constexpr std::string_view sUnableToSetDebugLogName2 = "sUnableToSetDebugLogName2";
inline constexpr std::string_view sUnknownErrorCode = "sUnknownErrorCode";
inline constexpr std::string_view sUpdateFileNotSpecified = "sUpdateFileNotSpecified";
inline constexpr std::string_view sUpdatingS = "sUpdatingS";
inline constexpr std::string_view sUserCancelled = "sUserCancelled";
inline constexpr std::string_view sVersionIsUpToDate = "sVersionIsUpToDate";
}  // namespace msg

// Pairs a key with its text. Both fields are views, so a Message owns nothing, and the characters
// it points to must outlive it.
struct Message {
  std::string_view key;
  std::string_view text;
};

// Every message of the program with its English text.
std::span<const Message> MessageTable();

// The text of a message. An unknown key gives the key itself, so a missing
// text shows something instead of nothing.
std::string_view MessageText(std::string_view key);

// The text of a message with its placeholders filled by Format.
std::string FormatMessage(std::string_view key, std::initializer_list<FormatArg> args);

}  // namespace pellucid::core
