
#include "support/viewer_run.h"

// Files dropped on the window, seen through the trace: each is taken as a name typed
// into Open, and the first one taken is decoded and shown.

namespace {

class DropRun : public ViewerRun {
protected:
    // "message Core avail" lines from index from on (to before `to`, -1: the end): one
    // for every picture decoded.
    static int Decoded(const RunResult &r, int from, int to = -1)
    {
        return CountFrom(r, "message Core avail", from) -
               (to < 0 ? 0 : CountFrom(r, "message Core avail", to));
    }

    // The events appear in this order from index from on.
    static bool Follow(const RunResult &r, int from, const std::vector<std::string> &events)
    {
        for (const std::string &e : events)
            if ((from = TraceFind(r, e, from)) < 0)
                return false;
        return true;
    }
};

// The title names the file without its directory, and comes with the picture, before
// its tones.
TEST_F(DropRun, ADroppedGifIsOpenedAndShown)
{
    Gifs({"a.gif", "more/b.gif"});
    RunResult r = Run({"a.gif"}, "wait 500\ndrop more/b.gif\nwait 1500\nkey b\nwait 1500\n");
    int start = TraceFind(r, "beep 2");
    EXPECT_TRUE(Follow(r, start, {"title b.gif - Lumorama", "beep 2", "message 2 Image(s)",
                                  "message image 1", "title a.gif - Lumorama"}))
        << TraceText(r);
    EXPECT_EQ(Decoded(r, start), 1) << TraceText(r);
    EXPECT_EQ(TraceFindPrefix(r, "prompt"), -1) << "a drop asks nothing\n" << TraceText(r);
}

// A file that is no GIF is refused as Open refuses a typed name, and so is one already
// open; the GIF files dropped with them are added, the first of them decoded and made
// current, the others left for later.
TEST_F(DropRun, DroppedFilesAreTakenAsNamesTypedIntoOpen)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    WriteFile(dir + "/notes.txt", "not a picture\n");
    const struct {
        const char *drop;
        std::vector<std::string> events;
        int count, decoded;
    } cases[] = {
        {"notes.txt", {"message Not found"}, 1, 0},
        {"missing.gif", {"message Not found"}, 1, 0},
        {"a.gif", {"message Duplicated"}, 1, 0},
        {"notes.txt b.gif",
         {"message Not found", "title b.gif - Lumorama", "message 2 Image(s)"}, 2, 1},
        {"c.gif a.gif b.gif",
         {"message Duplicated", "title c.gif - Lumorama", "message 3 Image(s)"}, 3, 1},
    };
    for (const auto &c : cases) {
        RunResult r = Run({"a.gif"}, std::string("wait 500\ndrop ") + c.drop + "\nwait 1500\n");
        int start = TraceFind(r, "beep 2");
        ASSERT_GE(start, 0) << TraceText(r);
        EXPECT_TRUE(Follow(r, start, c.events)) << c.drop << TraceText(r);
        EXPECT_EQ(Decoded(r, start + 1), c.decoded) << c.drop << TraceText(r);
        int count = 1;
        for (const std::string &line : r.trace)
            std::sscanf(line.c_str(), "message %d Image(s)", &count);
        EXPECT_EQ(count, c.count) << c.drop << TraceText(r);
        EXPECT_EQ(TraceFind(r, "beep 1"), -1) << c.drop << TraceText(r);
    }
}

// The files dropped after the first wait as not loaded: b.gif is decoded when Next
// shows it.
TEST_F(DropRun, TheOtherDroppedFilesAreDecodedWhenShown)
{
    Gifs({"a.gif", "b.gif", "c.gif"});
    RunResult r = Run({"a.gif"}, "wait 500\ndrop c.gif b.gif\nwait 1500\nkey n\nwait 1500\n");
    int start = TraceFind(r, "beep 2");
    int dropped = TraceFind(r, "title c.gif - Lumorama", start);
    ASSERT_GE(dropped, 0) << TraceText(r);
    EXPECT_EQ(Decoded(r, start, dropped), 1) << "only c.gif decoded at the drop\n" << TraceText(r);
    EXPECT_EQ(Decoded(r, dropped), 1) << TraceText(r);
    EXPECT_TRUE(Follow(r, dropped, {"message image 3", "title b.gif - Lumorama"})) << TraceText(r);
}

// More files dropped than a list holds are said to be too many, as on the command line;
// the first 150 are taken.
TEST_F(DropRun, TooManyDroppedFilesAreSaid)
{
    Gifs({"a.gif", "b.gif"});
    for (int count : {150, 151, 1000}) {
        std::string drop = "drop";
        for (int i = 0; i < count; i++) {
            std::string name = "many" + std::to_string(i) + ".gif";
            if (!FileExists(dir + "/" + name)) {
                ASSERT_EQ(symlink("b.gif", (dir + "/" + name).c_str()), 0);
            }
            drop += " " + name;
        }
        RunResult r = Run({"a.gif"}, "wait 500\n" + drop + "\nwait 1500\n");
        bool said = TraceFind(r, "message Too many files (> 150)") >= 0;
        EXPECT_EQ(said, count > 150) << count << TraceText(r);
        EXPECT_NE(TraceFind(r, "title many0.gif - Lumorama"), -1) << count << TraceText(r);
        EXPECT_NE(TraceFind(r, "message 150 Image(s)"), -1) << count << TraceText(r);
    }
}

}  // namespace
