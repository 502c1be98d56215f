/*
 * Exercises the platform helpers: probing that a file can be written, writing and loading text
 * files, splitting path and text, running child programs with and without input, checking for a
 * listening loopback port, system and version text, and locale data. Each test makes its own
 * TempDir or socket. The only process-wide state touched is the locale installed by
 * SetLocaleForTesting, which the locale test restores to a default LocaleInfo before it ends.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/Locale.h"
#include "platform/SysUtils.h"
#include "log/Exception.h"
#include "support/TestSupport.h"

namespace qm {
namespace {

using test::ReadFileBytes;
using test::TempDir;
using test::WriteFileBytes;

// CheckWritableFile returns an empty string on success and an error text otherwise. A new file is
// left holding a single CRLF from the probe, while an existing file keeps its bytes exactly.
TEST(CheckWritableFile, CreatesProbesAndNeverTruncates) {
  TempDir dir;
  const std::string fresh = dir.File("bad.csv");
  EXPECT_EQ(CheckWritableFile(fresh), "");
  EXPECT_EQ(ReadFileBytes(fresh), "\r\n");

  const std::string existing = dir.File("old.csv");
  WriteFileBytes(existing, "earlier bad rows\r\n");
  EXPECT_EQ(CheckWritableFile(existing), "");
  EXPECT_EQ(ReadFileBytes(existing), "earlier bad rows\r\n");

  // A path under folders that do not exist fails with a message that quotes the path in full, and
  // a folder passed as the file must fail too.
  const std::string missingFolder = dir.File("no/such/folder/x.csv");
  const std::string error = CheckWritableFile(missingFolder);
  EXPECT_NE(error.find("Cannot create file \"" + missingFolder + "\""), std::string::npos) << error;
  EXPECT_NE(CheckWritableFile(dir.Path()), "") << "a folder is not a writable file";
}

TEST(TextFiles, WriteLoadAndForceFolders) {
  TempDir dir;
  // Backslash and slash both split folders here, so a, b and c are created as three nested
  // directories.
  ForceFolders(dir.File("a\\b/c"));
  EXPECT_TRUE(std::filesystem::is_directory(dir.File("a/b/c")));
  const std::string path = dir.File("a/b/c/t.txt");
  // WriteTextFile appends a CRLF line end, and LoadTextFile returns the bytes with that line end
  // intact.
  WriteTextFile("line", path);
  EXPECT_EQ(ReadFileBytes(path), "line\r\n");
  EXPECT_EQ(LoadTextFile(path), "line\r\n");
  // The three leading prefix bytes are dropped on load, while the multibyte character after them
  // comes back unchanged.
  WriteFileBytes(path, "\xEF\xBB\xBFutf8 \xC3\xA9");
  EXPECT_EQ(LoadTextFile(path), "utf8 \xC3\xA9");
  EXPECT_THROW(LoadTextFile(dir.File("missing.txt")), Exception);
  WriteFileBytes(dir.File("file"), "");
  // Making a folder beneath an existing regular file throws instead of returning quietly.
  EXPECT_THROW(ForceFolders(dir.File("file/sub")), Exception);
}

TEST(TextHelpers, NamesAndParts) {
  // Only the last dot of the last path component starts the extension: x.y.sql gives x.y, a dot in
  // a parent folder is ignored, and .hidden is all extension, so its name is empty.
  const struct {
    const char* path;
    const char* name;
  } names[] = {{"/a/b/session.uld", "session"},
               {"C:\\data\\x.y.sql", "x.y"},
               {"plain", "plain"},
               {"/a.b/noext", "noext"},
               {"/a/.hidden", ""}};
  for (const auto& n : names) EXPECT_EQ(FileNameWithoutExt(n.path), n.name) << n.path;
  // Both helpers split at the first occurrence of the separator, so in TableSetToTableSet the part
  // before is TableSet. A missing separator gives empty text from both, and an empty separator
  // gives empty text from TextAfter.
  EXPECT_EQ(TextBefore("TableToTable", "To"), "Table");
  EXPECT_EQ(TextAfter("TableToTable", "To"), "Table");
  EXPECT_EQ(TextBefore("TableSetToTableSet", "To"), "TableSet");
  EXPECT_EQ(TextBefore("abc", "x"), "");
  EXPECT_EQ(TextAfter("abc", "x"), "");
  EXPECT_EQ(TextAfter("abc", ""), "");
}

// Arguments reach printf one by one with no shell in between, so the semicolon and $(id) come back
// as literal text and no file named injected is made in the working folder.
TEST(RunConsoleCommand, ArgumentsAreNeverInterpretedByAShell) {
  TempDir dir;
  const std::string out =
      RunConsoleCommand({"printf", "%s|", "a; touch injected", "$(id)", "b c"}, dir.Path());
  EXPECT_EQ(out, "a; touch injected|$(id)|b c|");
  EXPECT_FALSE(test::FileExists(dir.File("injected")));

  // pwd prints the working folder in resolved form, hence canonical on the expected side.
  EXPECT_EQ(RunConsoleCommand({"pwd"}, dir.Path()), std::filesystem::canonical(dir.Path()).string() + "\n");
  // Standard output and standard error come back together in the one returned string.
  const std::string joined = RunConsoleCommand({"sh", "-c", "echo out; echo err >&2"}, "");
  EXPECT_NE(joined.find("out"), std::string::npos);
  EXPECT_NE(joined.find("err"), std::string::npos);

  // A missing program, a missing working folder and an empty argument list each throw Exception.
  EXPECT_THROW(RunConsoleCommand({"no-such-program-qm"}, ""), Exception);
  EXPECT_THROW(RunConsoleCommand({"pwd"}, dir.File("missing-folder")), Exception);
  EXPECT_THROW(RunConsoleCommand({}, ""), Exception);
}

TEST(RunProgram, FeedsInputAndKeepsOutputAndErrorsApart) {
  // More than a pipe holds both ways: feeding and draining must overlap.
  std::string big(1 << 20, 'x');
  // A newline every 64 bytes breaks the 1 << 20 = 1048576 bytes into many short lines, far more
  // than one pipe buffer holds.
  for (size_t i = 0; i < big.size(); i += 64) big[i] = '\n';
  // cat echoes all input to standard output, the error line is written only after cat sees end of
  // input, and the exit status 4 is kept apart from both streams.
  TProgramResult r = RunProgram({"sh", "-c", "cat; echo done >&2; exit 4"}, big);
  EXPECT_EQ(r.Output, big);
  EXPECT_EQ(r.Errors, "done\n");
  EXPECT_EQ(r.ExitStatus, 4);
  // A program that reads nothing ends the input without killing us.
  r = RunProgram({"true"}, big);
  EXPECT_EQ(r.ExitStatus, 0);
  // A child ended by a signal reports 128 plus the signal number, here 128 + 15 = 143 for SIGTERM.
  r = RunProgram({"sh", "-c", "kill -TERM $$"}, "");
  EXPECT_EQ(r.ExitStatus, 128 + 15);
  // A program that cannot be found raises the EProgramNotFound type, while an empty argument list
  // raises a plain Exception.
  EXPECT_THROW(RunProgram({"no-such-program-qm"}, ""), EProgramNotFound);
  EXPECT_THROW(RunProgram({}, ""), Exception);
}

TEST(IsLocalPortListening, SeesAListenerOnLoopback) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // sin_port is still zero from the value-initialisation, so the kernel picks a free port and
  // getsockname reads it back.
  ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  socklen_t len = sizeof addr;
  getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
  const int port = ntohs(addr.sin_port);
  // A socket that is bound but has not called listen is reported as not listening.
  EXPECT_FALSE(IsLocalPortListening(port)) << "bound but not listening";
  ASSERT_EQ(listen(fd, 1), 0);
  EXPECT_TRUE(IsLocalPortListening(port));
  close(fd);
  // Once the socket is closed the port is reported free again; port 0 and 70000, above 65535, are
  // both reported as not listening.
  EXPECT_FALSE(IsLocalPortListening(port));
  EXPECT_FALSE(IsLocalPortListening(0));
  EXPECT_FALSE(IsLocalPortListening(70000));
}

TEST(SystemInfo, VersionsAndBitness) {
  EXPECT_FALSE(GetOSDescription().empty());
  // Bitness follows the OS description: x64 when it contains 64, otherwise x86.
  EXPECT_EQ(GetOSBitness(), GetOSDescription().find("64") != std::string::npos ? "x64" : "x86");
  // The file version ends in .0, and the app version appends the pointer width of this process, 8
  // bytes giving (x64).
  EXPECT_EQ(GetFileVersionText().substr(GetFileVersionText().size() - 2), ".0");
  EXPECT_EQ(GetAppVersionText(), GetFileVersionText() + (sizeof(void*) == 8 ? " (x64)" : " (x86)"));
  // rfind from position 0 can only match at the start, so this checks that the text begins with v.
  EXPECT_EQ(GetFixedVersionText().rfind("v", 0), 0u);
  EXPECT_NE(GetFixedVersionText().find(" build 0"), std::string::npos);
  EXPECT_EQ(GetExeBitness("/proc/self/exe"), sizeof(void*) == 8 ? "x64" : "x86");
  // A file that cannot be read falls back to x86 instead of throwing.
  EXPECT_EQ(GetExeBitness("/no/such/file"), "x86");
}

TEST(Locale, CLocaleAndTestHook) {
  const LocaleInfo c = ReadLocaleInfo("C");
  EXPECT_EQ(c.DecimalSeparator, '.');
  EXPECT_EQ(c.ShortMonthNames[0], "Jan");
  EXPECT_EQ(c.LongMonthNames[11], "December");
  EXPECT_EQ(c.TimeAMString, "AM");
  EXPECT_EQ(c.TimeSeparator, ':');

  // Only the two fields set here differ from a default LocaleInfo, whose decimal separator reads
  // back as '.' once installed, so the second call resets the hook for later tests.
  LocaleInfo de;
  de.DecimalSeparator = ',';
  de.LanguageName = "German";
  SetLocaleForTesting(de);
  EXPECT_EQ(GetDecimalSeparator(), ',');
  EXPECT_EQ(GetSystemLanguageName(), "German");
  SetLocaleForTesting(LocaleInfo{});
  EXPECT_EQ(GetDecimalSeparator(), '.');
}

TEST(Locale, InstalledGermanLocale) {
  test::CommaDecimalLocaleAvailable();  // installed, or generated for the tests
  const LocaleInfo de = ReadLocaleInfo("de_DE.UTF-8");
  // ReadLocaleInfo does not throw when a locale is absent; a decimal separator other than a comma
  // is taken as that case, and the test is skipped.
  if (de.DecimalSeparator != ',') GTEST_SKIP() << "locale de_DE.UTF-8 is not installed";
  // Month names are compared as UTF-8 bytes, and index 2 is the third month.
  EXPECT_EQ(de.ShortMonthNames[2], "M\xC3\xA4r");
  EXPECT_EQ(de.LongMonthNames[2], "M\xC3\xA4rz");
  EXPECT_EQ(de.ThousandSeparator, '.');
  EXPECT_EQ(de.LanguageName, "German");
}

}  // namespace
}  // namespace qm
