#pragma once
// The job object this process may run in. A launcher, a terminal or the
// application itself may have put it there; a job that ends its processes
// when its last handle closes would end the setup together with the
// application the setup closes.
#include <cstdint>
#include <string>
#include <string_view>

namespace ks {

// Whether this process belongs to a job.
[[nodiscard]] bool in_job();
// The limit flags the system reports for this process's own job; 0 when it reports none.
[[nodiscard]] std::uint32_t job_limit_flags();

// The event that the process started outside the job (`continued_pid`) sets
// just before it closes the application; `prefix` is the product's handover prefix.
[[nodiscard]] std::wstring outside_job_event_name(std::string_view prefix, unsigned long continued_pid);

// In a process started outside its starter's job, before it closes the
// application: lets the starter end first and waits a few seconds for it, so
// that the job does not take it down with the application. Does nothing in
// any other process.
void release_job_starter(std::string_view prefix);

}  // namespace ks
