#pragma once
// The account this process runs as, read from its token.
#include <string>

namespace ks {

// The string form of the process token's user SID ("S-1-5-21-...-1001"); empty
// when the system does not say (it always lets a process query its own token).
[[nodiscard]] std::string process_user_sid();

// Whether a window of this process can be seen at all: false in a service's
// window station, where a message box would wait for a click that never comes.
[[nodiscard]] bool window_station_visible();

}  // namespace ks
