#pragma once
// A Windows path held as wide text, answering the few questions the setup asks
// of one by the system's rules ("C:\x" and "\\server\share" are full paths,
// "C:x" and "\x" are not). The standard library's path brings its locale
// conversions into the executable (about a megabyte), and the one built here
// takes "\\server\share" for a relative path.
#include <concepts>
#include <string>
#include <string_view>
#include <utility>

namespace ks {

class Path;
template <typename Other>
concept WidePath = !std::same_as<Other, Path> && std::constructible_from<Other, const std::wstring&> &&
                   requires(const Other& other) {
                     { other.native() } -> std::convertible_to<std::wstring_view>;
                   };

class Path {
 public:
  Path() = default;
  Path(std::wstring text) : text_(std::move(text)) {}
  Path(const wchar_t* text) : text_(text) {}
  // Another path type holding wide text converts both ways, so the tests can
  // keep the standard library's (the setup itself never includes it).
  template <WidePath Other>
  Path(const Other& other) : text_(std::wstring_view(other.native())) {}
  template <WidePath Other>
  operator Other() const { return Other(text_); }
  template <WidePath Other>
  friend bool operator==(const Path& a, const Other& b) { return a.native() == std::wstring_view(b.native()); }

  [[nodiscard]] const std::wstring& native() const { return text_; }
  [[nodiscard]] const wchar_t* c_str() const { return text_.c_str(); }
  [[nodiscard]] bool empty() const { return text_.empty(); }

  // The last component; empty for a root alone and for a path ending in a separator.
  [[nodiscard]] Path filename() const;
  // Without its last component and the separators before it; a root alone is its own parent.
  [[nodiscard]] Path parent_path() const;
  [[nodiscard]] bool has_filename() const { return !filename().empty(); }
  [[nodiscard]] bool has_parent_path() const { return !parent_path().empty(); }
  // Whether anything follows the root ("C:\", "\\server\").
  [[nodiscard]] bool has_relative_path() const;
  // A path that means the same whatever the working folder: a drive letter and
  // a separator ("C:\\x", "C:/x") or a server name and a separator
  // ("\\\\server\\share"); not "x", "C:x" (the drive's own working folder),
  // "\\x" (the working folder's drive) nor "\\\\server" alone.
  [[nodiscard]] bool is_absolute() const;

  friend bool operator==(const Path&, const Path&) = default;

 private:
  struct Root {
    std::size_t name_end = 0;   // "C:" or "\\server"
    bool has_separator = false;  // one separator right after the name (or alone)
    std::size_t end = 0;        // where the first component after the root starts
  };
  [[nodiscard]] Root root() const;

  std::wstring text_;
};

}  // namespace ks
