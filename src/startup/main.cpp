/*
 * Ends the process through PlatformExit with the status RunProgram returns.
 */
#include "platform/platform.h"
#include "startup/startup.h"

int main(int argc, char **argv)
{
    PlatformExit(RunProgram(argc, argv));
}
