#pragma once
// The job object this process may run in. A launcher, a terminal or the
// application itself may have put it there; a job that ends its processes
// when its last handle closes would end the setup together with the
// application the setup closes.
#include <windows.h>

#include <string_view>

#include "core/exit_status.h"
#include "sys/handle.h"

namespace ks {

// Whether this process belongs to a job.
[[nodiscard]] bool in_job();
// The limit flags the system reports for this process's own job: 0 when it
// reports none (Wine reports none, kill-on-close and breakaway included).
[[nodiscard]] DWORD job_limit_flags();

// In the process that started the run again outside its job: the continued
// process signals when it is about to close the application (which would end
// this process with the job), and waits for this process's end before it does.
class JobHandover {
 public:
  // `prefix`: the product's handover prefix; `continued_pid`: the process outside the job.
  JobHandover(std::string_view prefix, unsigned long continued_pid);
  // The continued process's status, or `ok` once it is about to close the application.
  [[nodiscard]] ExitStatus wait(HANDLE continued) const;

 private:
  unique_handle about_to_close_;  // an event the continued process sets
  unique_handle alive_;           // a mutex this process owns until it ends
};

// In the continued process, before it closes the application: lets the
// process that started it end first. Does nothing in any other process.
void release_job_starter(std::string_view prefix);

}  // namespace ks
