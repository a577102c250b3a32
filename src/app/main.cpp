
/*
 * Hands RunProgram's status to EndRun, so early returns close down too.
 */
#include "app/startup.h"
#include "base/ending.h"

int main(int argc, char **argv)
{
    EndRun(RunProgram(argc, argv));
}
