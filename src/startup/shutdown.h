// The log, the one shutdown path, signals and the command shell.
#pragma once
#include <cstdio>

extern FILE *logStream;                 // lumorama.log while graphics are on; stderr otherwise
constexpr const char *LOG_NAME = "lumorama.log";
void OpenLog();
// Closes the log, copies it to stdout and deletes it when empty; false when it cannot
// be reopened. Does nothing (true) when the log was never opened.
bool CopyLog();
void CopyLogToOutput();                 // exits 255 when the log cannot be reopened
void ShutdownProgram();
void InstallSignalHandlers();
void RunCommandShell();
void ResetShutdown();
