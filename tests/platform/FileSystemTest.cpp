/*
 * Checks the platform file-system layer against real folders and files under the system temporary
 * folder. Each fixture test gets a fresh TempDir, which removes itself with its contents when the
 * test ends. The local WriteFile, ReadFile and Listing helpers use the standard library, so every
 * result is judged without going through the code under test. The tests cover existence checks
 * through symlinks, folder creation, TMPDIR lookup, moving by rename and by copy (failures
 * included), pure path string helpers, buffered and stream I/O, cleanup of pending output files,
 * and copying one file's access onto another.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"

namespace pellucid::platform {
namespace {

// A fresh folder, removed with its contents afterwards.
class TempDir {
 public:
  // mkdtemp rewrites the trailing XXXXXX in place in the string's own buffer. If it fails, path_
  // stays empty and ok() reports false.
  explicit TempDir(const std::string& parent) {
    // The delimiter helper adds a slash only when one is missing, so "/tmp" and "/tmp/" both give
    // "/tmp/pellucid-test-XXXXXX".
    std::string name = IncludeTrailingPathDelimiter(parent) + "pellucid-test-XXXXXX";
    if (::mkdtemp(name.data()) != nullptr) path_ = name;
  }
  ~TempDir() {
    // An empty path means mkdtemp failed, so there is nothing to remove.
    if (path_.empty()) return;
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    std::filesystem::remove_all(path_, ec);
  }
  // Copies are deleted because two copies would each remove the same folder.
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool ok() const { return !path_.empty(); }
  const std::string& path() const { return path_; }
  // Plain concatenation with no normalisation, so inputs such as "a//d/./e" reach the functions
  // under test exactly as written.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  // A failed ASSERT here returns only from this helper; the calling test records the failure and
  // goes on.
  ASSERT_TRUE(out.good()) << path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Only entry names are returned, dot-files included. They are sorted so that comparisons do not
// depend on the order the directory yields them in.
std::vector<std::string> Listing(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class FileSystemTest : public ::testing::Test {
 protected:
  // The fixture member is built before SetUp runs. Stopping here matters: with an empty path, dir_
  // / "x" would give "/x" at the file-system root.
  void SetUp() override { ASSERT_TRUE(dir_.ok()) << "cannot create a folder in " << TempFolder(); }

  // TempFolder() always ends with a delimiter (see TempFolderTest), so the name joins directly.
  TempDir dir_{TempFolder()};
};

TEST_F(FileSystemTest, ExistenceTestsTellFilesFromFolders) {
  WriteFile(dir_ / "file", "x");
  ASSERT_EQ(::mkdir((dir_ / "folder").c_str(), 0777), 0);
  // Symlink targets are relative to the link's own folder, so each link points at its sibling
  // entry.
  ASSERT_EQ(::symlink("file", (dir_ / "link-to-file").c_str()), 0);
  ASSERT_EQ(::symlink("folder", (dir_ / "link-to-folder").c_str()), 0);
  ASSERT_EQ(::symlink("nowhere", (dir_ / "dangling").c_str()), 0);

  struct Case {
    std::string name;
    bool file;
    bool folder;
  };
  const std::vector<Case> cases = {
      {"file", true, false},           {"folder", false, true},    {"link-to-file", true, false},
      {"link-to-folder", false, true}, {"dangling", false, false}, {"missing", false, false},
  };
  // Both checks follow links: a link to a file counts as a file, a link to a folder as a folder,
  // and a dangling link as neither.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FileExists(dir_ / c.name), c.file);
    EXPECT_EQ(DirectoryExists(dir_ / c.name), c.folder);
  }
}

TEST_F(FileSystemTest, ForceDirectories) {
  WriteFile(dir_ / "plain", "x");
  ASSERT_EQ(::mkdir((dir_ / "there").c_str(), 0777), 0);

  struct Case {
    const char* path;  // below the test folder
    bool ok;
    int error;
  };
  // Existing folders, trailing slashes, doubled slashes and "." parts all succeed. A regular file
  // anywhere on the path gives ENOTDIR, including when the file is the requested path itself.
  const std::vector<Case> cases = {
      {"a/b/c", true, 0},
      {"there", true, 0},
      {"there/x/y/", true, 0},
      {"a//d/./e", true, 0},
      {"plain/sub", false, ENOTDIR},
      {"plain/sub/deeper", false, ENOTDIR},
      {"plain", false, ENOTDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The error starts at -1, so the success cases show that the out value is actively set to 0.
    int error = -1;
    EXPECT_EQ(ForceDirectories(dir_ / c.path, &error), c.ok);
    EXPECT_EQ(error, c.error);
    // The whole chain must exist after a success and must not exist after a failure.
    EXPECT_EQ(DirectoryExists(dir_ / c.path), c.ok);
  }
}

TEST_F(FileSystemTest, ForceDirectoriesTakesEmptyPathAsCurrentFolder) {
  int error = -1;
  EXPECT_TRUE(ForceDirectories("", &error));
  EXPECT_EQ(error, 0);
}

TEST_F(FileSystemTest, ForceDirectoriesReportsPermissionErrors) {
  if (::geteuid() == 0) GTEST_SKIP() << "permissions do not apply to root";
  // Mode 0555 forbids new entries, so creating the first missing level "a" already fails with
  // EACCES.
  ASSERT_EQ(::mkdir((dir_ / "locked").c_str(), 0555), 0);
  int error = 0;
  EXPECT_FALSE(ForceDirectories(dir_ / "locked/a/b", &error));
  EXPECT_EQ(error, EACCES);
}

TEST(TempFolderTest, FollowsTmpdir) {
  const char* saved = std::getenv("TMPDIR");
  // The value is copied into a std::string because setenv may overwrite the storage that getenv
  // returned.
  std::optional<std::string> original = saved ? std::optional<std::string>(saved) : std::nullopt;

  struct Case {
    std::optional<std::string> tmpdir;
    std::string expected;
  };
  // A trailing delimiter is added only when missing. An empty TMPDIR is handled the same as an
  // unset one, falling back to "/tmp/".
  const std::vector<Case> cases = {
      {"/var/cache/work", "/var/cache/work/"},
      {"/var/cache/work/", "/var/cache/work/"},
      {"", "/tmp/"},
      {std::nullopt, "/tmp/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tmpdir.value_or("(unset)"));
    if (c.tmpdir) {
      ::setenv("TMPDIR", c.tmpdir->c_str(), 1);
    } else {
      ::unsetenv("TMPDIR");
    }
    // EXPECT does not return on failure, so the TMPDIR restore after the loop always runs.
    EXPECT_EQ(TempFolder(), c.expected);
  }
  if (original) {
    ::setenv("TMPDIR", original->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

using Mover = std::function<void(const std::string&, const std::string&)>;

// Moves a file over an existing target and checks what a mover promises:
// the target has the new bytes and the source's mode, the source is gone,
// and nothing else is left in the target's folder.
void ExpectMovedOverTarget(const Mover& move, const TempDir& from, const TempDir& to) {
  // The explicit length of 29 (12 characters, the zero byte, then 16 more) keeps the embedded zero
  // byte that a C-string constructor would stop at.
  const std::string payload = std::string("new contents\0with a zero byte", 29) +
                              std::string(200000, 'x');  // more than one copy buffer
  WriteFile(from / "source.html", payload);
  // A mode different from the usual creation mode shows whether the mover carries the source's
  // mode across.
  ASSERT_EQ(::chmod((from / "source.html").c_str(), 0640), 0);
  // The target already exists, so the mover has to replace it rather than create it.
  WriteFile(to / "target.html", "old contents that are longer than nothing");

  move(from / "source.html", to / "target.html");

  EXPECT_FALSE(FileExists(from / "source.html"));
  EXPECT_EQ(ReadFile(to / "target.html"), payload);
  struct stat st;
  ASSERT_EQ(::stat((to / "target.html").c_str(), &st), 0);
  // Masking with 07777 keeps the permission, set-id and sticky bits and drops the file-type bits.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  // Only the target may remain, so no temporary file from a copying mover may be left behind.
  EXPECT_EQ(Listing(to.path()), std::vector<std::string>{"target.html"});
}

TEST_F(FileSystemTest, MoveReplacesTargetAndRemovesSource) {
  struct Case {
    const char* name;
    Mover move;
  };
  const std::vector<Case> cases = {
      {"rename", MoveFileReplace},
      {"copy", MoveFileByCopy},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Fresh source and target folders per case, inside dir_, keep each case's Listing check
    // independent of the others.
    TempDir from(dir_.path()), to(dir_.path());
    ASSERT_TRUE(from.ok() && to.ok());
    ExpectMovedOverTarget(c.move, from, to);
  }
}

// rename(2) cannot cross file systems, so this checks that MoveFileReplace still keeps every
// promise of ExpectMovedOverTarget when the source is on another device.
TEST_F(FileSystemTest, MoveAcrossFileSystems) {
  struct stat shm, tmp;
  // Equal st_dev values mean both paths share one file system, which would make the test
  // pointless.
  if (::stat("/dev/shm", &shm) != 0 || ::stat(dir_.path().c_str(), &tmp) != 0 ||
      shm.st_dev == tmp.st_dev) {
    GTEST_SKIP() << "/dev/shm is not a separate file system here";
  }
  TempDir other("/dev/shm");
  if (!other.ok()) GTEST_SKIP() << "cannot write to /dev/shm";
  TempDir to(dir_.path());
  ASSERT_TRUE(to.ok());
  ExpectMovedOverTarget(MoveFileReplace, other, to);
}

TEST_F(FileSystemTest, FailedMoveKeepsSourceAndTarget) {
  WriteFile(dir_ / "source", "source bytes");
  ASSERT_EQ(::mkdir((dir_ / "folder-target").c_str(), 0777), 0);
  WriteFile(dir_ / "folder-target/inside", "inside");

  struct Case {
    const char* name;
    Mover move;
    std::string from;
    std::string to;
    int error;
  };
  const std::vector<Case> cases = {
      {"rename, missing source", MoveFileReplace, "missing", "target", ENOENT},
      {"copy, missing source", MoveFileByCopy, "missing", "target", ENOENT},
      {"rename, missing target folder", MoveFileReplace, "source", "no/target", ENOENT},
      {"copy, missing target folder", MoveFileByCopy, "source", "no/target", ENOENT},
      {"rename, folder as target", MoveFileReplace, "source", "folder-target", EISDIR},
      {"copy, folder as target", MoveFileByCopy, "source", "folder-target", EISDIR},
      {"copy, folder as source", MoveFileByCopy, "folder-target", "target", EISDIR},
  };
  // One snapshot serves every case. A failed move may not create "target", delete the source, or
  // leave any partial file.
  const std::vector<std::string> before = Listing(dir_.path());
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    try {
      c.move(dir_ / c.from, dir_ / c.to);
      // Reached only if the mover returned normally, which counts as a failure here.
      ADD_FAILURE() << "no exception";
    } catch (const SystemError& e) {
      EXPECT_EQ(e.code(), c.error);
      // The exception text must be exactly the system message for its code.
      EXPECT_EQ(std::string(e.what()), SystemErrorMessage(c.error));
    }
    EXPECT_EQ(Listing(dir_.path()), before);
    EXPECT_EQ(ReadFile(dir_ / "source"), "source bytes");
    EXPECT_EQ(ReadFile(dir_ / "folder-target/inside"), "inside");
  }
}

TEST(SystemErrorTest, MessagesAreTheSystemTexts) {
  EXPECT_EQ(SystemErrorMessage(ENOENT), "No such file or directory");
  EXPECT_EQ(SystemErrorMessage(EACCES), "Permission denied");
  EXPECT_NE(SystemErrorMessage(ENOENT), SystemErrorMessage(ENOTDIR));
  // An unknown code such as 987654 still yields some non-empty text.
  EXPECT_FALSE(SystemErrorMessage(987654).empty());
}

TEST(PathTest, SplitsPaths) {
  struct Case {
    std::string path, dir, name, ext;
  };
  // The folder loses its trailing delimiters except at the root, and doubled delimiters before the
  // name are dropped. A dot inside a folder name is never an extension. The extension runs from
  // the last dot of the name, so ".bashrc" is entirely extension and "name." has ".".
  const std::vector<Case> cases = {
      {"/home/u/site/page.html", "/home/u/site", "page.html", ".html"},
      {"/page.html", "/", "page.html", ".html"},
      {"page.html", "", "page.html", ".html"},
      {"site/sub/", "site/sub", "", ""},
      {"site//page", "site", "page", ""},
      {"/", "/", "", ""},
      {"", "", "", ""},
      {"/a.b/readme", "/a.b", "readme", ""},
      {"/a/archive.tar.gz", "/a", "archive.tar.gz", ".gz"},
      {"/a/.bashrc", "/a", ".bashrc", ".bashrc"},
      {"/a/name.", "/a", "name.", "."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExtractFileDir(c.path), c.dir);
    EXPECT_EQ(ExtractFileName(c.path), c.name);
    EXPECT_EQ(ExtractFileExt(c.path), c.ext);
  }
}

TEST(PathTest, ChangesExtensionsAndDelimiters) {
  struct ExtCase {
    std::string path, ext, expected;
  };
  // The extension is replaced from the name's last dot. An empty extension removes ".gz" only, and
  // ".bashrc" is replaced whole, giving "/a/.old".
  const std::vector<ExtCase> extCases = {
      {"/a/page.htm", ".html", "/a/page.html"}, {"/a/page", ".bak", "/a/page.bak"},
      {"/a.b/page", ".bak", "/a.b/page.bak"},   {"/a/archive.tar.gz", "", "/a/archive.tar"},
      {"/a/.bashrc", ".old", "/a/.old"},
  };
  for (const ExtCase& c : extCases) {
    SCOPED_TRACE(c.path + " " + c.ext);
    EXPECT_EQ(ChangeFileExt(c.path, c.ext), c.expected);
  }

  struct DelimiterCase {
    std::string path, included, excluded;
  };
  // Include leaves a path that already ends in a delimiter alone, so "/a/b//" is kept. Exclude
  // strips every trailing delimiter but keeps a lone "/". An empty path stays empty for both.
  const std::vector<DelimiterCase> delimiterCases = {
      {"/a/b", "/a/b/", "/a/b"},
      {"/a/b/", "/a/b/", "/a/b"},
      {"/a/b//", "/a/b//", "/a/b"},
      {"/", "/", "/"},
      {"", "", ""},
      {"rel", "rel/", "rel"},
  };
  for (const DelimiterCase& c : delimiterCases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(IncludeTrailingPathDelimiter(c.path), c.included);
    EXPECT_EQ(ExcludeTrailingPathDelimiter(c.path), c.excluded);
  }
}

TEST_F(FileSystemTest, ExpandFileNameResolvesAgainstCurrentFolder) {
  // The test folder may sit behind a symlink; getcwd reports the real path.
  std::error_code ec;
  // If the symlink were not resolved, the base would not match the getcwd-based paths that
  // ExpandFileName builds.
  const std::string base = std::filesystem::canonical(dir_.path(), ec).string();
  ASSERT_FALSE(ec);
  // The working folder is process-wide, so it is saved here and restored at the end, keeping later
  // tests' relative paths unaffected.
  const std::string saved = std::filesystem::current_path().string();
  ASSERT_EQ(::chdir(base.c_str()), 0);

  struct Case {
    std::string path, expected;
  };
  // "." and ".." are resolved, and ".." at the root stays at the root: "/x/y/../../.." ends at
  // "/", then "z". Trailing slashes are kept, and an empty path stays empty.
  const std::vector<Case> cases = {
      {"page.html", base + "/page.html"},
      {"a/./b/../c.html", base + "/a/c.html"},
      {"sub/", base + "/sub/"},
      {".", base},
      {"..", ExtractFileDir(base)},
      {"/x/y/../../..//z", "/z"},
      {"/x//y/./", "/x/y/"},
      {"/", "/"},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(ExpandFileName(c.path), c.expected);
  }
  ASSERT_EQ(::chdir(saved.c_str()), 0);
}

TEST(PathTest, ExtractRelativePath) {
  struct Case {
    std::string base, path, expected;
  };
  // The base is treated as a folder and compared by whole components, so "/sitemap" does not
  // contain "/site". When one path is absolute and the other relative, or the base climbs with
  // "..", the path comes back unchanged.
  const std::vector<Case> cases = {
      {"/site", "/site/page.html", "page.html"},
      {"/site/", "/site/img/logo.png", "img/logo.png"},
      {"/site/a/b", "/site/c/page.html", "../../c/page.html"},
      {"/site/a", "/other", "../../other"},
      {"/site/a", "/site", ".."},
      {"/site", "/site/", "."},
      {"/", "/etc/hosts", "etc/hosts"},
      {"/site/./a/../b", "/site/b/x/", "x/"},
      {"/sitemap", "/site/page", "../site/page"},
      {"proj", "proj/in/page.html", "in/page.html"},
      {"proj", "../up.html", "../../up.html"},
      {"", "page.html", "page.html"},
      {"/site", "page.html", "page.html"},
      {"site", "/site/page.html", "/site/page.html"},
      {"../x", "page.html", "page.html"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base + " -> " + c.path);
    EXPECT_EQ(ExtractRelativePath(c.base, c.path), c.expected);
  }
}

TEST_F(FileSystemTest, OutputAndInputFilesRoundTrip) {
  const mode_t savedMask = ::umask(027);
  // The old file is longer than nothing written below, so the size check at 404 shows that Create
  // truncated it.
  WriteFile(dir_ / "page.html", "a much longer old text that must be truncated away");

  OutputFile out;
  std::string error;
  ASSERT_TRUE(out.Create(dir_ / "page.html", &error)) << error;
  const std::string first = "<html>\r\n";
  const std::string second(100000, 'y');
  ASSERT_TRUE(out.Write(first.data(), first.size(), &error)) << error;
  ASSERT_TRUE(out.Write(second.data(), second.size(), &error)) << error;
  // Size reports the bytes written so far while the file is open, and -1 once it is closed.
  EXPECT_EQ(out.Size(), static_cast<int64_t>(first.size() + second.size()));
  ASSERT_TRUE(out.Sync(&error)) << error;
  ASSERT_TRUE(out.Close(&error)) << error;
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(out.Size(), -1);
  ::umask(savedMask);

  struct stat st;
  ASSERT_EQ(::stat((dir_ / "page.html").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);

  InputFile in;
  ASSERT_TRUE(in.Open(dir_ / "page.html", &error)) << error;
  const int64_t size = in.Size();
  ASSERT_EQ(size, static_cast<int64_t>(first.size() + second.size()));
  // The caller's buffer keeps a spare byte for a terminator.
  std::vector<char> buffer(static_cast<size_t>(size) + 1, '\x7f');
  // Exactly size bytes are read; the check that follows shows the spare byte was never touched.
  ASSERT_TRUE(in.Read(buffer.data(), static_cast<size_t>(size), &error)) << error;
  EXPECT_EQ(std::string(buffer.data(), static_cast<size_t>(size)), first + second);
  EXPECT_EQ(buffer.back(), '\x7f');
  char extra;
  // A read past the end fails and sets the error text.
  EXPECT_FALSE(in.Read(&extra, 1, &error));
  EXPECT_FALSE(error.empty());

  // Opening an InputFile that is already open starts again from the first byte.
  ASSERT_TRUE(in.Open(dir_ / "page.html", &error)) << error;
  std::string head(first.size(), '\0');
  ASSERT_TRUE(in.Read(head.data(), head.size(), &error)) << error;
  std::string rest;
  // ReadAll takes everything from the current position, so head and rest together rebuild the
  // file.
  ASSERT_TRUE(in.ReadAll(rest, &error)) << error;
  EXPECT_EQ(head + rest, first + second);
}

TEST_F(FileSystemTest, OpenErrorsCarryTheSystemText) {
  WriteFile(dir_ / "secret", "x");
  ASSERT_EQ(::chmod((dir_ / "secret").c_str(), 0), 0);
  const bool root = ::geteuid() == 0;

  struct Case {
    const char* name;
    std::string path;
    bool forInput;
    int error;
  };
  // For root, a mode-0 file is still readable, so that case gets code 0 and is skipped.
  const std::vector<Case> cases = {
      {"missing input", dir_ / "missing.html", true, ENOENT},
      {"folder as input", dir_.path(), true, EISDIR},
      {"unreadable input", dir_ / "secret", true, root ? 0 : EACCES},
      {"output in a missing folder", dir_ / "no/out.html", false, ENOENT},
      {"folder as output", dir_.path(), false, EISDIR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.error == 0) continue;  // root reads everything
    std::string error;
    bool opened;
    if (c.forInput) {
      InputFile in;
      opened = in.Open(c.path, &error);
      // A failed open must leave the object closed.
      EXPECT_EQ(in.IsOpen(), opened);
    } else {
      OutputFile out;
      opened = out.Create(c.path, &error);
      EXPECT_EQ(out.IsOpen(), opened);
    }
    EXPECT_FALSE(opened);
    EXPECT_EQ(error, SystemErrorMessage(c.error));
  }
}

TEST(StreamTest, PipeCarriesEveryByte) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  // Far more than a pipe holds, so both sides see partial transfers.
  std::string payload(3 * 1024 * 1024, '\0');
  // Byte i is (i*7 + i/4096) mod 256, so i=0 gives 0 and i=4096 gives 1. A dropped, repeated or
  // reordered 4096-byte block therefore changes the bytes.
  for (size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7 + i / 4096);

  bool written = false;
  std::string writeError;
  // A second thread is needed because the write blocks once the pipe is full, until the reader
  // drains it.
  std::thread writer([&] {
    // Closing the write end afterwards gives the reader its end of file, which is what lets
    // ReadStream return.
    written = WriteStream(fds[1], payload.data(), payload.size(), &writeError);
    ::close(fds[1]);
  });
  // Starting with "stale" shows that ReadStream replaces the string's contents rather than
  // appending to them.
  std::string received = "stale";
  std::string readError;
  const bool read = ReadStream(fds[0], received, &readError);
  writer.join();
  ::close(fds[0]);

  EXPECT_TRUE(written) << writeError;
  EXPECT_TRUE(read) << readError;
  // Comparing with == keeps a failure from printing two 3 MB strings.
  EXPECT_TRUE(received == payload) << "received " << received.size() << " bytes";
}

TEST(StreamTest, ReportsBrokenPipe) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  ::close(fds[0]);
  // Without a reader the write fails with EPIPE instead of killing the test.
  std::signal(SIGPIPE, SIG_IGN);
  std::string error;
  EXPECT_FALSE(WriteStream(fds[1], "abc", 3, &error));
  EXPECT_EQ(error, SystemErrorMessage(EPIPE));
  ::close(fds[1]);
}

// What an end at once removes: a result still being written, and a
// temporary result that was not moved into place; never a finished file.
TEST_F(FileSystemTest, PendingFilesAreThoseNotYetInPlace) {
  // Four outputs are used: one still open, one created and closed, one unique temporary left where
  // it is, and one unique temporary moved to its final name.
  std::string error, temp, moved;
  OutputFile writing, finished, unique, placed;
  ASSERT_TRUE(writing.Create(dir_ / "writing.html", &error)) << error;
  ASSERT_TRUE(finished.Create(dir_ / "finished.html", &error)) << error;
  ASSERT_TRUE(finished.Close(&error)) << error;
  // CreateUnique returns the name it chose through temp, built from the given prefix and suffix.
  ASSERT_TRUE(unique.CreateUnique(dir_ / ".a.pellucid-", ".tmp", temp, &error)) << error;
  ASSERT_TRUE(unique.Close(&error)) << error;
  ASSERT_TRUE(placed.CreateUnique(dir_ / ".b.pellucid-", ".tmp", moved, &error)) << error;
  ASSERT_TRUE(placed.Close(&error)) << error;
  // Moving the temporary into place takes it off the pending set, so b.html survives.
  MoveFileReplace(moved, dir_ / "b.html");

  RemovePendingFiles();
  // Only the still-open file and the unmoved temporary are gone.
  EXPECT_EQ(Listing(dir_.path()), (std::vector<std::string>{"b.html", "finished.html"}));
  ForgetPendingFile(dir_ / "none");  // harmless
  RemovePendingFiles();              // nothing left to remove
  EXPECT_EQ(Listing(dir_.path()).size(), 2u);
}

// The access of another file: permission bits (all twelve) and, for a
// privileged process, owner and group.
TEST_F(FileSystemTest, CopyFileAccessTakesModeAndOwner) {
  WriteFile(dir_ / "model", "m");
  // Owner first: giving a file away clears its set-group-id bit.
  if (::geteuid() == 0) {
    // A process with root rights hands the model to uid 1 and gid 2, so owner copying can be seen.
    ASSERT_EQ(::chown((dir_ / "model").c_str(), 1, 2), 0);
  }
  // 02754 is set-group-id plus rwxr-xr--, all within the twelve bits compared later.
  ASSERT_EQ(::chmod((dir_ / "model").c_str(), 02754), 0);
  OutputFile out;
  std::string error, name;
  // An empty suffix is allowed; the name is built from the prefix "t" plus a unique part.
  ASSERT_TRUE(out.CreateUnique(dir_ / "t", "", name, &error)) << error;
  EXPECT_TRUE(CopyFileAccess(dir_ / "model", out.Handle()));
  struct stat st;
  ASSERT_EQ(::fstat(out.Handle(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 02754u);
  if (::geteuid() == 0) {
    EXPECT_EQ(st.st_uid, 1u);
    EXPECT_EQ(st.st_gid, 2u);
  }
  // A missing model reports false, and it does so without needing a valid source.
  EXPECT_FALSE(CopyFileAccess(dir_ / "missing", out.Handle()));
  // A null error pointer is accepted here.
  out.Close(nullptr);
}

}  // namespace
}  // namespace pellucid::platform
