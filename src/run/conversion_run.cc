#include "run/conversion_run.h"

#include <exception>
#include <new>

#include "run/failure.h"
#include "run/failure_report.h"
#include "table/action_table.h"

namespace a2t {

void RunConversion(platform::Env& env) {
  TActionNameFile table(env);
  table.LoadFromFile(kInputFileName);
  table.SaveToTextFile(kOutputFileName);
}

namespace {

// The failure's kind, message and raise site. The exception pointer keeps
// the failure, and so the message, alive while it is reported.
FailureFacts FactsOf(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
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

}  // namespace

int RunProgram(PlatformSource platform) {
  try {
    // Every lack of memory, in our code or in the library's, is an
    // EOutOfMemory; the first use of the platform fixes the code page.
    std::set_new_handler(&RaiseOutOfMemory);
    RunConversion(platform());
    return 0;
  } catch (...) {
    if (platform().DebuggerTakesFailures()) throw;
    const std::exception_ptr failure = std::current_exception();
    return ReportUnhandledFailure(platform(), FactsOf(failure));
  }
}

}  // namespace a2t
