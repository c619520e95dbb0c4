/*
 * Writes the tagged pieces of a log line into one string, in order: the kind decides which union
 * member is read and how it is spelled.
 */
#include "core/log_part.h"

#include "core/text.h"

namespace ks {

void LogPart::append_to(std::string& line) const {
  switch (kind_) {
    case Kind::text:
      line.append(text_, size_);
      return;
    case Kind::wide:
      line += to_utf8(std::u16string(wide_, wide_ + size_));
      return;
    case Kind::hex: {
      char digits[10] = {'0', 'x'};
      for (int i = 0; i < 8; ++i) digits[2 + i] = "0123456789ABCDEF"[(number_ >> (28 - 4 * i)) & 0xF];
      line.append(digits, sizeof digits);
      return;
    }
    case Kind::negative:
      // The stored number is already the magnitude, so after the sign it prints like any other.
      line += '-';
      [[fallthrough]];
    case Kind::number: {
      // Filled from the end; the loop runs once even for 0, and 20 places hold the largest 64-bit
      // value.
      char digits[20];
      std::size_t start = sizeof digits;
      std::uint64_t rest = number_;
      do {
        digits[--start] = static_cast<char>('0' + rest % 10);
        rest /= 10;
      } while (rest != 0);
      line.append(digits + start, sizeof digits - start);
      return;
    }
  }
}

std::string join_log_parts(std::initializer_list<LogPart> parts) {
  std::string line;
  for (const LogPart& part : parts) part.append_to(line);
  return line;
}

}  // namespace ks
