/*
 * Serves the hosts' file, terminal and interrupt needs through direct POSIX calls. Where a
 * function takes `problem`, a failure leaves the system's text for errno or a fixed phrase there
 * and returns false. Finished output goes through a temporary file that takes the final name by
 * one rename or link, and a folder tree is walked by recursion over sorted names. The signal
 * handler and the walk share one atomic flag, read through interrupted(); signals reach it only
 * once catchInterrupts() has run.
 */
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <set>

#include "common/Download.h"
#include "common/Platform.h"

namespace host {

namespace {

// Depends on errno, so it has to run before another call can overwrite the value.
std::string reason() { return std::strerror(errno); }

// Never empty, and climbing with it comes to rest: "a/b" gives "a", then ".", which gives "."
// again; "/a" gives "/", which gives "/" again. canWriteInto ends its loop on that.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A descriptor closed on every way out.
struct Descriptor {
    // Negative means there is nothing to close; replaceFile sets it to -1 before closing the
    // descriptor itself.
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// write may take only part of what it is offered. If 60 of 100 bytes are taken, the next round
// starts at byte 60 with 40 left. A call broken off by a signal is repeated.
bool writeAll(int fd, const std::uint8_t* bytes, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, bytes, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        bytes += put;
        size -= std::size_t(put);
    }
    return true;
}

} // namespace

// `argc` must be at least 1, as the range begins after the program's name.
std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

ConsoleSetup::ConsoleSetup() = default;
ConsoleSetup::~ConsoleSetup() = default;

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int terminalColumns() {
    winsize size{};
    // The call fails when standard error is not a terminal, and a terminal may report 0 columns;
    // both fall back to 80.
    if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0)
        return size.ws_col;
    return 80;
}

bool readWholeFile(const std::string& path, std::vector<std::uint8_t>& bytes,
                   std::string& problem) {
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat status {};
    if (file.fd < 0 || ::fstat(file.fd, &status) != 0) {
        problem = reason();
        return false;
    }
    // Opening a folder for reading succeeds, so it has to be told apart here, before a read fails
    // with a less helpful reason.
    if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder";
        return false;
    }
    if (std::uint64_t(status.st_size) > Download::kLargestFile) {
        problem = "it is larger than the 4 GiB the plug-in can address";
        return false;
    }
    bytes.clear();
    // The reported size only sets the reserve. Reading goes on until read returns 0, so a file
    // that grows, or one that reports size 0 yet has content, is still taken to its end; that is
    // why the limit is checked again for each block.
    bytes.reserve(std::size_t(status.st_size));
    std::uint8_t block[65536];
    for (;;) {
        const ssize_t got = ::read(file.fd, block, sizeof block);
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0) {
            problem = reason();
            return false;
        }
        if (got == 0)
            return true;
        if (bytes.size() + std::size_t(got) > Download::kLargestFile) {
            problem = "it is larger than the 4 GiB the plug-in can address";
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
}

// replaceFile copies this into a std::string, so a caller recognises it by its text, not by its
// address.
const char* const kExists = "it exists and --no-clobber keeps it";

bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string& problem, bool keepExisting) {
    // With process 1234, "out/pic.png" gets the temporary "out/.pic.png.1234.0.part". It lies in
    // the target's folder because neither rename nor link works across file systems.
    const std::string stem =
        joinPath(folderOf(path), "." + baseName(path) + "." + std::to_string(::getpid()));
    std::string temporary;
    Descriptor file{-1};
    for (int attempt = 0; file.fd < 0; ++attempt) {
        temporary = stem + "." + std::to_string(attempt) + ".part";
        file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // O_EXCL refuses a name already in use, and only that failure moves on to the next number;
        // after 100 names, 0 to 99, it is reported like any other error.
        if (file.fd < 0 && (errno != EEXIST || attempt == 99)) {
            problem = reason();
            return false;
        }
    }
    // The bytes are flushed to storage before the final name can point at them.
    bool written = writeAll(file.fd, bytes.data(), bytes.size()) && ::fsync(file.fd) == 0;
    // Closed by hand because close can still report a write error. The field is cleared first so
    // that the destructor does not close the same number again, and close stands left of && so
    // that it runs after a failed write too.
    const int descriptor = file.fd;
    file.fd = -1;
    written = ::close(descriptor) == 0 && written;
    // A link fails where a file exists, as a rename would not.
    const bool placed = written && (keepExisting ? ::link(temporary.c_str(), path.c_str()) == 0
                                                 : ::rename(temporary.c_str(), path.c_str()) == 0);
    // Has to precede the unlink below, which may change errno.
    if (!placed)
        problem = written && errno == EEXIST ? kExists : reason();
    // After a link the file has two names and only the temporary one is dropped; after a
    // successful rename the temporary name is already gone.
    if (!placed || keepExisting)
        ::unlink(temporary.c_str());
    return placed;
}

bool canWriteInto(const std::string& folder, std::string& problem) {
    std::string existing = folder.empty() ? "." : folder;
    // For "a/b/c" with only "a" present this tries "a/b" and stops at "a". The second condition
    // ends the climb at "." or "/".
    while (pathKind(existing) == PathKind::Missing && existing != folderOf(existing))
        existing = folderOf(existing);
    const std::string probe = joinPath(existing, ".iffconvert." + std::to_string(::getpid()));
    const Descriptor file{::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666)};
    if (file.fd < 0) {
        problem = reason();
        return false;
    }
    ::unlink(probe.c_str());
    return true;
}

