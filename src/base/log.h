// The log of storage reports: lumorama.log in the working directory while graphics are
// on, copied to the standard output at the end and deleted when empty.
#pragma once
#include <cstdio>

extern FILE *logStream;                 // lumorama.log while graphics are on; stderr otherwise
constexpr const char *LOG_NAME = "lumorama.log";
void OpenLog();
// Closes the log, copies it to stdout and deletes it when empty; false when it cannot
// be reopened. Does nothing (true) when the log was never opened.
bool CopyLog();
// CopyLog, and when it fails the reason on the standard error; false then.
bool CopyLogToOutput();
void ResetLog();
