/*
 * Serves the hosts' file, console and interrupt needs through the wide Windows API, converting
 * path text with widen on the way in and narrow on the way out. Where a function takes `problem`,
 * a failure leaves the system's message or a fixed phrase there and returns false. Finished output
 * goes through a temporary file that is then moved to its final name. Wildcard arguments and the
 * folder walk both draw their names from one sorted directory search. The console handler sets an
 * atomic flag that the walk reads through interrupted(), and it is in place only after
 * catchInterrupts().
 */
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <set>

#include "common/Download.h"
#include "common/Platform.h"
#include "common/Win32Text.h"

namespace host {

namespace {

// Depends on the thread's last error, so it has to run before another API call can replace it.
std::string reason() { return systemMessage(GetLastError()); }

bool isSeparator(wchar_t c) { return c == L'\\' || c == L'/'; }

// Keeps the trailing separator and gives an empty string when there is none, so a name can be
// appended directly: "out\pic.png" gives "out\". A path that ends in a separator comes back
// unchanged, so a caller that climbs must strip it first.
std::wstring folderOf(const std::wstring& path) {
    const std::size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash + 1);
}

// Closes its handle on every way out. The mark for "none" is INVALID_HANDLE_VALUE, which
// CreateFileW returns on failure, not null.
struct OwnedHandle {
    HANDLE handle;
    ~OwnedHandle() {
        if (handle != INVALID_HANDLE_VALUE)
            CloseHandle(handle);
    }
};

bool writeAll(HANDLE file, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        // WriteFile counts in 32 bits, so larger data goes out in parts of at most 1 GiB: 2.5 GiB
        // takes three calls of 1, 1 and 0.5 GiB. A part written short counts as a failure.
        const DWORD part = size > (1u << 30) ? DWORD(1u << 30) : DWORD(size);
        DWORD put = 0;
        if (!WriteFile(file, bytes, part, &put, nullptr) || put != part)
            return false;
        bytes += put;
        size -= put;
    }
    return true;
}

} // namespace

// The parameters are ignored, because argv is in the ANSI code page and cannot hold every file
// name; the wide command line can.
std::vector<std::string> programArguments(int, char**) {
    int count = 0;
    wchar_t** words = CommandLineToArgvW(GetCommandLineW(), &count);
    std::vector<std::string> arguments;
    for (int i = 1; i < count; ++i)
        arguments.push_back(narrow(words[i]));
    // The words and their array are one block, freed only after each word has been converted.
    LocalFree(words);
    return arguments;
}

ConsoleSetup::ConsoleSetup() {
    // In text mode the runtime would write each LF as CR LF and so damage binary output.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    // 0 means that there is no console; nothing is switched then, and the destructor has nothing
    // to restore.
    previousCodePage_ = GetConsoleOutputCP();
    if (previousCodePage_ != 0)
        SetConsoleOutputCP(CP_UTF8);
}

ConsoleSetup::~ConsoleSetup() {
    // Text still in the buffers is UTF-8, so it must reach the console before the old code page
    // returns.
    std::fflush(stdout);
    std::fflush(stderr);
    if (previousCodePage_ != 0)
        SetConsoleOutputCP(previousCodePage_);
}

bool isTerminal(std::FILE* stream) {
    // A character device need not be a console: NUL is one too. GetConsoleMode succeeds only for a
    // real console.
    const auto handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
    DWORD mode = 0;
    return handle != INVALID_HANDLE_VALUE && GetFileType(handle) == FILE_TYPE_CHAR &&
           GetConsoleMode(handle, &mode);
}

