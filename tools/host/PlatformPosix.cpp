/*
 * Implements the hosts' system services with POSIX calls. Failures come back as false with a
 * reason in words, mostly the text for errno, which has to be fetched before another call can
 * overwrite it. Files are read and written through raw descriptors, with interrupted calls
 * repeated. Writing goes to a temporary file in the target's own folder and ends in a rename, so
 * the path helpers here decide where that file lies.
 */
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "tools/host/Download.h"
#include "tools/host/Platform.h"

namespace host {

namespace {

std::string reason() { return std::strerror(errno); }

// Gives "." for "a.ppm", "/" for "/a.ppm" and "out" for "out/a.ppm".
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A descriptor closed on every way out.
struct Descriptor {
    int fd;
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

// write may take only part of the bytes, so the loop goes on from where it stopped.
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

std::vector<std::string> programArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + 1, argv + argc);
}

ConsoleSetup::ConsoleSetup() = default;
ConsoleSetup::~ConsoleSetup() = default;

bool isTerminal(std::FILE* stream) { return ::isatty(::fileno(stream)) == 1; }

int terminalColumns() {
    winsize size{};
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
    if (S_ISDIR(status.st_mode)) {
        problem = "it is a folder";
        return false;
    }
    if (std::uint64_t(status.st_size) > Download::kLargestFile) {
        problem = "it is larger than the 4 GiB the plug-in can address";
        return false;
    }
    // Cleared only once the file has passed the checks; a read that fails later leaves the part
    // read so far.
    bytes.clear();
    // The reported size is only a hint for the reservation. Reading goes on to the real end, as
    // the file may grow meanwhile or, like a pipe, report no useful size.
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
        // Checked again for each block because the size tested above may no longer hold.
        if (bytes.size() + std::size_t(got) > Download::kLargestFile) {
            problem = "it is larger than the 4 GiB the plug-in can address";
            return false;
        }
        bytes.insert(bytes.end(), block, block + got);
    }
}

bool replaceFile(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 std::string& problem) {
    // The same folder keeps the rename within one directory, where it replaces the old file in one
    // step; the process id keeps hosts running side by side apart.
    const std::string stem =
        joinPath(folderOf(path), "." + baseName(path) + "." + std::to_string(::getpid()));
    std::string temporary;
    Descriptor file{-1};
    for (int attempt = 0; file.fd < 0; ++attempt) {
        temporary = stem + "." + std::to_string(attempt) + ".part";
        // O_EXCL refuses a name that exists, so a leftover file is not overwritten; the next
        // number is tried, up to 99, and other errors end the search at once.
        file.fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (file.fd < 0 && (errno != EEXIST || attempt == 99)) {
            problem = reason();
            return false;
        }
    }
    // Synced before the rename, so that the final name does not come to stand for data still
    // unwritten.
    bool written = writeAll(file.fd, bytes.data(), bytes.size()) && ::fsync(file.fd) == 0;
    const int descriptor = file.fd;
    // Given up before the explicit close, or the destructor would close the same number a second
    // time. Closing by hand also lets an error reported only at close count as a failed write.
    file.fd = -1;
    written = ::close(descriptor) == 0 && written;
    if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
        // Taken before unlink, which may set errno itself.
        problem = reason();
        ::unlink(temporary.c_str());
        return false;
    }
    return true;
}

bool sameFile(const std::string& a, const std::string& b) {
    struct stat first {
    }, second{};
    // Device and inode together identify a file, so links and different spellings of a path match.
    // If either path cannot be examined, the answer is false.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

PathKind pathKind(const std::string& path) {
    struct stat status {};
    // Any failure counts as Missing, including a link whose target is gone or a folder that may
    // not be searched.
    if (::stat(path.c_str(), &status) != 0)
        return PathKind::Missing;
    return S_ISDIR(status.st_mode)   ? PathKind::Folder
           : S_ISREG(status.st_mode) ? PathKind::File
                                     : PathKind::Other;
}

bool makeFolders(const std::string& path, std::string& problem) {
    // Starts at 1 to pass over a leading slash: "/a/b" makes "/a", then "/a/b" when no slash is
    // left.
    for (std::size_t end = path.find('/', 1);; end = path.find('/', end + 1)) {
        const std::string part = path.substr(0, end);
        // An existing name is accepted here whatever it is. A plain file in the middle makes the
        // next mkdir fail, and one at the end is caught by the check after the loop.
        if (!part.empty() && ::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) {
            problem = reason();
            return false;
        }
        if (end == std::string::npos)
            break;
    }
    if (pathKind(path) != PathKind::Folder) {
        problem = "it is not a folder";
        return false;
    }
    return true;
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
