// A clean row store in a temporary current directory, with the log in a file of its own.
#pragma once
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "base/errors.h"
#include "base/log.h"
#include "base/program.h"
#include "base/settings.h"
#include "platform/devices/devices.h"
#include "platform/platform.h"
#include "store/emsaccess.h"
#include "store/images.h"
#include "store/rowstore.h"
#include "support/e2e.h"

struct StoreTest : testing::Test {
    std::string dir, oldDir;
    FILE *savedLog = nullptr;
    FILE *log = nullptr;

    void SetUp() override
    {
        // The store and what it stands on, as the program starts them.
        ResetPlatform();
        ResetSettings();
        ResetErrors();
        ResetLog();
        CloseBuf();
        ResetEmsAccess();
        ResetImageTable();
        ResetEmm(4096);
        char cwd[4096];
        oldDir = getcwd(cwd, sizeof cwd) ? cwd : "/tmp";
        dir = MakeTempDir();
        ASSERT_EQ(chdir(dir.c_str()), 0);
        savedLog = logStream;
        NewLog();
    }

    void TearDown() override
    {
        // The store is closed first, while the manager it was opened over is still in place.
        CloseBuf();
        ResetEmsAccess();
        ResetEmm(-1);
        ResetSettings();
        ResetErrors();
        // logStream is moved off the log before the file is closed, so it does not point to a
        // closed stream.
        logStream = savedLog;
        std::fclose(log);
        if (chdir(oldDir.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << oldDir;
        RemoveTree(dir);
    }

    // Starts an empty log; text in the former one is lost.
    void NewLog()
    {
        if (log)
            std::fclose(log);
        log = std::tmpfile();
        logStream = log;
    }

    std::string LogText()
    {
        std::fflush(log);
        long end = std::ftell(log);
        std::string text(size_t(end), '\0');
        std::rewind(log);
        size_t got = std::fread(text.data(), 1, text.size(), log);
        text.resize(got);
        // Back to the end, so that later log lines append; C also requires a reposition between
        // reading and writing one stream.
        std::fseek(log, 0, SEEK_END);
        return text;
    }

    // A manager of `pages` pages and a store of kind 2 over it.
    int InitWithPages(int pages)
    {
        CloseBuf();
        ResetEmsAccess();
        ResetEmm(pages);
        return InitBuf(STORE_EMS);
    }

    // Seed 0 starts x at 1, the first step gives 1103527590, and bits 16 to 23 give 198. A shorter
    // pattern is a prefix of a longer one with the same seed.
    static std::vector<uint8_t> Pattern(unsigned size, unsigned seed)
    {
        std::vector<uint8_t> bytes(size);
        uint32_t x = seed * 2654435761u + 1;
        for (uint8_t &b : bytes) {
            x = x * 1103515245u + 12345u;
            b = uint8_t(x >> 16);
        }
        return bytes;
    }

    // Writes the whole pattern of the seed; true when it was taken.
    static bool Fill(int handle, unsigned size, unsigned seed)
    {
        std::vector<uint8_t> bytes = Pattern(size, seed);
        return WriteBuf(handle, bytes.data(), 0, size) == int(size);
    }

    static bool Holds(int handle, unsigned size, unsigned seed)
    {
        std::vector<uint8_t> bytes(size);
        // A short read fails before any bytes are compared.
        return ReadBuf(handle, bytes.data(), 0, size) == int(size) && bytes == Pattern(size, seed);
    }
};