int terminalColumns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    // The window's edges are inclusive, hence the + 1: Left 0 and Right 119 make 120 columns. The
    // visible window is measured, not the wider buffer that may lie behind it.
    if (GetConsoleScreenBufferInfo(GetStdHandle(STD_ERROR_HANDLE), &info))
        return info.srWindow.Right - info.srWindow.Left + 1;
    return 80;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::string& problem) {
    const std::wstring wide = widen(path);
    // Asked first, because CreateFileW would refuse a folder with a plain "access denied".
    // Attributes that cannot be read are left for the open below to report.
    const DWORD attributes = GetFileAttributesW(wide.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        problem = "it is a folder";
        return false;
    }
    // Sharing for reading only: the open fails while another program has the file open for
    // writing, and none can start writing to it while it is read.
    const OwnedHandle file{CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                       OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)};
    LARGE_INTEGER size{};
    if (file.handle == INVALID_HANDLE_VALUE || !GetFileSizeEx(file.handle, &size)) {
        problem = reason();
        return false;
    }
    if (std::uint64_t(size.QuadPart) > Download::kLargestFile) {
        problem = "it is larger than the 4 GiB the plug-in can address";
        return false;
    }
    // The buffer gets the full size at once and is filled in parts of at most 1 GiB, since
    // ReadFile counts in 32 bits.
    bytes.resize(std::size_t(size.QuadPart));
    std::size_t done = 0;
    while (done < bytes.size()) {
        const std::size_t left = bytes.size() - done;
        const DWORD part = left > (1u << 30) ? DWORD(1u << 30) : DWORD(left);
        DWORD got = 0;
        if (!ReadFile(file.handle, bytes.data() + done, part, &got, nullptr)) {
            problem = reason();
            return false;
        }
        if (got == 0)
            break;
        done += got;
    }
    // Drops the unfilled tail if the file ended earlier than its size said.
    bytes.resize(done);
    return true;
}

// replaceFile copies this into a std::string, so a caller recognises it by its text, not by its
// address.
const char* const kExists = "it exists and --no-clobber keeps it";

bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string& problem, bool keepExisting) {
    const std::wstring target = widen(path);
    // With process 1234, "out\pic.png" gets the temporary "out\.pic.png.1234.0.part". The move
    // below does not allow copying, so it would fail if the two names lay on different volumes.
    const std::wstring stem = folderOf(target) + L"." + widen(baseName(path)) + L"." +
                              std::to_wstring(GetCurrentProcessId());
    std::wstring temporary;
    OwnedHandle file{INVALID_HANDLE_VALUE};
    for (int attempt = 0; file.handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary = stem + L"." + std::to_wstring(attempt) + L".part";
        file.handle = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        // Taken at once, before any other call can change it. Only a name already in use leads to
        // another attempt; after 100 names, 0 to 99, that too is reported.
        const DWORD error = GetLastError();
        if (file.handle == INVALID_HANDLE_VALUE &&
            ((error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) || attempt == 99)) {
            problem = systemMessage(error);
            return false;
        }
    }
    bool written =
        writeAll(file.handle, bytes.data(), bytes.size()) && FlushFileBuffers(file.handle);
    // The file was opened without sharing, so it must be closed before it can be moved. Clearing
    // the field first keeps the destructor from closing the handle a second time, and CloseHandle
    // stands left of && so that it runs after a failed write too.
    const HANDLE handle = file.handle;
    file.handle = INVALID_HANDLE_VALUE;
    written = CloseHandle(handle) && written;
    // Without the replace flag the move fails when the target exists, which is how `keepExisting`
    // is kept without a separate check that another program could overtake. Write-through makes
    // the call wait until the move has reached the disk.
    const DWORD how = MOVEFILE_WRITE_THROUGH | (keepExisting ? 0 : MOVEFILE_REPLACE_EXISTING);
    if (!written || !MoveFileExW(temporary.c_str(), target.c_str(), how)) {
        // Saved before DeleteFileW can replace it. After a successful move there is no temporary
        // left to delete.
        const DWORD error = GetLastError();
        problem = written && (error == ERROR_ALREADY_EXISTS || error == ERROR_FILE_EXISTS)
                      ? kExists
                      : systemMessage(error);
        DeleteFileW(temporary.c_str());
        return false;
    }
    return true;
}

bool canWriteInto(const std::string& folder, std::string& problem) {
    std::wstring existing = widen(folder.empty() ? "." : folder);
    // Climbs to the nearest folder that exists. With only "out" present, "out\new\deep" becomes
    // "out\new\" and then "out\". Trailing separators are stripped each round, as folderOf would
    // otherwise return the same path for ever. A relative path with no existing part ends up empty
    // and stands for the current folder.
    while (!existing.empty() && GetFileAttributesW(existing.c_str()) == INVALID_FILE_ATTRIBUTES) {
        while (!existing.empty() && isSeparator(existing.back()))
            existing.pop_back();
        existing = folderOf(existing);
    }
    if (existing.empty())
        existing = L".";
    const std::wstring probe = existing + (isSeparator(existing.back()) ? L"" : L"\\") +
                               L".iffconvert." + std::to_wstring(GetCurrentProcessId());
    // Windows deletes the probe when its handle is closed, so it goes away even if the program is
    // ended in between.
    const HANDLE file = CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        problem = reason();
        return false;
    }
    CloseHandle(file);
    return true;
}

