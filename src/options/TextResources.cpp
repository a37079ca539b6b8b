/*
 * Holds texts compiled into the program and finds them by name, ignoring case. The only entry,
 * "OptionsDesc", is INI text whose sections and keys list the main window's stored properties.
 * FindTextResource scans the table linearly and returns a view of a string literal, so the view
 * stays valid for the whole run.
 */
#include "options/TextResources.h"

#include "core/StringUtils.h"

namespace pellucid::options {
namespace {

// Which published properties of the main window and its nested objects go
// into settings.ini. Values are labels, file-dialog hints ("__Type",
// "Filter") and help contexts for a generic options dialog; only the
// sections and keys matter for storing.
constexpr std::string_view kOptionsDesc = R"ini(; Stored settings of the main window
[Root]
General=General|1000
IncludeImagesIntoBrowsingSequence=Include images into browsing sequence|1010
FollowSelection=Browse the selected item|1010
LastProjects=Recent projects|1000
LastFiles=Recent files|1000
WindowState=Window state|1000
RestoredTop=Top|1000
RestoredLeft=Left|1000
RestoredHeight=Height|1000
RestoredWidth=Width|1000
LastSettingsPageIndex=Last settings page|1000
LastEditorPageIndex=Last editor settings page|1000
ListFont=File list font|1000
ShowTabs=Show tabs|1000

[Root.ResultFormPos]
WindowState=Result window state|1020
RestoredTop=Top|1020
RestoredLeft=Left|1020
RestoredHeight=Height|1020
RestoredWidth=Width|1020

[Root.SearchReplaceSettings]
UseCommonSettingsForGUIandWord=Use common search settings|1030

[Root.StOpt]
General=Program options|1040
AllowOnlyOneInstance=Allow only one instance of the program|1040
ProjectFile=Project file|1040
AutoSaveProjectOnExit=Save the project on exit without asking|1040
SaveLastUsedPage=Reopen the cleaning options on the last used page|1040
LogFile=Conversion log file|1040
ShowToolbarHints=Show tool bar hints|1040
LastUsedPage=Last used page of the cleaning options|1040
LastSettingsPageIndex=Last settings page|1040
ShowTabs=Show tabs|1040

[Root.StOpt.LogFile]
__Type=FileName
Filter=Log files (*.log)|*.log|Text files (*.txt)|*.txt|All files (*)|*

[Root.StOpt.ProjectFile]
__Type=FileName
Filter=Pellucid projects (*.pelcd)|*.pelcd|All files (*)|*

[Root.Converter]
RestartUponFixedLimitExceeded=Restart when the memory limit is exceeded|1050
FixedLimitValue=Memory limit, MB|1050
RestartUponRelativeLimitExceeded=Restart when the relative memory limit is exceeded|1050
RelativeLimitValue=Relative memory limit, %|1050
LogMemoryEvents=Log memory events|1050
RestartAfterCertainAmount=Restart after a number of documents|1050
CertainAmount=Number of documents|1050
TimeoutAfterAbortRequest=Time-out after an abort request, s|1050
CheckUnaccessibility=Check for an unresponsive conversion|1050
UnaccessibilityTimeout=Unresponsiveness time-out, s|1050
CheckMaxConversionTime=Limit the conversion time|1050
MaxConversionTime=Maximum conversion time, s|1050
CheckStalling=Check for a stalled conversion|1050
MaxStallingTime=Maximum stalling time, s|1050
WordVersion=Word version|1050

[Root.StatisticsSaver]
EditCommand=Edit command|1060

[Root.WebUpdater]
AutoUpdate=Check for updates automatically|1070
CheckForBeta=Check for beta versions|1070
AutoUpdateInterval=Interval, days (1..30)|1070
LastUpdateDate=Last check|1070
UpdateFileURL=Update file address|1070
LastDownloadedVersion=Last downloaded version|1070
LastDownloadedUpdate=Last downloaded update|1070
PublicKeyFile=Update signing key file|1070
)ini";

// Both views refer to string literals with static storage, so no view handed out can dangle.
struct TextResource {
  std::string_view name;
  std::string_view text;
};

// Adding a name and text here is enough to make FindTextResource find them.
constexpr TextResource kResources[] = {
    {"OptionsDesc", kOptionsDesc},
};

}  // namespace

// Returns the first entry whose name matches ignoring case. For example, "optionsdesc" finds
// kOptionsDesc, while "Options" finds nothing and gives nullopt.
std::optional<std::string_view> FindTextResource(std::string_view name) {
  for (const TextResource& r : kResources)
    if (core::SameText(r.name, name)) return r.text;
  return std::nullopt;
}

}  // namespace pellucid::options
