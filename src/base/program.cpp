/*
 * Defines the shared program path with a name to start from.
 */
#include "base/program.h"

const char *programPath = "lumorama";
