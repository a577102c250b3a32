// The program's entry: the start-up sequence, returning the exit status.
#pragma once
int RunProgram(int argc, char **argv);
