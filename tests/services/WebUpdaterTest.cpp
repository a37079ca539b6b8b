/*
 * Tests TWebUpdater end to end against a local HTTP server that UpdateSite fills with an update
 * file, a signed release, a change log and a licence. Each test publishes an update file and then
 * runs a check. Scripted windows answer the update, change-log and licence prompts and record what
 * they showed; the logger keeps lines and message boxes, and a fixed clock returns kToday.
 * LastUpdateDate starts at the program file's date. It moves to kToday after a check that finds no
 * update or saves a release, and stays put when a check fails or is refused.
 */
#include "services/WebUpdater.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>

#include "batch/ConversionLogger.h"
#include "support/TestFiles.h"
#include "support/TestHttpServer.h"
#include "support/UpdateFixture.h"

namespace pellucid::services {
namespace {

namespace fs = std::filesystem;
using test::UpdateSite;

// Dates count in days, as the automatic-check test shows by subtracting days; kToday lies 100 days
// after the program date.
constexpr core::TDateTime kProgramTime = 46000;  // the program file's date
constexpr core::TDateTime kToday = 46100;

// Records the stage progress the check reports.
class ProgressRecorder : public engine::IProgressIndicator {
 public:
  // Each report takes the lock, so reports arriving from more than one thread cannot race on the
  // vectors.
  void SetStageProgress(float percent) override {
    std::lock_guard lock(mutex_);
    percents.push_back(percent);
  }
  void SetStatusText(const std::string& text) override {
    std::lock_guard lock(mutex_);
    texts.push_back(text);
  }
  std::vector<float> percents;
  std::vector<std::string> texts;

 private:
  std::mutex mutex_;
};

class WebUpdaterTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so keys exists before site uses it, and the updater,
  // declared last, is destroyed before the logger, windows and progress it points to. The
  // one-second stall limit keeps the stalling-server test short. Both the log sink and the message
  // box go to log, so boxes can be counted.
  WebUpdaterTest() : site(keys), updater(kProgramTime) {
    logger.SetSink(&log);
    logger.SetMessageBox(&log);
    updater.WorkFolder = work.Path("settings");
    updater.PublicKeyFile = site.publicKeyFile;
    updater.UpdateFileURL = site.server.Url("/update_info.ini");
    updater.Limits.connectSeconds = 5;
    updater.Limits.stallSeconds = 1;
    updater.SetLogger(&logger);
    updater.SetWindows(&windows);
    updater.SetProgress(&progress);
    updater.SetClock([] { return kToday; });
  }

  void Publish(const std::string& text) { site.server.Set("/update_info.ini", text); }
  std::string Downloaded() const { return updater.DownloadsFolder() + "/pellucid-9.1.deb"; }
  bool Logged(const std::string& text) const {
    return std::find(log.lines.begin(), log.lines.end(), text) != log.lines.end();
  }
  // Counts every request the server received for this path.
  int RequestsOf(const std::string& path) const {
    const auto r = site.server.Requests();
    return static_cast<int>(std::count(r.begin(), r.end(), path));
  }

