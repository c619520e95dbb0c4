// Apart from start-up, so the runtime prompt can be linked without the embedded payload.
#include "main/startup.h"

namespace ks {

std::string message_box_caption(std::string_view lang) { return lang == "tr" ? "Korvena Reza" : "Korvena Dazed"; }

}  // namespace ks
