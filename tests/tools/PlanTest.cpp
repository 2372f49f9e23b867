// The converter's planning, driven as the program drives it: which pictures the arguments stand
// for, where each goes, and which are refused before anything is read because a file of the
// user's would be lost.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>

#include "iffconvert/Batch.h"
#include "tools/TempFolder.h"

namespace {

using convert::Format;
using tooltest::TempFolder;

// The contents are what tell the formats apart in these tests: this one opens with the eight-byte
// PNG signature, the next with the two letters BM. File names are varied independently, so a test
// can put the bytes of one format under the name of another.
const std::string kPng = "\x89PNG\r\n\x1a\n and the rest";
const std::string kBmp = "BM and the rest";
const std::string kIff = "FORM\0\0\0\x04ILBM";

// The pictures are taken by value because each name is replaced by its path inside the temporary
// folder. An empty output or folder is passed on as empty, since joining it to the temporary
// folder would turn "not given" into a real path.
convert::Plan planOf(const TempFolder& t, std::vector<std::string> pictures,
                     const std::string& output, Format format = Format::FromName,
                     const std::string& folder = {}) {
    convert::Options o;
    for (std::string& p : pictures)
        p = t / p;
    o.pictures = pictures;
    o.output = output.empty() ? "" : t / output;
    o.folder = folder.empty() ? "" : t / folder;
    o.format = format;
    return convert::plan(o);
}

TEST(Plan, TheTwoNameFormNeedsAnExtensionThatTheFormatAgreesWith) {
    TempFolder t;
    t.write("pic.iff", kIff);
    // The rows that expect kUsage also fill in a planned format, but it is not compared: only a
    // plan that ends in kAllDone has its format and job checked.
    const struct {
        const char* output;
        Format format;
        convert::Status status;
        Format planned;
        const char* words; // in the usage error
    } cases[] = {
        {"out.bmp", Format::FromName, convert::kAllDone, Format::Bmp, ""},
        {"OUT.PNG", Format::Png, convert::kAllDone, Format::Png, ""},
        {"out.bmp", Format::Bmp, convert::kAllDone, Format::Bmp, ""},
        {"out", Format::FromName, convert::kUsage, Format::Png, "cannot tell the format"},
        {"out", Format::Bmp, convert::kUsage, Format::Png, "cannot tell the format"},
        {"spock.iff", Format::Png, convert::kUsage, Format::Png, "end it in .png or .bmp"},
        {"next_gen.png", Format::Bmp, convert::kUsage, Format::Png,
         "--format bmp does not agree with the name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const convert::Plan p = planOf(t, {"pic.iff"}, c.output, c.format);
        EXPECT_EQ(p.status, c.status);
        // The successful rows have empty words, and find("") answers 0 for any string, so this
        // line tests something only for the usage errors.
        EXPECT_NE(p.usageError.find(c.words), std::string::npos) << p.usageError;
        if (c.status == convert::kAllDone) {
            EXPECT_EQ(p.format, c.planned);
            ASSERT_EQ(p.jobs.size(), 1u);
            EXPECT_EQ(p.jobs[0].refusal, "");
        }
    }
}

TEST(Plan, AnExistingOutputIsReplacedOnlyWhenItIsOfTheFormatWritten) {
    TempFolder t;
    t.write("pic.iff", kIff);
    t.write("old.png", kPng);
    t.write("old.bmp", kBmp);
    t.write("notes.png", "my notes");
    t.write("picture.bmp", kPng);
    // The kind of an existing file is judged by its contents: picture.bmp holds PNG bytes and is
    // refused as a BMP, though its name fits. new.png and pic.png do not exist, so nothing stands
    // in their way.
    const struct {
        const char* output;
        const char* refusal; // words of it, or "" for none
    } cases[] = {
        {"new.png", ""},
        {"old.png", ""},
        {"old.bmp", ""},
        {"notes.png", "exists and is not a PNG file"},
        {"picture.bmp", "exists and is not a BMP file"},
        {"pic.png", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const convert::Plan p = planOf(t, {"pic.iff"}, c.output);
        ASSERT_EQ(p.jobs.size(), 1u);
        // An expected "" needs an exact comparison, because a search for an empty string would
        // succeed whatever the refusal said.
        if (*c.refusal == '\0')
            EXPECT_EQ(p.jobs[0].refusal, "");
        else
            EXPECT_NE(p.jobs[0].refusal.find(c.refusal), std::string::npos) << p.jobs[0].refusal;
    }
    // --no-clobber keeps the file, so nothing is refused.
    convert::Options keep;
    // The options are filled in by hand here, as planOf has no parameter for noClobber.
    keep.pictures = {t / "pic.iff"};
    keep.output = t / "notes.png";
    keep.noClobber = true;
    EXPECT_EQ(convert::plan(keep).jobs.at(0).refusal, "");
    EXPECT_EQ(t.read("notes.png"), "my notes");
}

TEST(Plan, NoOutputIsAPictureTheCommandReads) {
    TempFolder t;
    t.write("pics/tos.iff", kIff);
    t.write("pics/spock.png", kPng); // a PNG among the pictures, as a wildcard gives it
    t.write("pics/spock.iff", kIff);
    t.write("pics/misnamed.png", kIff);
    // With pics as the output folder, spock.png and misnamed.png would each be written onto
    // themselves, while tos.iff goes to the unused name pics/tos.png.
    const convert::Plan p = planOf(t, {"pics/tos.iff", "pics/spock.png", "pics/misnamed.png"}, "",
                                   Format::FromName, "pics");
    ASSERT_EQ(p.jobs.size(), 3u);
    EXPECT_EQ(p.jobs[0].refusal, "");
    EXPECT_NE(p.jobs[1].refusal.find("is the picture itself"), std::string::npos);
    EXPECT_NE(p.jobs[2].refusal.find("is the picture itself"), std::string::npos);

    // spock.iff would be written to pics/spock.png, which is the next argument. That file has a
    // PNG signature, so the rule for existing outputs alone would let it be replaced; the output
    // has to be compared with all the pictures, also those later in the list.
    const convert::Plan read =
        planOf(t, {"pics/spock.iff", "pics/spock.png"}, "", Format::FromName, "pics");
    ASSERT_EQ(read.jobs.size(), 2u);
    EXPECT_NE(read.jobs[0].refusal.find("is a picture this command reads"), std::string::npos)
        << read.jobs[0].refusal;
}

TEST(Plan, TwoPicturesOfOneNameClaimOneFile) {
    TempFolder t;
    t.write("a/pic.iff", kIff);
    t.write("b/pic.lbm", kIff);
    t.write("b/Pic.iff", kIff);
    // Only the stem goes into the output name, so pic.iff and pic.lbm from two folders both lead
    // to out/pic.png. The first in the order of the arguments gets it and the second is refused.
    const convert::Plan p =
        planOf(t, {"a/pic.iff", "b/pic.lbm", "b/Pic.iff"}, "", Format::FromName, "out");
    ASSERT_EQ(p.jobs.size(), 3u);
    EXPECT_EQ(p.jobs[0].output, t / "out/pic.png");
    EXPECT_EQ(p.jobs[0].refusal, "");
    EXPECT_NE(p.jobs[1].refusal.find("another picture of this name was written to"),
              std::string::npos);
    // Linux tells the names apart by case; Windows' clash of the two is in the converter's test.
    EXPECT_EQ(p.jobs[2].refusal, "");
}

TEST(Plan, FoldersAreWalkedOnceWithoutFollowingLinks) {
    TempFolder t;
    t.write("pics/one.iff", kIff);
    t.write("pics/sub/two.ilbm", kIff);
    t.write("pics/sub/notes.txt", "no picture");
    // Both folder links lead back to pics, so a walk that followed them would meet the same
    // pictures again under longer paths. The third link names a file, and that one does count as a
    // picture.
    ASSERT_EQ(::symlink("..", (t / "pics/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(".", (t / "pics/here").c_str()), 0);
    ASSERT_EQ(::symlink("one.iff", (t / "pics/linked.iff").c_str()), 0);
    convert::Options o;
    o.pictures = {t / "pics"};
    o.folder = t / "out";
    o.recursive = true;
    const convert::Plan p = convert::plan(o);
    std::vector<std::string> outputs;
    // The temporary folder's path and the slash after it are cut off, leaving names that are the
    // same on each run.
    for (const convert::Job& job : p.jobs)
        outputs.push_back(job.output.substr(t.path().size() + 1));
    // The order is compared too. The subfolder is kept below the output folder, and notes.txt
    // yields no job.
    EXPECT_EQ(outputs,
              (std::vector<std::string>{"out/linked.png", "out/one.png", "out/sub/two.png"}));
}

TEST(Plan, AFolderThatCannotBeWrittenIsOneProblemBeforeAnyJob) {
    TempFolder t;
    t.write("pic.iff", kIff);
    t.write("file", "a file");
    // The output folder named here is an ordinary file, which makes the whole run impossible: one
    // entry in problems stands for it, and no job is made that would fail later.
    const convert::Plan p = planOf(t, {"pic.iff"}, "", Format::FromName, "file");
    EXPECT_EQ(p.status, convert::kSomeFailed);
    EXPECT_TRUE(p.jobs.empty());
    ASSERT_EQ(p.problems.size(), 1u);
    EXPECT_NE(p.problems[0].find("cannot write into the folder"), std::string::npos);
}

} // namespace