namespace {

bool hasWildcard(const std::wstring& name) {
    return name.find_first_of(L"*?") != std::wstring::npos;
}

// The names in `folder` matching `pattern`, files or folders as asked, in order; links to
// folders (reparse points) are left out.
std::vector<std::wstring> namesMatching(const std::wstring& folder, const std::wstring& pattern,
                                        bool folders) {
    // `folder` must be empty or end in a separator or a drive's colon, as the pattern is appended
    // directly. A search that finds nothing and one that fails both give an empty list.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW((folder + pattern).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        const bool isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        const bool link = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
        // Only a folder is rejected for being a reparse point; a link to a file is still listed.
        if (name != L"." && name != L".." && isFolder == folders && !(isFolder && link))
            names.push_back(name);
    } while (FindNextFileW(search, &found));
    FindClose(search);
    // The search promises no order, so the names are sorted without regard to case: "b.iff" falls
    // between "A.iff" and "C.iff".
    std::sort(names.begin(), names.end(), [](const std::wstring& a, const std::wstring& b) {
        return _wcsicmp(a.c_str(), b.c_str()) < 0;
    });
    return names;
}

// The walk's state: the folders seen, by identity, and the files found.
struct Walk {
    // Ends in a separator or a drive's colon, so that relative paths can be appended as they are.
    std::wstring root;
    std::set<std::string> seen;
    std::vector<std::string>& files;
};

// `relative` is empty for the top folder and ends in a backslash below it: "sub\" and "a.iff" give
// "sub\a.iff". A folder's own files come before those of its subfolders. Each search is finished
// before the recursion, so none stays open on the way down.
bool walkFolder(Walk& walk, const std::wstring& relative) {
    const std::wstring here = walk.root + relative;
    for (const std::wstring& name : namesMatching(here, L"*", false))
        walk.files.push_back(narrow(relative + name));
    for (const std::wstring& name : namesMatching(here, L"*", true)) {
        if (interrupted())
            return false;
        if (walk.seen.insert(fileIdentity(narrow(here + name))).second &&
            !walkFolder(walk, relative + name + L"\\"))
            return false;
    }
    return !interrupted();
}

// Windows calls the handler on a thread of its own, hence atomic. Nothing sets it back to false,
// so one interrupt holds for the rest of the run.
std::atomic<bool> interruptSeen{false};

BOOL WINAPI onInterrupt(DWORD event) {
    // Set before the wait below, so that the main thread can stop its work during those ten
    // seconds.
    interruptSeen.store(true);
    // Windows ends the program when this returns from a closing console; the program ends
    // itself first, once its temporary files are gone.
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        Sleep(10000);
    // TRUE marks the event as handled; otherwise the default handler would end the process at
    // once.
    return TRUE;
}

} // namespace

std::vector<std::string> matchingFiles(const std::string& argument) {
    const std::wstring wide = widen(argument);
    const std::wstring folder = folderOf(wide);
    // Only the last part is searched, as FindFirstFileW takes wildcards nowhere else; the ? in a
    // "\\?\" prefix therefore does not turn a path into a pattern.
    if (!hasWildcard(wide.substr(folder.size())))
        return {argument};
    std::vector<std::string> files;
    // The search returns bare names, so the folder is put back: "pics\*.iff" may give
    // "pics\a.iff".
    for (const std::wstring& name : namesMatching(folder, wide.substr(folder.size()), false))
        files.push_back(narrow(folder + name));
    return files;
}

const char* const kInterrupted = "interrupted";

bool filesUnder(const std::string& folder, std::vector<std::string>& files, std::string& problem) {
    if (pathKind(folder) != PathKind::Folder) {
        problem = "it is not a folder";
        return false;
    }
    std::wstring root = widen(folder);
    // pathKind has already refused an empty path, so back() is valid. A bare "C:" gets no
    // backslash, because "C:\" would mean the drive's root instead of its current folder.
    if (!isSeparator(root.back()) && root.back() != L':')
        root += L'\\';
    // The top folder counts as seen from the start. `files` is appended to, not cleared, and keeps
    // what was found before an interrupt.
    Walk walk{root, {fileIdentity(folder)}, files};
    if (!walkFolder(walk, L"")) {
        problem = kInterrupted;
        return false;
    }
    return true;
}

void catchInterrupts() { SetConsoleCtrlHandler(onInterrupt, TRUE); }

bool interrupted() { return interruptSeen.load(); }

