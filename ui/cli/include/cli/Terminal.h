// SPDX-License-Identifier: MIT
// What the program needs of its console: whether standard error is a terminal, and the stop
// that a terminal, ssh or a service manager asks for.
#pragma once

#include "cli/Cli.h"

namespace cli {

// The exit code when a stop ends the program before anything was written: 128 + the signal's
// number on Linux (130 for SIGINT, 129 for SIGHUP, 143 for SIGTERM), 130 for every console
// event on Windows.
constexpr int EXIT_INTERRUPTED = 130;

bool StandardErrorIsTerminal();

// From now on, a stop asked for by the user or the system goes to `stop`:
// - Linux: SIGINT (Ctrl+C), SIGTERM (kill, a service stop, timeout) and SIGHUP (a closed
//   terminal, a dropped ssh session), taken by a thread of their own and blocked in every other
//   thread, so none cuts a transfer short. One that was ignored when the program started
//   (nohup, a background job) stays ignored. SIGPIPE is ignored: a reader that has gone makes
//   a write fail instead of ending the program in the middle of a block.
// - Windows: the console's Ctrl+C, Ctrl+Break, close, logoff and shutdown events, and, once an
//   update writes (WritingBegins), the end of the session as a hidden top-level window hears
//   of it: the system tells a program that loads user32 of a logoff or shutdown that way rather
//   than through the console handler. Before that, the system may end the program as it would:
//   nothing has been written.
// Before any erase the program ends at once (EXIT_INTERRUPTED): nothing was written. While
// blocks are written, the first stop says that the update stops after the current block, and
// the update does (exit code 3); any further one is ignored. The console's close, logoff and
// shutdown and the session's end end the process once their handler returns, so that handler
// holds on until the command has ended (CommandEnded), within the few seconds that the system
// allows it.
// Called first thing in main, before any other thread starts.
void InstallInterruptHandler(StopSignal& stop);

// An update is about to erase its first block. On Windows, from now on the end of the session
// is heard too (a hidden window on a thread of its own, made once). Nothing without a handler.
void WritingBegins();

// How many stops the handler has answered so far, its line for each written (the one that ends
// the program at once never returns).
unsigned StopsAnswered();

// The command has ended with `code`. Where a console event holds on for it, the program ends
// here with that code, what it wrote flushed; otherwise the caller returns from main as usual.
void CommandEnded(int code);

} // namespace cli
