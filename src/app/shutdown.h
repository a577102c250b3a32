// The program's closing, the interrupt path, the signals and the command shell.
#pragma once

void CloseProgram();                    // what EndRun runs first: graphics off
void InstallSignalHandlers();
void RunCommandShell();