namespace {

bool identity(const std::string& path, BY_HANDLE_FILE_INFORMATION& info) {
    // Access 0 asks for the file's attributes only, and full sharing leaves other programs
    // undisturbed. Without FILE_FLAG_BACKUP_SEMANTICS a folder could not be opened, and the walk
    // needs the identity of folders. A link is followed, so it has the identity of its target.
    const OwnedHandle file{
        CreateFileW(widen(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)};
    return file.handle != INVALID_HANDLE_VALUE && GetFileInformationByHandle(file.handle, &info);
}

} // namespace

bool sameFile(const std::string& a, const std::string& b) {
    BY_HANDLE_FILE_INFORMATION first{}, second{};
    return identity(a, first) && identity(b, second) &&
           first.dwVolumeSerialNumber == second.dwVolumeSerialNumber &&
           first.nFileIndexHigh == second.nFileIndexHigh &&
           first.nFileIndexLow == second.nFileIndexLow;
}

std::string fileIdentity(const std::string& path) {
    BY_HANDLE_FILE_INFORMATION info{};
    // Two missing files both give an empty string, so test for that before comparing keys.
    if (!identity(path, info))
        return {};
    // The colons keep the numbers apart: without them 1, 2, 34 and 12, 3, 4 would give the same
    // key.
    return std::to_string(info.dwVolumeSerialNumber) + ":" + std::to_string(info.nFileIndexHigh) +
           ":" + std::to_string(info.nFileIndexLow);
}

// "Out/Pic.png" becomes "OUT\PIC.PNG". Only the spelling is evened out: ".\a" and "a" keep
// different keys, even though they name one file.
std::string nameKey(const std::string& path) {
    std::wstring wide = widen(path);
    for (wchar_t& c : wide)
        if (c == L'/')
            c = L'\\';
    if (!wide.empty())
        CharUpperBuffW(wide.data(), DWORD(wide.size()));
    return narrow(wide);
}

bool readFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes) {
    // Shares for writing as well, unlike readWholeFile, so the start of a file that another
    // program has open for writing can still be read if that program shares it.
    const OwnedHandle file{CreateFileW(widen(path).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                       FILE_ATTRIBUTE_NORMAL, nullptr)};
    if (file.handle == INVALID_HANDLE_VALUE)
        return false;
    bytes.assign(count, 0);
    DWORD got = 0;
    // One call is enough for a file on disk, which returns less than was asked only at its end.
    // `count` must fit in a DWORD.
    if (!ReadFile(file.handle, bytes.data(), DWORD(count), &got, nullptr))
        return false;
    bytes.resize(got);
    return true;
}

PathKind pathKind(const std::string& path) {
    const DWORD attributes = GetFileAttributesW(widen(path).c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return PathKind::Missing;
    // What exists and is no folder counts as File; Other is not returned here.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::Folder : PathKind::File;
}

bool makeFolders(const std::string& path, std::string& problem) {
    const std::wstring wide = widen(path);
    // Runs one step past the last character so that the whole path is made too; the size is tested
    // before wide[end] is read. "C:\out\new" skips "C:", then makes "C:\out" and "C:\out\new".
    for (std::size_t end = 0; end <= wide.size(); ++end) {
        if (end != wide.size() && !isSeparator(wide[end]))
            continue;
        const std::wstring part = wide.substr(0, end);
        // Skip the drive ("C:") and the empty root of an absolute path.
        if (part.empty() || part.back() == L':' || isSeparator(part.back()))
            continue;
        if (!CreateDirectoryW(part.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS) {
            problem = reason();
            return false;
        }
    }
    // ERROR_ALREADY_EXISTS also comes back when a plain file has the name, which is caught here.
    if (pathKind(path) != PathKind::Folder) {
        problem = "it is not a folder";
        return false;
    }
    return true;
}

// The colon counts as a separator, so "C:pic.png" splits into "C:" here and "pic.png" in baseName;
// the two put together give the path back.
std::string folderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of("\\/:");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    const char last = folder.back();
    // Nothing is added after a colon, since "C:" and "C:\" name different folders.
    if (last == '\\' || last == '/' || last == ':')
        return folder + name;
    // The separator the folder was written with, so that "out/pic.png" stays in one style.
    const bool forward =
        folder.find('/') != std::string::npos && folder.find('\\') == std::string::npos;
    // "a/b" continues with a slash; "out", which has no separator, and "a/b\c", which has both,
    // continue with a backslash.
    return folder + (forward ? "/" : "\\") + name;
}

} // namespace host
