// One run of the program: one conversion from the fixed input file to the
// fixed output file in the current directory.
#ifndef ACTIONNAME2TXT_RUN_CONVERSION_RUN_H_
#define ACTIONNAME2TXT_RUN_CONVERSION_RUN_H_

#include "platform/env.h"

namespace a2t {

inline constexpr char kInputFileName[] = "actionname-e.dat";
inline constexpr char kOutputFileName[] = "actionname-e.txt";

// Loads the input, then writes the dump. A failure leaves it as raised; the
// output is not touched before the load has completed.
void RunConversion(platform::Env& env);

// The whole program: start-up, the conversion, and the one handler that
// reports any failure. Returns the exit status, 0 or 1. Every path ends in
// one of the two, a lack of memory at the very start included.
int RunProgram(platform::Env& env);

}  // namespace a2t

#endif  // ACTIONNAME2TXT_RUN_CONVERSION_RUN_H_
