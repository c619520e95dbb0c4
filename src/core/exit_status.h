#pragma once

namespace ks {

// Every way a run of the setup can end, as the process's exit status.
enum class ExitStatus : int {
  ok = 0,                // also: the uninstaller copy was started, another setup runs, no payload
  failed = 1,            // the relaunch or a silent run failed
  unreadable_payload = 2,
  runtime_missing = 3,
  window_failed = 101,
};

}  // namespace ks
