#pragma once
// One piece of a log line, held by reference until the line is written. A call
// site passes its pieces as they are (a literal, a path, a number) instead of
// building a string: nothing is copied when no log is kept, and each call
// stays a few instructions in an executable that counts its bytes.
#include <concepts>
#include <cstdint>
#include <string>
#include <string_view>

#include "core/path.h"

namespace ks {

template <typename T>
concept LogNumber = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                    !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> && !std::same_as<T, char16_t> &&
                    !std::same_as<T, char32_t>;

class LogPart {
 public:
  LogPart(const char* text) : LogPart(std::string_view(text)) {}
  LogPart(std::string_view text) : kind_(Kind::text), size_(text.size()), text_(text.data()) {}
  LogPart(const std::string& text) : LogPart(std::string_view(text)) {}
  LogPart(const wchar_t* text) : LogPart(std::wstring_view(text)) {}
  LogPart(std::wstring_view text) : kind_(Kind::wide), size_(text.size()), wide_(text.data()) {}
  LogPart(const std::wstring& text) : LogPart(std::wstring_view(text)) {}
  LogPart(const Path& path) : LogPart(std::wstring_view(path.native())) {}
  template <LogNumber N>
  LogPart(N number)
      : kind_(number < 0 ? Kind::negative : Kind::number),
        number_(number < 0 ? 0 - static_cast<std::uint64_t>(number) : static_cast<std::uint64_t>(number)) {}

  // Eight upper-case hexadecimal digits after "0x": codes as Windows prints them.
  [[nodiscard]] static LogPart hex(std::uint32_t code) {
    LogPart part(std::string_view{});
    part.kind_ = Kind::hex;
    part.number_ = code;
    return part;
  }

  // Wide text in UTF-8 (ill-formed UTF-16 as U+FFFD), numbers in decimal.
  void append_to(std::string& line) const;

 private:
  enum class Kind : std::uint8_t { text, wide, number, negative, hex };
  Kind kind_;
  std::size_t size_ = 0;
  union {
    const char* text_;
    const wchar_t* wide_;
    std::uint64_t number_;
  };
};

// The parts one after the other.
[[nodiscard]] std::string join_log_parts(std::initializer_list<LogPart> parts);

}  // namespace ks
