#include "iffconvert/Options.h"

#include <cctype>

namespace convert {

const char* const kUsage =
    "Usage: iffconvert [OPTION]... PICTURE OUT.png|OUT.bmp\n"
    "       iffconvert [OPTION]... PICTURE... -o FOLDER\n"
    "       iffconvert --info|--json PICTURE...\n"
    "\n"
    "Converts Amiga and Maya IFF pictures (ILBM, PBM and the other kinds Quorvane reads)\n"
    "to PNG or BMP files through the Quorvane plug-in.\n"
    "\n"
    "  -o, --output FOLDER  write each picture into FOLDER under its own name, made when\n"
    "                       missing; PNG unless --format says otherwise\n"
    "  -f, --format FORMAT  png or bmp; by default the output file's extension decides\n"
    "      --compression C  fast, default or best: how hard PNG files are compressed\n"
    "      --info           describe each picture instead of converting it\n"
    "      --json           the same description as a JSON array, for scripts\n"
    "      --rows           decode row by row (IDP_PageDecodeStep) instead of the whole page\n"
    "      --feed N         hand the plug-in N more bytes at each request, as a slow\n"
    "                       download does, instead of the whole file at once\n"
    "      --square-pixels  resample the picture so that its pixels are square, the short\n"
    "                       side of each stretched up; by default the PNG says the pixels'\n"
    "                       shape (pHYs) and keeps them as they are\n"
    "      --partial        when a picture is damaged, still write the rows decoded before\n"
    "                       the damage (the failure is reported all the same)\n"
    "  -n, --no-clobber     leave an output file that exists as it is\n"
    "  -r, --recursive      convert the pictures in the folders named, and in theirs; with -o\n"
    "                       the folders are repeated inside FOLDER\n"
    "  -j, --jobs N         convert N pictures at once (default 1)\n"
    "  -q, --quiet          no progress bar and no summary; failures are still reported\n"
    "  -h, --help           show this help and exit\n"
    "  -V, --version        show the versions of iffconvert and the plug-in and exit\n"
    "      --               the arguments after it are pictures, even when they begin with -\n"
    "\n"
    "Exit status: 0 when every picture was converted (or described), 1 when any failed,\n"
    "2 when the command line is wrong.\n";

namespace {

bool parseCount(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        number = number * 10 + std::uint64_t(c - '0');
    }
    if (number == 0 || number > 0xFFFFFFFFu)
        return false;
    value = std::uint32_t(number);
    return true;
}

std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

bool compressionOf(const std::string& name, PngCompression& to) {
    const std::pair<const char*, PngCompression> names[] = {
        {"fast", PngCompression::Fast},
        {"default", PngCompression::Default},
        {"best", PngCompression::Best},
    };
    for (const auto& [n, c] : names)
        if (name == n) {
            to = c;
            return true;
        }
    return false;
}

// Reads the arguments one after another; options that take a value find it here.
class Reader {
  public:
    explicit Reader(const std::vector<std::string>& arguments) : arguments_(arguments) {}

    Parsed read() {
        bool optionsEnded = false;
        while (next_ < arguments_.size() && parsed_.error.empty()) {
            const std::string& a = arguments_[next_++];
            if (optionsEnded || a.size() < 2 || a[0] != '-')
                positional(a);
            else if (a == "--")
                optionsEnded = true;
            else if (a[1] == '-')
                longOption(a);
            else
                shortOptions(a);
        }
        if (parsed_.error.empty())
            check();
        return parsed_;
    }

  private:
    void fail(std::string error) {
        if (parsed_.error.empty())
            parsed_.error = std::move(error);
    }

    void positional(const std::string& a) {
        if (a == "-")
            fail("standard input cannot be read; name the picture's file");
        else
            parsed_.options.pictures.push_back(a);
    }

    // The value of an option: joined to it ("--feed=7", "-f7") or the next argument.
    bool value(const std::string& option, const std::string* joined, std::string& to) {
        if (joined != nullptr) {
            to = *joined;
            return true;
        }
        if (next_ >= arguments_.size()) {
            fail(option + " needs a value");
            return false;
        }
        to = arguments_[next_++];
        return true;
    }

    void task(Task t, const std::string& option) {
        Options& o = parsed_.options;
        if (o.task != Task::Convert && o.task != t)
            fail(option + " cannot be combined with the other task");
        o.task = t;
    }

