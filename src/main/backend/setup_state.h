#pragma once
// What one run of the setup knows about itself, shared by every command and
// worker: fixed at start-up except the last install folder and two flags.
#include <atomic>
#include <expected>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "core/path.h"
#include "core/switches.h"
#include "core/texts.h"
#include "main/backend/slim_lock.h"
#include "payload/container.h"
#include "payload/product_names.h"

namespace ks {

class SetupState {
 public:
  SetupState(Switches switches, std::optional<Payload> payload, Language lang,
             Path webview_data_dir);
  SetupState(const SetupState&) = delete;
  SetupState& operator=(const SetupState&) = delete;

  const Switches& switches() const { return switches_; }
  const Product& product() const { return product_; }
  const ProductNames& names() const { return names_; }
  const std::optional<Payload>& payload() const { return payload_; }
  Language lang() const { return lang_; }
  const Path& webview_data_dir() const { return webview_data_dir_; }
  bool demo() const { return demo_; }

  // The one job's hold on the busy flag: it clears the flag when it goes, on
  // every way out, or earlier through `end`. Empty when another job held it.
  class JobClaim {
   public:
    JobClaim(JobClaim&& other) noexcept : busy_(std::exchange(other.busy_, nullptr)) {}
    JobClaim& operator=(JobClaim&&) = delete;
    ~JobClaim() { end(); }
    explicit operator bool() const { return busy_ != nullptr; }
    void end() {
      if (busy_) std::exchange(busy_, nullptr)->store(false);
    }

   private:
    friend SetupState;
    explicit JobClaim(std::atomic<bool>* busy) : busy_(busy) {}
    std::atomic<bool>* busy_;
  };

  // A plain read, enough for the close guard: a close that races the end of a job may win.
  bool busy() const { return busy_.load(); }
  // Admits one job at a time.
  [[nodiscard]] JobClaim begin_job() { return JobClaim(busy_.exchange(true) ? nullptr : &busy_); }

  [[nodiscard]] std::optional<Path> last_install_dir() const;
  void set_last_install_dir(const Path& dir);

 private:
  const Switches switches_;
  const std::optional<Payload> payload_;
  const Product product_;
  const ProductNames names_;
  const Language lang_;
  const Path webview_data_dir_;
  const bool demo_;
  std::atomic<bool> busy_{false};
  mutable SlimLock last_install_dir_lock_;
  std::optional<Path> last_install_dir_;
};

struct InstalledView {
  std::string dir;
  std::optional<std::string> version;
};

// The record the page reads, its members in the page's order.
nlohmann::ordered_json make_setup_record(const SetupState& state, std::string_view mode,
                                         const std::optional<InstalledView>& installed, std::string_view relation,
                                         std::string_view dir, bool desktop);

}  // namespace ks
