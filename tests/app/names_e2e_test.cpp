// Names in and out for the shell: -i reads further names from standard input, x marks
// the current picture, -o prints the marked names at the end, -z separates both by NUL
// bytes. The marked names on the standard output are what a pipe gets.
#include "support/viewer_run.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {

// Marks every picture of a run of n, from the first on, and ends as Exit does.
std::string MarkAll(int n)
{
    std::string script = "wait 500\n";
    for (int i = 0; i < n; i++)
        script += "key x\nwait 300\nkey n\nwait 500\n";
    return script + "close\n";
}

}  // namespace

class NamesRun : public ViewerRun {
protected:
    RunOptions Input(const std::string &text)
    {
        RunOptions options;
        options.stdinPath = dir + "/names.in";
        WriteFile(options.stdinPath, text);
        return options;
    }
};

// The names from standard input come after the arguments, with their checks: a missing
// name is named on the standard error, a file that is no GIF is passed over, an empty
// line is no name, a folder opens its GIF files.
TEST_F(NamesRun, InputNamesFollowTheArgumentsWithTheChecksOfNamesGiven)
{
    Gifs({"b.gif", "a.gif", "sub/c.gif"});
    WriteFile(dir + "/not.txt", "plain text\n");
    RunResult r = Run({"-ns", "-i", "-o", "b.gif"}, MarkAll(3),
                      Input("a.gif\n\nmissing.gif\nnot.txt\nsub\n"));
    EXPECT_EQ(r.out, "b.gif\na.gif\nsub/c.gif\n") << TraceText(r);
    EXPECT_NE(r.err.find("missing.gif: No such file or directory\n"
                         "file `missing.gif' not found (or not GIF)\n"), std::string::npos)
        << r.err;
    EXPECT_EQ(r.err.find("not.txt"), std::string::npos) << r.err;
    EXPECT_EQ(TraceCount(r, "message Marked"), 3) << TraceText(r);

    // Without -o nothing is printed; without -i standard input is not read.
    RunResult quiet = Run({"-ns", "b.gif"}, MarkAll(2), Input("a.gif\n"));
    EXPECT_EQ(quiet.out, "");
    EXPECT_EQ(TraceCount(quiet, "message Marked"), 1) << "one picture only\n" << TraceText(quiet);
}

// A folder read from standard input is taken as one named on the command line: with
// -r its subfolders too.
TEST_F(NamesRun, AnInputFolderIsWalkedWithR)
{
    Gifs({"sub/a.gif", "sub/deep/b.gif"});
    RunResult r = Run({"-ns", "-i", "-o", "-r"}, MarkAll(2), Input("sub\n"));
    EXPECT_EQ(r.out, "sub/a.gif\nsub/deep/b.gif\n") << r.err << TraceText(r);
    RunResult flat = Run({"-ns", "-i", "-o"}, MarkAll(1), Input("sub\n"));
    EXPECT_EQ(flat.out, "sub/a.gif\n") << flat.err << TraceText(flat);
}

// With -z a name may hold a newline: it is opened whole and printed back NUL-separated.
// Without -z the same input is split at the newline into two missing names.
TEST_F(NamesRun, NulSeparatedNameWithANewlineIsOpenedAndPrintedWhole)
{
    Gifs({"a.gif", "two\nlines.gif"});
    std::string input("two\nlines.gif\0a.gif\0", 20);
    RunResult z = Run({"-ns", "-i", "-o", "-z"}, MarkAll(2), Input(input));
    EXPECT_EQ(z.out, input) << TraceText(z);
    EXPECT_EQ(z.err.find("not found"), std::string::npos) << z.err;

    RunResult lines = Run({"-ns", "-i", "-o"}, MarkAll(1), Input("two\nlines.gif\na.gif\n"));
    EXPECT_EQ(lines.out, "a.gif\n") << TraceText(lines);
    EXPECT_NE(lines.err.find("file `two' not found"), std::string::npos) << lines.err;
    EXPECT_NE(lines.err.find("file `lines.gif' not found"), std::string::npos) << lines.err;
}

