/*
 * Turns the command line into Options by way of one table, kOptions, which both the parser and the
 * help text read. Reader first applies the table's defaults, then walks the arguments; an entry's
 * function writes straight into the Options and answers with an empty string or a complaint. The
 * first complaint ends the walk and reaches the caller in `error`, with the options left half
 * filled. Without one, check() judges the combination as a whole and, when no folder is given,
 * splits the last name off as the output file.
 */
#include "iffconvert/Options.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace convert {

namespace {

constexpr const char* kHead =
    "Usage: iffconvert [OPTION]... PICTURE OUT.png|OUT.bmp\n"
    "       iffconvert [OPTION]... PICTURE... -o FOLDER\n"
    "       iffconvert --info|--json PICTURE...\n"
    "\n"
    "Converts Amiga and Maya IFF pictures (ILBM, PBM and the other kinds Quorvane reads)\n"
    "to PNG or BMP files through the Quorvane plug-in.\n"
    "\n";

constexpr const char* kTail =
    "\n"
    "Exit status: 0 when every picture was converted, kept by --no-clobber or described,\n"
    "1 when any failed, 2 when the command line is wrong, 130 after an interrupt.\n";

// Takes digits alone, no sign or space, for a number from 1 to 4294967295. Leading zeros count
// towards the ten characters, so "007" is 7 but "00000000001" is refused. `value` is left alone on
// failure.
bool parseCount(const std::string& text, std::uint32_t& value) {
    if (text.empty() || text.size() > 10)
        return false;
    std::uint64_t number = 0;
    for (const char c : text) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        number = number * 10 + std::uint64_t(c - '0');
    }
    // Ten digits reach at most 9999999999, which 64 bits hold, so the sum cannot wrap and one
    // range test at the end is enough: 4294967295 passes, 4294967296 does not.
    if (number == 0 || number > 0xFFFFFFFFu)
        return false;
    value = std::uint32_t(number);
    return true;
}

// A length of time in seconds with up to three decimals ("2.5"), from 1 ms to kLongestCycle.
constexpr std::uint32_t kLongestCycle = 600000;
bool parseSeconds(const std::string& text, std::uint32_t& milliseconds) {
    const std::size_t point = text.find('.');
    // Without a point, `point` is npos and substr takes the whole text.
    const std::string whole = text.substr(0, point);
    const std::string part = point == std::string::npos ? "" : text.substr(point + 1);
    // A point needs digits on both sides, so "2." and ".5" are refused; a second point stays in
    // `part` and fails the digit test. Past this test the conversions below cannot throw, having
    // at most six digits and three digits to read.
    if (whole.empty() || whole.size() > 6 || part.size() > 3 ||
        (whole + part).find_first_not_of("0123456789") != std::string::npos ||
        (point != std::string::npos && part.empty()))
        return false;
    // Padding on the right makes the decimals thousandths: "5" becomes "500" and "05" becomes
    // "050". So "2.5" gives 2 * 1000 + 500 = 2500 ms.
    const std::uint32_t thousandths = std::uint32_t(std::stoul((part + "000").substr(0, 3)));
    const std::uint64_t total = std::stoull(whole) * 1000 + thousandths;
    // The limit itself is allowed: "600" gives 600000 and passes, "600.001" gives 600001 and
    // fails.
    if (total == 0 || total > kLongestCycle)
        return false;
    milliseconds = std::uint32_t(total);
    return true;
}

// Animated stands for "no frame option yet", so the first one is accepted, the same one may be
// repeated, and a different one is refused.
std::string setFrames(Options& o, Frames f, const std::string& spelled) {
    if (o.frames != Frames::Animated && o.frames != f)
        return spelled + " cannot be combined with the other frame option";
    o.frames = f;
    return {};
}

