// Where a failure report places the failure, checked against the program's
// own symbol table and code: each system's tools read its kind of file.
#ifndef ACTIONNAME2TXT_TESTS_E2E_RAISE_SITE_H_
#define ACTIONNAME2TXT_TESTS_E2E_RAISE_SITE_H_

#include <string>

#include "support/program_runner.h"

namespace a2t::testing {

// Whether the symbol table and code of program can be read here.
bool CanReadSymbols(const std::string& program);

// The place that the report r shows is the last byte of a call of a2t's
// function `raiser` (such as "RaiseRangeError"), inside a function of
// program's symbol table: the function that raised the failure.
void ExpectRaisedBy(const RunResult& r, const std::string& program, const std::string& raiser);

}  // namespace a2t::testing

#endif  // ACTIONNAME2TXT_TESTS_E2E_RAISE_SITE_H_