  test::TempDir keys;
  test::TempDir work;
  UpdateSite site;
  test::LogRecorder log;
  batch::TConversionLogger logger;
  test::ScriptedUpdateWindows windows;
  ProgressRecorder progress;
  TWebUpdater updater;
};

TEST_F(WebUpdaterTest, UpToDateSetsTheDateAndShowsABoxOnlyWhenAsked) {
  // A fresh updater per pass starts again at the program date, so each pass shows the date move to
  // kToday. The box appears only for an interactive check, and no update is offered.
  for (bool interactive : {false, true}) {
    SCOPED_TRACE(interactive);
    log.boxes.clear();
    TWebUpdater fresh(kProgramTime);
    fresh.WorkFolder = updater.WorkFolder;
    fresh.UpdateFileURL = updater.UpdateFileURL;
    fresh.SetLogger(&logger);
    fresh.SetWindows(&windows);
    fresh.SetClock([] { return kToday; });
    Publish(site.Section("Main", UpdateSite::Same()));
    ASSERT_TRUE(fresh.CheckNow(interactive));
    EXPECT_TRUE(Logged("Your version is up to date. No update is necessary."));
    EXPECT_EQ(log.boxes.size(), interactive ? 1u : 0u);
    EXPECT_EQ(fresh.LastUpdateDate(), kToday);
    EXPECT_EQ(windows.prompts, 0);
  }
}

TEST_F(WebUpdaterTest, RequestAsksTheServerWithTheProgramsName) {
  Publish(site.Section("Main", UpdateSite::Same()));
  updater.RunCheck(true);
  const std::string headers = site.server.LastHeaders();
  EXPECT_NE(headers.find("User-Agent: " + TWebUpdater::UserAgent()), std::string::npos) << headers;
  EXPECT_NE(headers.find("Cache-Control: no-cache"), std::string::npos);
  EXPECT_NE(headers.find("Pragma: no-cache"), std::string::npos);
  EXPECT_EQ(TWebUpdater::UserAgent().rfind("Pellucid v ", 0), 0u);
}

TEST_F(WebUpdaterTest, BetaSectionCountsOnlyWithTheSwitch) {
  struct Case {
    bool checkForBeta;
    bool offered;
    bool betaOffered;
  };
  // The beta section holds a newer version. Without CheckForBeta it is ignored and no prompt
  // appears; with it, the offer is the beta version, marked " BETA" and flagged as beta.
  for (const Case c : {Case{false, false, false}, Case{true, true, true}}) {
    SCOPED_TRACE(c.checkForBeta);
    windows.prompts = 0;
    updater.CheckForBeta = c.checkForBeta;
    Publish(site.Section("Main", UpdateSite::Same()) + site.Section("Beta", UpdateSite::Newer(), true));
    updater.RunCheck(true);
    EXPECT_EQ(windows.prompts, c.offered ? 1 : 0);
    if (c.offered) {
      EXPECT_EQ(windows.offered.Text(), UpdateSite::Newer() + " BETA");
      EXPECT_TRUE(windows.offered.beta);
    }
  }
}

TEST_F(WebUpdaterTest, NewerMainVersionIsOfferedAndRefusalFetchesNothingMore) {
  updater.CheckForBeta = true;
  Publish(site.Section("Main", UpdateSite::Newer()));  // no beta section: it stays silent
  windows.prompt = TUpdatePromptResult::upDoNotUpdate;
  updater.RunCheck(true);
  EXPECT_EQ(windows.prompts, 1);
  EXPECT_EQ(windows.offered.Text(), UpdateSite::Newer());
  // Declining means only the update file was fetched, the date stays at the program's, and no box
  // is shown.
  EXPECT_EQ(site.server.Requests(), std::vector<std::string>{"/update_info.ini"});
  EXPECT_EQ(updater.LastUpdateDate(), kProgramTime);
  // The message shows the first box and is built only on failure, when boxes is not empty.
  EXPECT_TRUE(log.boxes.empty()) << log.boxes.front();
}

TEST_F(WebUpdaterTest, InvalidSectionsAreReportedOnlyForMain) {
  struct Case {
    const char* name;
    std::string ini;
    bool reported;
  };
  // A broken Main section is logged and shown in a box even for a non-interactive check, while a
  // broken Beta section is skipped silently. The second case drops the five characters of
  // "[X]\r\n" from a valid section and puts its keys under a [Main] header that opens with a
  // MajorVersion that is not a number.
  const Case cases[] = {
      {"main without ChangeInfoIsRTF", site.Section("Main", UpdateSite::Newer(), false, "ChangeInfoIsRTF"), true},
      {"main with a version that is no number", "[Main]\r\nMajorVersion=abc\r\n" + site.Section("X", "1.0.0.0").substr(5), true},
      {"main without install address", site.Section("Main", UpdateSite::Newer(), false, "InstallFileURL"), true},
      {"beta without ChangeInfoIsRTF",
       site.Section("Main", UpdateSite::Same()) + site.Section("Beta", UpdateSite::Newer(), true, "ChangeInfoIsRTF"), false},
  };
  updater.CheckForBeta = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    log.boxes.clear();
    Publish(c.ini);
    updater.RunCheck(false);
    EXPECT_EQ(Logged("Invalid update file format"), c.reported);
    EXPECT_EQ(log.boxes.size(), c.reported ? 1u : 0u);
    EXPECT_EQ(windows.prompts, 0);
  }
}

