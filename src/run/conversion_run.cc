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

int RunProgram(PlatformSource platform) {
  try {
    // Every lack of memory, in our code or in the library's, is an
    // EOutOfMemory; the first use of the platform fixes the code page.
    std::set_new_handler(&RaiseOutOfMemory);
    RunConversion(platform());
    return 0;
  } catch (const Exception& e) {
    return ReportUnhandledFailure(platform(), {e.KindName(), e.Message(), e.Address()});
  } catch (const std::bad_alloc&) {
    return ReportUnhandledFailure(platform(), {"EOutOfMemory", "Out of memory", nullptr});
  } catch (const std::exception& e) {
    return ReportUnhandledFailure(platform(), {"Exception", e.what(), nullptr});
  } catch (...) {
    return ReportUnhandledFailure(platform(), {"Exception", "Unknown exception", nullptr});
  }
}

}  // namespace a2t
