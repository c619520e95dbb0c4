#include "main/backend/setup_names.h"

#include "main/backend/setup_state.h"

namespace ks {

ProductNames setup_names(const std::optional<Payload>& payload) {
  return product_names(payload ? payload->product : builtin_product());
}

std::string_view message_box_caption(const ProductNames& names, Language lang) {
  return names.name_in(lang);
}

}  // namespace ks