TEST_F(WebUpdaterTest, HttpErrorsAndRedirectionsFailWithTheStatus) {
  // A 302 is treated like a 404: the Location is not followed, so /elsewhere is never requested.
  // The error names the original address, no update file is left with or without a trailing
  // underscore, and the date stays put.
  for (int status : {404, 302}) {
    SCOPED_TRACE(status);
    log.lines.clear();
    site.server.Set("/update_info.ini",
                    test::TestHttpServer::Route{status, "moved", "Location: " + site.server.Url("/elsewhere") + "\r\n"});
    site.server.Set("/elsewhere", site.Section("Main", UpdateSite::Newer()));
    updater.RunCheck(false);
    EXPECT_TRUE(Logged("HTTP error #" + std::to_string(status) + " on " + updater.UpdateFileURL));
    EXPECT_EQ(RequestsOf("/elsewhere"), 0);
    EXPECT_FALSE(fs::exists(updater.WorkFolder + "/update_info.ini"));
    EXPECT_FALSE(fs::exists(updater.WorkFolder + "/update_info.ini_"));
    EXPECT_EQ(updater.LastUpdateDate(), kProgramTime);
  }
}

TEST_F(WebUpdaterTest, StallingServerAndMissingServerEndTheCheck) {
  // This route stalls the answer; with stallSeconds at 1, the check must give up well inside 20
  // seconds and report no connection.
  site.server.Set("/update_info.ini", test::TestHttpServer::Route{200, "", "", true, true});
  const auto start = std::chrono::steady_clock::now();
  updater.RunCheck(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
  const std::string noConnection =
      "Unable to establish internet connection.\r\n Check your internet connection setup and firewall settings";
  EXPECT_TRUE(Logged(noConnection));

  // Nothing listens on port 1.
  log.lines.clear();
  updater.UpdateFileURL = "http://127.0.0.1:1/update_info.ini";
  updater.RunCheck(false);
  EXPECT_TRUE(Logged(noConnection));
  EXPECT_EQ(updater.LastUpdateDate(), kProgramTime);
}

TEST_F(WebUpdaterTest, AcceptedUpdateIsVerifiedAndSavedButNeverRun) {
  Publish(site.Section("Main", UpdateSite::Newer()));
  // Viewing the change log leads on through the licence, the download and the checks. It ends with
  // the release and its signature saved to the downloads folder and handed to the windows.
  windows.prompt = TUpdatePromptResult::upViewChangeLog;
  updater.RunCheck(true);

  EXPECT_EQ(windows.changeLogText, "Version 9.1: faster.");
  EXPECT_EQ(windows.licenseText, "You may use it.");
  EXPECT_EQ(windows.savedFile, Downloaded());
  EXPECT_EQ(windows.savedFolder, updater.DownloadsFolder());
  EXPECT_EQ(test::ReadFile(Downloaded()), site.release);
  EXPECT_EQ(test::ReadFile(Downloaded() + ".sig"), site.signature);
  struct stat st {};
  ASSERT_EQ(::stat(Downloaded().c_str(), &st), 0);
  // No execute bit may be set, and the marker the release writes when run must be absent, so the
  // update is only saved.
  EXPECT_EQ(st.st_mode & 0111, 0u) << "the saved file must not be executable";
  EXPECT_FALSE(fs::exists(site.marker)) << "the downloaded program was run";
  EXPECT_EQ(updater.LastDownloadedVersion, UpdateSite::Newer());
  EXPECT_EQ(updater.LastDownloadedUpdate, Downloaded());
  EXPECT_EQ(updater.LastUpdateDate(), kToday);
  EXPECT_TRUE(log.boxes.empty()) << log.boxes.front();
  for (float p : progress.percents) EXPECT_TRUE(std::isfinite(p));
}

TEST_F(WebUpdaterTest, ChangeLogOrLicenceRefusedStopsBeforeTheDownload) {
  Publish(site.Section("Main", UpdateSite::Newer()));
  windows.prompt = TUpdatePromptResult::upViewChangeLog;
  // Refusing the change log ends the check before the licence is fetched. Refusing the licence
  // then ends it after one licence fetch and before the release is requested, leaving the date
  // unchanged.
  windows.changeLogAnswer = false;
  updater.RunCheck(true);
  EXPECT_EQ(RequestsOf("/license.txt"), 0);

  windows.prompt = TUpdatePromptResult::upUpdateNow;
  windows.licenseAnswer = false;
  updater.RunCheck(true);
  EXPECT_EQ(RequestsOf("/license.txt"), 1);
  EXPECT_EQ(RequestsOf("/dl/pellucid-9.1.deb"), 0);
  EXPECT_EQ(updater.LastUpdateDate(), kProgramTime);
  EXPECT_TRUE(windows.savedFile.empty());
}

TEST_F(WebUpdaterTest, DamagedDownloadsAreDeletedWithTheirMessage) {
  const std::string corrupted = "Install file is corrupted. Try again later.";
  struct Case {
    const char* name;
    std::string release;
    std::string signature;
    std::string message;
  };
  std::string flipped = site.release;
  // Flipping one bit keeps the length, so only the CRC can catch it; the size case adds a byte,
  // and the third case damages the signature.
  flipped[20] ^= 1;  // same size, other CRC
  std::string badSignature = site.signature;
  badSignature[5] ^= 1;
  const Case cases[] = {
      {"size", site.release + "x", site.signature, corrupted},
      {"crc", flipped, site.signature, corrupted},
      {"signature", site.release, badSignature, "The signature"},
  };
  windows.prompt = TUpdatePromptResult::upUpdateNow;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    log.lines.clear();
    log.boxes.clear();
    site.server.Set("/dl/pellucid-9.1.deb", c.release);
    site.server.Set("/dl/pellucid-9.1.deb.sig", c.signature);
    Publish(site.Section("Main", UpdateSite::Newer()));
    updater.RunCheck(true);
    // Each kind of damage gives exactly one box starting with its message. The saved release and
    // the update_setup work file are both deleted, and nothing is handed to the windows.
    ASSERT_EQ(log.boxes.size(), 1u);
    EXPECT_EQ(log.boxes[0].rfind(c.message, 0), 0u) << log.boxes[0];
    EXPECT_FALSE(fs::exists(Downloaded()));
    EXPECT_FALSE(fs::exists(updater.WorkFolder + "/update_setup"));
    EXPECT_TRUE(windows.savedFile.empty());
    EXPECT_TRUE(updater.LastDownloadedVersion.empty());
  }
}

