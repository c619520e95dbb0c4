#pragma once
// A setup started inside a job (the application's, a launcher's) must not die
// with the application it closes: it goes on in a copy of itself started
// outside the job, where the job allows that.
#include <optional>

#include "core/exit_status.h"
#include "core/switches.h"
#include "payload/product_names.h"

namespace ks {

// Nothing when this process runs in no job, or in one it may not leave: the
// run goes on here (and refuses to close the application). Otherwise the run
// went on in a process outside the job, and this is the status to end with:
// that process's own, or 0 once it is about to close the application, which
// would end this process with the job.
[[nodiscard]] std::optional<ExitStatus> continue_outside_job(const Switches& switches, const ProductNames& names);

}  // namespace ks
