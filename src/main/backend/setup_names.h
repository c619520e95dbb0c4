#pragma once
// The names this run gives the machine and shows as its own: the packed
// product's; a setup without one (the demo) keeps our own product's.
#include <optional>
#include <string_view>

#include "core/texts.h"
#include "payload/container.h"
#include "payload/product_names.h"

namespace ks {

[[nodiscard]] ProductNames setup_names(const std::optional<Payload>& payload);

// A message box's caption: the product's name in the screen's language.
[[nodiscard]] std::string_view message_box_caption(const ProductNames& names, Language lang);

}  // namespace ks