    // Options that take a value; `joined` is the text after '=' or after the letter, if any.
    bool withValue(const std::string& option, const std::string* joined) {
        Options& o = parsed_.options;
        std::string text;
        if (option == "-o" || option == "--output") {
            if (value(option, joined, text)) {
                if (text.empty())
                    fail(option + " needs a folder");
                o.folder = text;
            }
        } else if (option == "-f" || option == "--format") {
            if (value(option, joined, text)) {
                const std::string f = lower(text);
                if (f == "png")
                    o.format = Format::Png;
                else if (f == "bmp")
                    o.format = Format::Bmp;
                else
                    fail("unknown format '" + text + "': use png or bmp");
            }
        } else if (option == "-j" || option == "--jobs") {
            if (value(option, joined, text) && (!parseCount(text, o.threads) || o.threads > 64))
                fail(option + " needs a number of pictures at once from 1 to 64, not '" + text +
                     "'");
        } else if (option == "--compression") {
            if (value(option, joined, text) && !compressionOf(lower(text), o.compression))
                fail("unknown compression '" + text + "': use fast, default or best");
        } else if (option == "--feed") {
            if (value(option, joined, text) && !parseCount(text, o.feed))
                fail("--feed needs a whole number of bytes from 1 to 4294967295, not '" + text +
                     "'");
        } else {
            return false;
        }
        return true;
    }

    bool flag(const std::string& option) {
        Options& o = parsed_.options;
        if (option == "--info")
            task(Task::Info, option);
        else if (option == "--json")
            task(Task::Json, option);
        else if (option == "-h" || option == "--help")
            task(Task::Help, option);
        else if (option == "-V" || option == "--version")
            task(Task::Version, option);
        else if (option == "--rows")
            o.rows = true;
        else if (option == "-q" || option == "--quiet")
            o.quiet = true;
        else if (option == "--square-pixels")
            o.squarePixels = true;
        else if (option == "--partial")
            o.partial = true;
        else if (option == "-n" || option == "--no-clobber")
            o.noClobber = true;
        else if (option == "-r" || option == "--recursive")
            o.recursive = true;
        else
            return false;
        return true;
    }

    void longOption(const std::string& a) {
        const std::size_t equals = a.find('=');
        if (equals != std::string::npos) {
            const std::string joined = a.substr(equals + 1);
            if (!withValue(a.substr(0, equals), &joined))
                fail("unknown option '" + a.substr(0, equals) + "' or one that takes no value");
        } else if (!withValue(a, nullptr) && !flag(a)) {
            fail("unknown option '" + a + "'");
        }
    }

    // "-qo out" and "-oout": letters one after another, a value option taking the rest.
    void shortOptions(const std::string& a) {
        for (std::size_t i = 1; i < a.size() && parsed_.error.empty(); ++i) {
            const std::string option = std::string("-") + a[i];
            if (option == "-o" || option == "-f" || option == "-j") {
                const std::string rest = a.substr(i + 1);
                withValue(option, rest.empty() ? nullptr : &rest);
                return;
            }
            if (!flag(option))
                fail("unknown option '" + option + "'");
        }
    }

    void check() {
        Options& o = parsed_.options;
        const bool describing = o.task == Task::Info || o.task == Task::Json;
        if (o.task == Task::Help || o.task == Task::Version)
            return;
        if (describing) {
            if (!o.folder.empty() || o.format != Format::FromName || o.rows || o.squarePixels ||
                o.partial || o.noClobber)
                fail("--info and --json describe pictures and write no files; leave out -o, "
                     "--format, --rows and the options about output");
            else if (o.pictures.empty())
                fail("name at least one picture to describe");
            return;
        }
        if (!o.folder.empty()) {
            if (o.pictures.empty())
                fail("name at least one picture to convert");
            if (o.format == Format::FromName)
                o.format = Format::Png;
            return;
        }
        if (o.pictures.size() > 2 || (o.recursive && !o.pictures.empty()))
            fail(o.recursive ? "-r needs an output folder: -o FOLDER"
                             : "several pictures need an output folder: -o FOLDER");
        else if (o.pictures.size() < 2)
            fail(o.pictures.empty() ? "name a picture and the file to write"
                                    : "name the file to write, or a folder with -o FOLDER");
        else {
            o.output = o.pictures.back();
            o.pictures.pop_back();
        }
    }

    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    Parsed parsed_;
};

} // namespace

Parsed parseArguments(const std::vector<std::string>& arguments) {
    return Reader(arguments).read();
}

Format formatOfName(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : lower(name.substr(dot));
    return extension == ".png" ? Format::Png : extension == ".bmp" ? Format::Bmp : Format::FromName;
}

std::string outputName(const std::string& pictureName, Format format) {
    const std::size_t dot = pictureName.find_last_of('.');
    const std::string stem =
        dot == std::string::npos || dot == 0 ? pictureName : pictureName.substr(0, dot);
    return stem + (format == Format::Bmp ? ".bmp" : ".png");
}

} // namespace convert
