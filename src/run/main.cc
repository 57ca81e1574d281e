// actionname2txt: converts "actionname-e.dat" in the current directory into
// the text dump "actionname-e.txt" beside it. Arguments are not read.
#include "run/conversion_run.h"

int main() { return a2t::RunProgram(a2t::platform::Env::Default()); }
