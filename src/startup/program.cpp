/*
 * Holds the name PrintUsage shows until RunProgram stores argv[0].
 */
#include "startup/program.h"

const char *programPath = "lumorama";