std::vector<std::string> matchingFiles(const std::string& argument) { return {argument}; }

namespace {

// An inode number is unique only within its device, so both go into the key.
std::string identityOf(const struct stat& status) {
    return std::to_string(status.st_dev) + ":" + std::to_string(status.st_ino);
}

// The walk's state: the folders seen, by identity, and the files found.
struct Walk {
    std::string root;
    // A folder is entered only when its identity is newly inserted here, which bounds the
    // recursion.
    std::set<std::string> seen;
    std::vector<std::string>& files;
};

bool walkFolder(Walk& walk, const std::string& relative) {
    DIR* dir = ::opendir(joinPath(walk.root, relative).c_str());
    // A folder that cannot be opened is passed over without an error; only an interrupt makes the
    // walk return false.
    if (dir == nullptr)
        return !interrupted();
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.emplace_back(entry->d_name);
    ::closedir(dir);
    // The names were read in full and the folder closed before any recursion, so depth does not
    // use up descriptors. Sorting makes the result independent of the order in which the file
    // system lists entries.
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        if (interrupted())
            return false;
        // The top folder has an empty relative path, so its entries get no leading slash:
        // "pic.iff", but "sub/pic.iff" further down.
        const std::string inside = relative.empty() ? name : relative + "/" + name;
        const std::string path = joinPath(walk.root, inside);
        struct stat status {};
        if (::lstat(path.c_str(), &status) != 0)
            continue;
        // A link counts for the file it names, never for a folder.
        if (S_ISLNK(status.st_mode) && ::stat(path.c_str(), &status) == 0 &&
            S_ISREG(status.st_mode))
            walk.files.push_back(inside);
        else if (S_ISREG(status.st_mode))
            walk.files.push_back(inside);
        else if (S_ISDIR(status.st_mode) && walk.seen.insert(identityOf(status)).second &&
                 !walkFolder(walk, inside))
            return false;
    }
    return !interrupted();
}

// Written from a signal handler, hence atomic. Nothing sets it back to false, so one interrupt
// holds for the rest of the run.
std::atomic<bool> interruptSeen{false};

void onInterrupt(int) { interruptSeen.store(true); }

} // namespace

const char* const kInterrupted = "interrupted";

bool filesUnder(const std::string& folder, std::vector<std::string>& files, std::string& problem) {
    struct stat status {};
    if (::stat(folder.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
        problem = "it is not a folder";
        return false;
    }
    // The top folder counts as seen from the start. `files` is appended to, not cleared, and keeps
    // what was found before an interrupt.
    Walk walk{folder, {identityOf(status)}, files};
    if (!walkFolder(walk, "")) {
        problem = kInterrupted;
        return false;
    }
    return true;
}

void catchInterrupts() {
    // Zeroed flags leave out SA_RESTART, so a signal can make a blocked read or write return
    // EINTR; the read and write loops here retry on it.
    struct sigaction action {};
    action.sa_handler = onInterrupt;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGHUP, &action, nullptr);
}

bool interrupted() { return interruptSeen.load(); }

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

std::string fileIdentity(const std::string& path) {
    struct stat status {};
    // Two missing files both give an empty string, so test for that before comparing keys.
    return ::stat(path.c_str(), &status) == 0 ? identityOf(status) : std::string();
}

std::string nameKey(const std::string& path) { return path; }

bool readFileStart(const std::string& path, std::size_t count, std::vector<std::uint8_t>& bytes) {
    const Descriptor file{::open(path.c_str(), O_RDONLY | O_CLOEXEC)};
    if (file.fd < 0)
        return false;
    // Sized for the full request and cut to what arrived: asking for 12 bytes of a 5-byte file
    // gives 5 bytes and true.
    bytes.assign(count, 0);
    std::size_t got = 0;
    while (got < count) {
        const ssize_t part = ::read(file.fd, bytes.data() + got, count - got);
        if (part < 0 && errno == EINTR)
            continue;
        if (part < 0)
            return false;
        if (part == 0)
            break;
        got += std::size_t(part);
    }
    bytes.resize(got);
    return true;
}

PathKind pathKind(const std::string& path) {
    struct stat status {};
    // Any failure of stat counts as Missing, also a link whose target is gone.
    if (::stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode)   ? PathKind::Folder
           : S_ISREG(status.st_mode) ? PathKind::File
                                     : PathKind::Other;
}

bool makeFolders(const std::string& path, std::string& problem) {
    // The search starts at 1 to step over the root slash: "/a/b" makes "/a", then "/a/b". The last
    // round has no slash left and takes the whole path.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = reason();
            return false;
        }
        if (end == std::string::npos)
            break;
    }
    // mkdir also answers EEXIST when a plain file has the name, which is caught here.
    if (pathKind(path) != PathKind::Folder) {
        problem = "it is not a folder";
        return false;
    }
    return true;
}

// Keeps the slash, unlike folderOf, so that folderPart and baseName put together give the path
// back: "out/" and "pic.png".
std::string folderPart(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

std::string baseName(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string joinPath(const std::string& folder, const std::string& name) {
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

} // namespace host
