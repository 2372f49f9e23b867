// The few services of the operating system the hosts use, behind one face: arguments, the
// console, and files. PlatformPosix.cpp and PlatformWin32.cpp implement it; text is UTF-8.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace host {

// The program's arguments after its name; on Windows read from the wide command line.
std::vector<std::string> programArguments(int argc, char** argv);

// While it lives, standard output and error pass bytes unchanged and a Windows console shows
// them as UTF-8; natively it does nothing.
class ConsoleSetup {
  public:
    ConsoleSetup();
    ~ConsoleSetup();
    ConsoleSetup(const ConsoleSetup&) = delete;
    ConsoleSetup& operator=(const ConsoleSetup&) = delete;

  private:
    [[maybe_unused]] unsigned previousCodePage_ = 0; // Windows only
};

bool isTerminal(std::FILE* stream);
// Columns of the terminal behind standard error; 80 when it cannot be told.
int terminalColumns();

// The whole file; false with the system's reason ("No such file or directory").
bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes, std::string& problem);

// Writes `bytes` under a temporary name beside `path` and then renames it to `path`, so that a
// failure leaves nothing under the final name and an older file of that name as it was. With
// `keepExisting` a file that is there by then stays, and the write fails with kExists.
bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string& problem, bool keepExisting = false);
extern const char* const kExists;

// Whether a file can be made in `folder`, or in the nearest folder above it that exists when it
// does not; false with the reason. Tried by making a file and removing it.
bool canWriteInto(const std::string& folder, std::string& problem);

// The files a picture argument names. On Windows, where the shell leaves them to the program, a
// name whose last part holds * or ? stands for the files that match, in order of name (none
// when nothing matches); every other argument, and every argument natively, is itself.
std::vector<std::string> matchingFiles(const std::string& argument);

// The files inside `folder` and the folders in it, as paths relative to `folder`, in order.
// Links to folders are not followed and each folder is visited once, so that a link back up
// the tree cannot make the walk endless; an interrupt stops it, false with kInterrupted.
bool filesUnder(const std::string& folder, std::vector<std::string>& files, std::string& problem);
extern const char* const kInterrupted;

// From the first call on, Ctrl-C, SIGTERM and SIGHUP (on Windows Ctrl-C, Ctrl-Break and the
// console closing) only set the flag interrupted() reads, so that the program can stop where it
// is safe to. A closing console waits for the program to end, as Windows ends it on return.
void catchInterrupts();
bool interrupted();

// True when both paths name one existing file.
bool sameFile(const std::string& a, const std::string& b);
// A key equal for every name of one existing file, empty when there is none.
std::string fileIdentity(const std::string& path);
// The path as the file system compares names: on Windows without regard to case or to which
// slash separates the parts; natively as it is.
std::string nameKey(const std::string& path);
// Up to `count` bytes from the start of the file; false when it cannot be read.
bool readFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes);

enum class PathKind { Missing, File, Folder, Other };
PathKind pathKind(const std::string& path);
// Makes `path` and the folders above it that are missing.
bool makeFolders(const std::string& path, std::string& problem);

// The folder part of `path` ("" when it has none), the last component of `path`, and `name`
// inside `folder`.
std::string folderPart(const std::string& path);
std::string baseName(const std::string& path);
std::string joinPath(const std::string& folder, const std::string& name);

} // namespace host
