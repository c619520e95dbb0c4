/*
 * Picks the back-end from the setup state; the caller owns the returned object.
 */
#include "main/backend/backend.h"

#include "main/backend/demo_backend.h"
#include "main/backend/real_backend.h"

namespace ks {

std::unique_ptr<Backend> choose_backend(const SetupState& state) {
  if (state.demo()) return std::make_unique<DemoBackend>(demo_scenario());
  return std::make_unique<RealBackend>();
}

}  // namespace ks
