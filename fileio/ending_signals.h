#pragma once

#include <string>

namespace tarnwick::ending_signals {

// A signal that would end the program (any catchable one whose action is the default: SIGTERM,
// SIGHUP, SIGQUIT, SIGPIPE, SIGUSR1, SIGALRM, the real-time ones...) must not end it half-way
// through writing a file over, nor leave a temporary file of ours behind. While a Deferral lives,
// such a signal only marks itself; the work sees Caught(), puts things back, and the program ends
// as the signal would have ended it once the last Deferral goes. A fault (a SIGSEGV the program
// caused) cannot wait and ends it at once. Signals that were ignored or handled otherwise when
// this was first used stay so. Handlers are installed on first use, for the whole process, so
// that a signal taken by any thread is seen.
class Deferral {
  public:
    Deferral();
    ~Deferral();  // ends the program here when a signal came meanwhile
    Deferral(const Deferral&) = delete;
    Deferral& operator=(const Deferral&) = delete;
};

// A signal came during the current Deferral: stop, and leave things as they were.
bool Caught();

// The one temporary name that a signal removes before it ends the program (false when it is
// 256 bytes or longer). Set and cleared inside a Deferral; folder stays open meanwhile.
bool KeepName(int folder, const std::string& name);
void ForgetName();

}  // namespace tarnwick::ending_signals
