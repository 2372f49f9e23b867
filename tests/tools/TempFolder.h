// A folder of its own for a test, removed with what is in it when the test ends.
#pragma once

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace tooltest {

// Gives a test real files to work on: the constructor makes a new directory under the system's
// temporary one, and the other methods take names relative to it, joined by operator/. A test sets
// files up with write, runs the code on their full paths, then checks content with read and what
// is left with names.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "iffconvert.XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so the pattern has to be a writable string.
        path_ = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        // With an error_code, a failed removal doesn't throw out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(path_, ignored);
    }
    // A copy's destructor would remove the folder while the other object still used it.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    // Writes `bytes` to `name`, making the folders it is in.
    std::string write(const std::string& name, const std::string& bytes) const {
        const std::string file = *this / name;
        std::filesystem::create_directories(std::filesystem::path(file).parent_path());
        // The unnamed stream closes at the end of this statement, so the bytes are written before
        // the path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }
    // A file that can't be opened reads as an empty string.
    std::string read(const std::string& name) const {
        std::ifstream in(*this / name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names() const {
        std::vector<std::string> found;
        // Folders are listed too: "a/b.png" gives "a" and "a/b.png".
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path_))
            found.push_back(std::filesystem::relative(entry.path(), path_).string());
        // Directory iteration has no fixed order; sorting lets tests compare whole lists.
        std::sort(found.begin(), found.end());
        return found;
    }

  private:
    std::string path_;
};

} // namespace tooltest