TEST_F(WebUpdaterTest, AReleaseWhoseSignatureCannotBeFetchedIsRefusedAndDeleted) {
  // A release whose signature answers 404 is refused with a message carrying the HTTP error, and
  // both work files are removed before anything is saved.
  site.server.Set("/dl/pellucid-9.1.deb.sig", test::TestHttpServer::Route{404});
  windows.prompt = TUpdatePromptResult::upUpdateNow;
  Publish(site.Section("Main", UpdateSite::Newer()));
  updater.RunCheck(true);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].rfind("The downloaded release was refused because it carries no valid "
                               "signature (HTTP error #404 on ", 0),
            0u)
      << log.boxes[0];
  EXPECT_FALSE(fs::exists(updater.WorkFolder + "/update_setup"));
  EXPECT_FALSE(fs::exists(updater.WorkFolder + "/update_setup.sig"));
  EXPECT_FALSE(fs::exists(Downloaded()));
  EXPECT_TRUE(windows.savedFile.empty());
  EXPECT_TRUE(updater.LastDownloadedVersion.empty());
}

TEST_F(WebUpdaterTest, TheBuiltInKeyRefusesADownloadSignedByAnother) {
  // With no key file, the updater falls back to its built-in key, which did not sign the site's
  // release, so the download is refused.
  updater.PublicKeyFile.clear();
  windows.prompt = TUpdatePromptResult::upUpdateNow;
  Publish(site.Section("Main", UpdateSite::Newer()));
  updater.RunCheck(true);
  ASSERT_EQ(log.boxes.size(), 1u);
  EXPECT_EQ(log.boxes[0].rfind("The signature", 0), 0u);
  EXPECT_FALSE(fs::exists(Downloaded()));
}

TEST_F(WebUpdaterTest, BodyWithoutLengthGivesIndeterminateProgress) {
  // Without a length, the download cannot give a share. Progress goes negative to mean
  // indeterminate, and the status reads "Downloaded" with no "out of" total, while the saved file
  // is still complete.
  site.server.Set("/dl/pellucid-9.1.deb", test::TestHttpServer::Route{200, site.release, "", false});
  windows.prompt = TUpdatePromptResult::upUpdateNow;
  Publish(site.Section("Main", UpdateSite::Newer()));
  updater.RunCheck(true);
  EXPECT_EQ(test::ReadFile(Downloaded()), site.release);
  EXPECT_TRUE(std::any_of(progress.percents.begin(), progress.percents.end(), [](float p) { return p < 0; }));
  for (float p : progress.percents) EXPECT_TRUE(std::isfinite(p));
  EXPECT_TRUE(std::any_of(progress.texts.begin(), progress.texts.end(),
                          [](const std::string& t) { return t.rfind("Downloaded ", 0) == 0 && t.find("out of") == std::string::npos; }));
}

