// The log, the one shutdown path, signals and the command shell.
#pragma once
#include <cstdio>

extern FILE *logStream;                 // lumorama.log while graphics are on; stderr otherwise
void OpenLog();
void CopyLogToOutput();                 // exits 255 when the log cannot be reopened
void ShutdownProgram();
void InstallSignalHandlers();
void RunCommandShell();