// An input that never ends (yes a.gif | lumorama -i) is read only until the list is
// full: the run starts with the design's limit and its message.
TEST_F(NamesRun, AnEndlessInputIsReadOnlyUntilTheListIsFull)
{
    Gifs({"a.gif"});
    std::string fifo = dir + "/names.fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::atomic<bool> done{false};
    std::thread producer([&] {
        int fd = open(fifo.c_str(), O_RDWR | O_NONBLOCK);
        const std::string line = "a.gif\n";
        while (!done) {
            pollfd p = {fd, POLLOUT, 0};
            if (poll(&p, 1, 100) > 0 && write(fd, line.data(), line.size()) < 0 && errno != EAGAIN)
                break;
        }
        close(fd);
    });
    RunOptions options;
    options.stdinPath = fifo;
    RunResult r = Run({"-q", "-ns", "-i"}, "wait 300\n", options);
    done = true;
    producer.join();
    EXPECT_EQ(r.status, 0) << r.err << TraceText(r);
    EXPECT_NE(r.err.find("Too many files (> 150)"), std::string::npos) << r.err;
    EXPECT_GE(TraceFindPrefix(r, "title a.gif"), 0) << TraceText(r);
}

// A terminal or an empty input adds nothing; with no names at all the run ends as one
// in a folder without GIF files does.
TEST_F(NamesRun, TerminalOrEmptyInputAddsNothing)
{
    Gifs({"a.gif"});
    WriteFile(dir + "/empty.in", "");
    for (const std::string &input : {std::string("/dev/ptmx"), dir + "/empty.in"}) {
        RunOptions options;
        options.stdinPath = input;
        RunResult r = Run({"-i", "-o", "a.gif"}, MarkAll(1), options);
        EXPECT_EQ(r.out, "a.gif\n") << input << "\n" << TraceText(r);

        RunResult none = RunViewer(dir, {"-q", "-i"}, "", options);
        EXPECT_EQ(none.status, 1) << input;
        EXPECT_NE(none.err.find("No GIF files found!"), std::string::npos) << none.err;
    }
}

// x marks and unmarks, the title says so, and a mark stays with its picture when
// another is closed.
TEST_F(NamesRun, MarksShowInTheTitleAndFollowTheirEntriesWhenOneIsClosed)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"-o", "a.gif", "b.gif", "c.gif"},
                      "wait 500\nkey n\nwait 500\nkey x\nwait 300\nkey x\nwait 300\nkey x\n"
                      "wait 300\nkey n\nwait 500\nkey x\nwait 300\nkey b\nwait 500\nkey b\n"
                      "wait 500\nkey c\nwait 1000\nclose\n");
    EXPECT_TRUE(InOrder(r, {"title b.gif - Lumorama", "message Marked",
                            "title b.gif [marked] - Lumorama", "message Unmarked",
                            "title b.gif - Lumorama", "message Marked",
                            "title b.gif [marked] - Lumorama", "title c.gif - Lumorama",
                            "title c.gif [marked] - Lumorama", "title b.gif [marked] - Lumorama",
                            "title a.gif - Lumorama", "message 2 image(s)",
                            "title b.gif [marked] - Lumorama"}))
        << TraceText(r);
    EXPECT_EQ(r.out, "b.gif\nc.gif\n") << TraceText(r);
}

// The names marked in the start-up picker are the viewer's marks.
TEST_F(NamesRun, PickerMarksAreTheViewersMarks)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunOptions options;
    options.configLines = {"greeting = no"};
    RunResult r = RunViewer(dir, {"-o", "a.gif", "b.gif", "c.gif"},
                            "wait 500\nkey ENTER\nwait 300\nkey DOWN\nwait 300\nkey ENTER\n"
                            "wait 300\nkey l\nwait 1500\nkey n\nwait 500\nkey x\nwait 300\n"
                            "close\n", options);
    EXPECT_EQ(r.status, 0);
    EXPECT_GE(TraceFind(r, "title a.gif [marked] - Lumorama"), 0) << TraceText(r);
    EXPECT_EQ(r.out, "a.gif\n") << "c.gif was unmarked\n" << TraceText(r);
}