TEST_F(WebUpdaterTest, SecondUpdateToTheSameVersionReusesItsFiles) {
  windows.prompt = TUpdatePromptResult::upUpdateNow;
  Publish(site.Section("Main", UpdateSite::Newer()));
  updater.RunCheck(true);
  ASSERT_EQ(windows.savedFile, Downloaded());
  windows.savedFile.clear();
  updater.RunCheck(true);
  EXPECT_EQ(windows.savedFile, Downloaded());
  // The second check for the same version reuses the licence and release already fetched, so each
  // was requested once in total.
  EXPECT_EQ(RequestsOf("/license.txt"), 1);
  EXPECT_EQ(RequestsOf("/dl/pellucid-9.1.deb"), 1);
}

TEST_F(WebUpdaterTest, AutomaticCheckRunsOnlyWhenTheIntervalHasPassed) {
  struct Case {
    bool autoUpdate;
    double daysSinceLastCheck;
    bool checks;
  };
  // With an interval of 7 days, a check made 6 days ago waits and one made 8 days ago runs; with
  // AutoUpdate off, none runs. A check that runs sends one request, shows no box, and moves the
  // date to kToday.
  for (const Case c : {Case{true, 6, false}, Case{true, 8, true}, Case{false, 8, false}}) {
    SCOPED_TRACE(c.daysSinceLastCheck);
    TWebUpdater auto_(kProgramTime);
    auto_.WorkFolder = updater.WorkFolder;
    auto_.UpdateFileURL = updater.UpdateFileURL;
    auto_.SetLogger(&logger);
    auto_.SetWindows(&windows);
    auto_.AutoUpdate = c.autoUpdate;
    auto_.AutoUpdateInterval = 7;
    auto_.SetLastUpdateDate(kToday - c.daysSinceLastCheck);
    auto_.SetClock([] { return kToday; });
    Publish(site.Section("Main", UpdateSite::Same()));
    log.boxes.clear();
    const int before = RequestsOf("/update_info.ini");
    EXPECT_EQ(auto_.CheckAutomatically(), c.checks);
    EXPECT_EQ(RequestsOf("/update_info.ini") - before, c.checks ? 1 : 0);
    EXPECT_TRUE(log.boxes.empty());
    EXPECT_EQ(auto_.LastUpdateDate(), c.checks ? kToday : kToday - c.daysSinceLastCheck);
  }
}

// Dates earlier than the current one are ignored, so the date starts at the program date and never
// goes back.
TEST(WebUpdaterSettings, LastUpdateDateOnlyMovesForward) {
  TWebUpdaterSettings s(kProgramTime);
  EXPECT_EQ(s.LastUpdateDate(), kProgramTime);
  s.SetLastUpdateDate(kProgramTime - 1);
  EXPECT_EQ(s.LastUpdateDate(), kProgramTime);
  s.SetLastUpdateDate(kToday);
  s.SetLastUpdateDate(kToday - 5);
  EXPECT_EQ(s.LastUpdateDate(), kToday);
}

TEST(WebUpdaterSettings, SetupFileNameKeepsOnlyAPlainName) {
  // Only the last path segment is kept, without query or fragment. An empty, "..", dot-leading or
  // encoded-slash segment falls back to "update_setup".
  const std::pair<const char*, const char*> cases[] = {
      {"https://h/dl/pellucid-1.2.deb", "pellucid-1.2.deb"},
      {"https://h/dl/pellucid.tar.gz?x=1#y", "pellucid.tar.gz"},
      {"https://h/dl/", "update_setup"},
      {"https://h/dl/..", "update_setup"},
      {"https://h/dl/.hidden", "update_setup"},
      {"https://h/dl/a%2F..%2Fb", "update_setup"},
  };
  for (const auto& [url, name] : cases) EXPECT_EQ(SetupFileName(url), name) << url;
}

}  // namespace
}  // namespace pellucid::services
