
#include "support/module_test.h"

// A failed redraw is heard and read: the text of lastError and the error beep.

using UiTest = ModuleTest;

TEST(ErrorText, EveryCodeHasItsTextAndOthersAreMisc)
{
    const struct { int code; const char *text; } cases[] = {
        {ERR_NONE, ""}, {ERR_WRITE, "Write fail"}, {ERR_MISC, "Misc. error"},
        {8, "Misc. error"}, {255, "Misc. error"},
    };
    for (const auto &c : cases) {
        lastError = uint8_t(c.code);
        EXPECT_STREQ(ErrorText(), c.text) << c.code;
    }
    lastError = ERR_NONE;
}

TEST_F(UiTest, ARedrawThatFailsReportsAndOneThatWorksIsSilent)
{
    int i = Add(Gif("a.gif"), true);
    ImageRecord *record = imageTable.records[i];
    ASSERT_NE(record, nullptr);
    EXPECT_TRUE(DrawViewOrReport(record, 0, 0));
    EXPECT_EQ(CountPrefix("beep"), 0);

    // A block the row store cannot read back.
    int16_t kept = record->blocks[0];
    record->blocks[0] = int16_t(BUF_HANDLES - 1);
    EXPECT_FALSE(DrawViewOrReport(record, 0, 0));
    record->blocks[0] = kept;
    EXPECT_EQ(lastError, ERR_READ);
    std::vector<std::string> trace = Trace();
    ASSERT_GE(trace.size(), 2u);
    EXPECT_EQ(std::vector<std::string>(trace.end() - 2, trace.end()),
              (std::vector<std::string>{"message Read fail", "beep 1"}));
}
