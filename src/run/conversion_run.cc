#include "run/conversion_run.h"

#include <exception>
#include <new>

#include "dump/text_dump.h"
#include "failure/failure.h"
#include "run/failure_report.h"
#include "table/action_file_reader.h"
#include "table/action_table.h"

namespace a2t {

void RunConversion(platform::Env& env) {
  TActionNameFile table(env);
  LoadFromFile(table, env, kInputFileName);
  SaveToTextFile(table, env, kOutputFileName);
}

namespace {

// The kind, message and raise site of the failure being handled. Rethrown in
// place, not copied: under a lack of memory nothing here may allocate. The
// facts point into the failure, which lives until its handler ends.
FailureFacts FactsOfTheCurrentFailure() {
  try {
    throw;
  } catch (const Exception& e) {
    return {e.KindName(), e.Message(), e.Address()};
  } catch (const std::bad_alloc&) {
    return {"EOutOfMemory", "Out of memory", nullptr};
  } catch (const std::exception& e) {
    return {"Exception", e.what(), nullptr};
  } catch (...) {
    return {"Exception", "Unknown exception", nullptr};
  }
}

// Memory ran out before a failure could be raised: the report is made
// directly, with this check as the failure address.
__attribute__((noinline)) FailureFacts OutOfMemoryAtStart() {
  return {"EOutOfMemory", "Out of memory", A2T_RAISE_SITE()};
}

}  // namespace

int RunProgram(platform::Env& env) {
  if (!ReserveMemoryForTheFailure()) return ReportUnhandledFailure(env, OutOfMemoryAtStart());
  try {
    // Every lack of memory, in our code or in the library's, is an
    // EOutOfMemory.
    std::set_new_handler(&RaiseOutOfMemory);
    if (!env.Start()) RaiseOutOfMemory();
    RunConversion(env);
    return 0;
  } catch (...) {
    if (env.DebuggerTakesFailures()) throw;
    return ReportUnhandledFailure(env, FactsOfTheCurrentFailure());
  }
}

}  // namespace a2t
