// Text as Notepad saves it in UTF-16, for the tests of configuration files in that encoding.
#ifndef DIZ10OVA_TESTS_UTF16_TEXT_H_
#define DIZ10OVA_TESTS_UTF16_TEXT_H_

#include <string>

namespace diz {

// `text` as UTF-16 of either byte order, without a byte-order mark.
inline std::string Utf16(const std::u16string& text, bool little_endian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes += little_endian ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

}  // namespace diz

#endif  // DIZ10OVA_TESTS_UTF16_TEXT_H_
