// Arbitrary bytes through the parsers of the program's own text formats: the
// configuration file (read from a file, as at start-up), the driver file and the
// headless driver's script. The first byte chooses the format. Every input must end in
// a result or a refusal, with settings and commands that stay in their ranges.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/config.h"
#include "base/program.h"
#include "base/settings.h"
#include "platform/display/driver.h"

namespace {

// Stays empty until the first input that arrives, and that emptiness is the sign that the set-up
// is still to be done.
std::string configFile;

void Cleanup()
{
    std::remove(configFile.c_str());
}

// Aborts, so that the fuzzer records the input as a crash; abort runs no atexit handlers, so the
// file stays behind.
void Fail(const char *what)
{
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

// Looks at the global settings as well as the result, so it must run straight after the reading it
// checks.
void CheckConfig(const ConfigResult &result)
{
    if (result.status != 0 && result.status != EXIT_FAILURE_255)
        Fail("configuration: unexpected status");
    // -1 means that no resolution was chosen.
    if (result.resolutionChoice < -1 || result.resolutionChoice > 4)
        Fail("configuration: resolution out of range");
    if (result.driver.size() > size_t(CONFIG_TEXT_MAX) ||
        settings.bufferDirectory.size() > size_t(CONFIG_TEXT_MAX))
        Fail("configuration: a value past its limit was taken");
    if (settings.storageKind != 2 && settings.storageKind != 3)
        Fail("configuration: storage kind out of range");
}

// Equal times pass: 0, 5, 5 is in order, 5, 3 is not. As last starts at 0, a negative time fails
// too.
void CheckScript(const std::vector<ScriptCommand> &commands, long endTime)
{
    long last = 0;
    for (const ScriptCommand &command : commands) {
        if (command.time < last || command.time > endTime)
            Fail("script: commands out of time order");
        last = command.time;
        // The test for two dots is broad: a name such as a..b fails as well.
        if (command.kind == SCRIPT_SNAP &&
            (command.name.empty() || command.name.find('/') != std::string::npos ||
             command.name.find("..") != std::string::npos))
            Fail("script: a snapshot name outside the snapshot directory");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (configFile.empty()) {
        configFile = "/tmp/lumorama-fuzz-" + std::to_string(getpid()) + ".cfg";
        std::atexit(Cleanup);
    }
    // Without a first byte there is no format to choose, and data[0] would lie outside the input.
    if (size == 0)
        return 0;
    // Built from pointer and length, so NUL bytes inside the input reach the parsers.
    std::string text(reinterpret_cast<const char *>(data) + 1, size - 1);
    // A first byte of 7 gives 1, the driver file.
    switch (data[0] % 3) {
    case 0: {
        FILE *file = std::fopen(configFile.c_str(), "wb");
        if (!file || std::fwrite(text.data(), 1, text.size(), file) != text.size())
            Fail("cannot write the configuration file");
        // Closing flushes the buffered bytes, which the reader would otherwise miss.
        std::fclose(file);
        // A configuration line changes only the setting it names, so values from an earlier input
        // would otherwise carry over.
        ResetSettings();
        CheckConfig(ReadConfigFile(configFile));
        break;
    }
    case 1: {
        DriverConfig config;
        std::string error;
        if (!DriverParse(text, config, error) && error.empty())
            Fail("driver file: a refusal without a reason");
        break;
    }
    case 2: {
        std::vector<ScriptCommand> commands;
        long endTime = 0;
        std::string error;
        if (ParseScript(text, commands, &endTime, error))
            CheckScript(commands, endTime);
        else if (error.empty())
            Fail("script: a refusal without a reason");
        break;
    }
    }
    return 0;
}