// The cast matters: tolower is undefined for a negative char, which a byte above 0x7F is where
// char is signed.
std::string lower(std::string text) {
    for (char& c : text)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Compares exactly, so the caller lowers the name first; `to` keeps its value when the name is
// unknown.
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

// What an option does to the options, given the name it was spelled with and its value (empty
// for a flag); an empty string, or what is wrong.
using Apply = std::string (*)(Options&, const std::string& spelled, const std::string& value);

// Works like setFrames, with Convert as the unset state. Help and Version are tasks too, so --info
// together with --help is an error, not a request for help.
std::string setTask(Options& o, Task t, const std::string& spelled) {
    if (o.task != Task::Convert && o.task != t)
        return spelled + " cannot be combined with the other task";
    o.task = t;
    return {};
}

// One option: its letter (0 for none), long name, the value it takes (nullptr for a flag), its
// default as text (parsed like a value given), what it does and its help, one line an entry.
struct OptionEntry {
    char letter;
    const char* name;
    const char* value;
    const char* defaultValue;
    Apply apply;
    const char* help;
};

// The order here is the order of the help. The lambdas capture nothing, which lets them convert to
// the plain function pointers of Apply; whatever they need must come through their parameters. An
// entry with a null `value` is called with an empty string.
constexpr OptionEntry kOptions[] = {
    {'o', "output", "FOLDER", nullptr,
     [](Options& o, const std::string& spelled, const std::string& v) {
         o.folder = v;
         // An empty value can arrive from "--output=" or an empty argument. It must be refused,
         // since check() reads an empty folder as "no -o given".
         return v.empty() ? spelled + " needs a folder" : std::string();
     },
     "write each picture into FOLDER under its own name, made when\n"
     "missing; PNG unless --format says otherwise"},
    {'f', "format", "FORMAT", nullptr,
     [](Options& o, const std::string&, const std::string& v) {
         const std::string f = lower(v);
         // FromName doubles as the sign of an unknown name, which the next line tests.
         o.format = f == "png" ? Format::Png : f == "bmp" ? Format::Bmp : Format::FromName;
         return o.format == Format::FromName ? "unknown format '" + v + "': use png or bmp"
                                             : std::string();
     },
     "png or bmp for the files written into FOLDER (PNG by default); a\n"
     "named OUT says its format by its extension, which --format must\n"
     "agree with"},
    {0, "compression", "C", "default",
     [](Options& o, const std::string&, const std::string& v) {
         return compressionOf(lower(v), o.compression)
                    ? std::string()
                    : "unknown compression '" + v + "': use fast, default or best";
     },
     "fast, default or best: how hard PNG files are compressed"},
    {0, "frames", nullptr, nullptr,
     [](Options& o, const std::string& spelled, const std::string&) {
         return setFrames(o, Frames::Each, spelled);
     },
     "write each frame of an animation to a file of its own,\n"
     "NAME-0001.png, NAME-0002.png ...; by default an animation\n"
     "becomes one animated PNG"},
    {0, "frame", "N", nullptr,
     [](Options& o, const std::string& spelled, const std::string& v) {
         // The number is stored before the conflict test. Repeating --frame is allowed and the
         // last number wins.
         if (!parseCount(v, o.frame))
             return spelled + " needs a frame number from 1, not '" + v + "'";
         return setFrames(o, Frames::One, spelled);
     },
     "write frame N of an animation only, counting from 1"},
    {0, "first-frame", nullptr, nullptr,
     [](Options& o, const std::string& spelled, const std::string&) {
         return setFrames(o, Frames::First, spelled);
     },
     "write an animation's first frame as a still picture"},
    {0, "cycle", "SECONDS", nullptr,
     [](Options& o, const std::string& spelled, const std::string& v) {
         return parseSeconds(v, o.cycleMilliseconds)
                    ? std::string()
                    : spelled + " needs a time from 0.001 to 600 seconds, not '" + v + "'";
     },
     "write the colour cycling of a still picture's ranges (CRNG,\n"
     "CCRT, DRNG) as an animated PNG lasting SECONDS"},
    {0, "info", nullptr, nullptr,
     [](Options& o, const std::string& spelled, const std::string&) {
         return setTask(o, Task::Info, spelled);
     },
     "describe each picture instead of converting it"},
    {0, "json", nullptr, nullptr,
     [](Options& o, const std::string& spelled, const std::string&) {
         return setTask(o, Task::Json, spelled);
     },
     "the same description as a JSON array, for scripts"},
    {0, "rows", nullptr, nullptr,
     [](Options& o, const std::string&, const std::string&) {
         o.rows = true;
         return std::string();
     },
     "decode row by row (IDP_PageDecodeStep) instead of the whole page"},
    {0, "feed", "N", nullptr,
     [](Options& o, const std::string&, const std::string& v) {
         return parseCount(v, o.feed) ? std::string()
                                      : "--feed needs a whole number of bytes from 1 to "
                                        "4294967295, not '" +
                                            v + "'";
     },
     "hand the plug-in N more bytes at each request, as a slow\n"
     "download does, instead of the whole file at once"},
    {0, "square-pixels", nullptr, nullptr,
     [](Options& o, const std::string&, const std::string&) {
         o.squarePixels = true;
         return std::string();
     },
     "resample the picture so that its pixels are square, the short\n"
     "side of each stretched up; by default the PNG says the pixels'\n"
     "shape (pHYs) and keeps them as they are"},
    {0, "partial", nullptr, nullptr,
     [](Options& o, const std::string&, const std::string&) {
         o.partial = true;
         return std::string();
     },
     "when a picture is damaged, still write the rows decoded before\n"
     "the damage (the failure is reported all the same)"},
    {'n', "no-clobber", nullptr, nullptr,
     [](Options& o, const std::string&, const std::string&) {
         o.noClobber = true;
         return std::string();
     },
     "leave an output file that exists as it is: the picture is\n"
     "skipped, which is no failure"},
    {'r', "recursive", nullptr, nullptr,
     [](Options& o, const std::string&, const std::string&) {
         o.recursive = true;
         return std::string();
     },
     "convert the pictures in the folders named, and in theirs; with -o\n"
     "the folders are repeated inside FOLDER"},
    {'j', "jobs", "N", "1",
     [](Options& o, const std::string& spelled, const std::string& v) {
         // parseCount already refuses 0, so only the upper bound is tested here.
         return parseCount(v, o.threads) && o.threads <= 64
                    ? std::string()
                    : spelled + " needs a number of pictures at once from 1 to 64, not '" + v + "'";
     },
     "convert N pictures at once"},
    {'q', "quiet", nullptr, nullptr,
     [](Options& o, const std::string&, const std::string&) {
         o.quiet = true;
         return std::string();
     },
     "no progress bar, no summary and no skipped files; failures are\n"
     "still reported"},
    {'h', "help", nullptr, nullptr,
     [](Options& o, const std::string& spelled, const std::string&) {
         return setTask(o, Task::Help, spelled);
     },
     "show this help and exit"},
    {'V', "version", nullptr, nullptr,
     [](Options& o, const std::string& spelled, const std::string&) {
         return setTask(o, Task::Version, spelled);
     },
     "show the versions of iffconvert and the plug-in and exit"},
};

// Where the help column starts; every spelling fits before it.
constexpr std::size_t kHelpColumn = 23;

// Whole names only: an abbreviation such as "--out" finds nothing.
const OptionEntry* byName(const std::string& name) {
    for (const OptionEntry& entry : kOptions)
        if (name == entry.name)
            return &entry;
    return nullptr;
}

// Entries without a letter hold 0 and are passed over, so they can be reached by their long name
// alone.
const OptionEntry* byLetter(char letter) {
    for (const OptionEntry& entry : kOptions)
        if (entry.letter != 0 && entry.letter == letter)
            return &entry;
    return nullptr;
}

// One entry of the help: the spelling, padded, and each line of its help in the column.
std::string helpEntry(const std::string& spelling, const std::string& help) {
    std::string out;
    std::string left = spelling;
    // `end` is the next line break or the end of the text, and the last line sets `from` to size +
    // 1, which ends the loop. For "ab\ncd" the lines start at 0 and 3, then 6 is past the size of
    // 5. An empty help still yields one line with the spelling.
    for (std::size_t from = 0; from <= help.size();) {
        const std::size_t end = std::min(help.find('\n', from), help.size());
        // resize pads but would also cut. The longest spellings, such as "  -o, --output FOLDER",
        // take 21 of the 23 columns; a longer one needs a larger kHelpColumn. After the first line
        // `left` is empty, so this makes a blank margin.
        left.resize(kHelpColumn, ' ');
        out += left + help.substr(from, end - from) + "\n";
        left.clear();
        from = end + 1;
    }
    return out;
}

// Builds each spelling from its table entry, with six blanks in place of a missing letter so that
// the long names line up. The default lands at the end of the last help line, as in "convert N
// pictures at once (default 1)". "--" is added by hand because read() deals with it outside the
// table.
std::string helpText() {
    std::string text = kHead;
    for (const OptionEntry& entry : kOptions) {
        std::string spelling = entry.letter != 0 ? std::string("  -") + entry.letter + ", --"
                                                 : std::string("      --");
        spelling += entry.name;
        if (entry.value != nullptr)
            spelling += std::string(" ") + entry.value;
        std::string help = entry.help;
        if (entry.defaultValue != nullptr)
            help += std::string(" (default ") + entry.defaultValue + ")";
        text += helpEntry(spelling, help);
    }
    text +=
        helpEntry("      --", "the arguments after it are pictures, even when they begin with -");
    return text + kTail;
}

// Reads the arguments one after another; options that take a value find it here.
class Reader {
  public:
    // The answers of the apply calls are dropped, so a defaultValue must be text that its own
    // function accepts. Running before any argument is read, the defaults are overwritten by what
    // the user gives. The argument list is held by reference and must outlive the Reader.
    explicit Reader(const std::vector<std::string>& arguments) : arguments_(arguments) {
        for (const OptionEntry& entry : kOptions)
            if (entry.defaultValue != nullptr)
                entry.apply(parsed_.options, entry.name, entry.defaultValue);
    }

    Parsed read() {
        bool optionsEnded = false;
        while (next_ < arguments_.size() && parsed_.error.empty()) {
            const std::string& a = arguments_[next_++];
            // An empty argument and a lone "-" are too short to be options and go to positional(),
            // as does everything after "--". The tests for "--" and then for a second dash must
            // keep this order, or "--" would be looked up as a long option with no name.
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
    // Keeps the first error. An empty string means success, so use() can hand over the answer of
    // an entry's function unseen.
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

    // `entry` spelled `spelled`, its value joined to it ("--feed=7", "-f7") or the next argument.
    void use(const OptionEntry& entry, const std::string& spelled, const std::string* joined) {
        std::string value;
        if (entry.value != nullptr) {
            if (joined == nullptr && next_ >= arguments_.size())
                return fail(spelled + " needs a value");
            // The next argument is taken whatever it looks like: "-o -q" names a folder "-q".
            // Moving next_ on keeps read() from seeing the value again as an argument of its own.
            value = joined != nullptr ? *joined : arguments_[next_++];
        }
        fail(entry.apply(parsed_.options, spelled, value));
    }

    // read() has made sure of two dashes and at least one more character, so substr(2) is within
    // range even for "--=x", whose name is empty and matches no entry.
    void longOption(const std::string& a) {
        const std::size_t equals = a.find('=');
        const std::string spelled = a.substr(0, equals);
        const OptionEntry* entry = byName(spelled.substr(2));
        if (equals == std::string::npos) {
            if (entry == nullptr)
                return fail("unknown option '" + a + "'");
            return use(*entry, spelled, nullptr);
        }
        // A flag with a joined value, such as "--quiet=1", is refused here and not silently
        // accepted.
        if (entry == nullptr || entry->value == nullptr)
            return fail("unknown option '" + spelled + "' or one that takes no value");
        const std::string joined = a.substr(equals + 1);
        use(*entry, spelled, &joined);
    }

    // "-qo out" and "-oout": letters one after another, a value option taking the rest.
    void shortOptions(const std::string& a) {
        for (std::size_t i = 1; i < a.size() && parsed_.error.empty(); ++i) {
            const std::string spelled = std::string("-") + a[i];
            const OptionEntry* entry = byLetter(a[i]);
            if (entry == nullptr)
                return fail("unknown option '" + spelled + "'");
            if (entry->value == nullptr) {
                use(*entry, spelled, nullptr);
                continue;
            }
            // The rest of the argument is the value as it stands, an equals sign included: "-j4"
            // gives "4", but "-j=4" gives "=4", which parseCount refuses. With nothing left, as in
            // "-qo", use() turns to the next argument.
            const std::string rest = a.substr(i + 1);
            return use(*entry, spelled, rest.empty() ? nullptr : &rest);
        }
    }

    // Runs once all arguments are read, because these rules depend on several options whose order
    // on the command line is free.
    void check() {
        Options& o = parsed_.options;
        const bool describing = o.task == Task::Info || o.task == Task::Json;
        // Help and version need no pictures, so none of the rules below apply to them.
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
        // With a folder, all the names are pictures and `output` stays empty.
        if (!o.folder.empty()) {
            if (o.pictures.empty())
                fail("name at least one picture to convert");
            return;
        }
        // Without a folder there must be exactly two names, a picture and its output. -r with any
        // name is refused even then; with no names at all the message about a missing picture is
        // the more useful one.
        if (o.pictures.size() > 2 || (o.recursive && !o.pictures.empty()))
            fail(o.recursive ? "-r needs an output folder: -o FOLDER"
                             : "several pictures need an output folder: -o FOLDER");
        else if (o.pictures.size() < 2)
            fail(o.pictures.empty() ? "name a picture and the file to write"
                                    : "name the file to write, or a folder with -o FOLDER");
        else {
            // The last name is the output, and taking it off leaves one picture in the list.
            o.output = o.pictures.back();
            o.pictures.pop_back();
        }
    }

    const std::vector<std::string>& arguments_;
    std::size_t next_ = 0;
    Parsed parsed_;
};

} // namespace

std::string usage() { return helpText(); }

Parsed parseArguments(const std::vector<std::string>& arguments) {
    return Reader(arguments).read();
}

// The extension keeps its dot, so a name without one gives an empty string and FromName.
Format formatOfName(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    const std::string extension = dot == std::string::npos ? "" : lower(name.substr(dot));
    return extension == ".png" ? Format::Png : extension == ".bmp" ? Format::Bmp : Format::FromName;
}

// Only the last extension is replaced: "a.b.iff" becomes "a.b.png". A name whose one dot comes
// first is kept whole, so ".iff" becomes ".iff.png" and not a bare ".png". FromName counts as PNG
// here.
std::string outputName(const std::string& pictureName, Format format) {
    const std::size_t dot = pictureName.find_last_of('.');
    const std::string stem =
        dot == std::string::npos || dot == 0 ? pictureName : pictureName.substr(0, dot);
    return stem + (format == Format::Bmp ? ".bmp" : ".png");
}

} // namespace convert
