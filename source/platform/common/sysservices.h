// What both platform layers do for the process without SDL: the fatal-signal handler and the stdout redirection
// (the folders of baselayer.h live beside them, folders.cpp).
#pragma once

// Installs one handler for SIGSEGV, SIGILL, SIGABRT and SIGFPE: a backtrace on stderr, the shell's quit hook, exit 1.
void sysInstallSignalHandlers(void);
void sysOnFatalSignal(int signalNumber);
// When the environment variable holds "TRUE" (in any case), stdout and stderr go to stdout.txt.
void sysRedirectStdoutBy(const char *variable);
