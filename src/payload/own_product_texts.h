#pragma once
// Our own product's page texts (product/korvena-texts.json), compressed into
// the image by ks-texts: every language's tagline and facts are several times
// the size of the rest of the names table.
#include "core/compressed_text.h"

namespace ks {

// Generated at build time.
[[nodiscard]] CompressedText compressed_own_product_texts();

}  // namespace ks
