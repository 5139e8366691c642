// A byte string of at most 255 bytes, taken as it comes: no encoding, no trimming. Bytes past
// the 255th are dropped, so a value can never overrun its place in a record or a table row.
#ifndef DIZ10OVA_LOG_BOUNDED_STRING_H_
#define DIZ10OVA_LOG_BOUNDED_STRING_H_

#include <cstddef>
#include <cstring>
#include <string_view>

namespace diz {

class BoundedString {
 public:
  static constexpr std::size_t kCapacity = 255;

  void Clear() { length_ = 0; }

  void Append(unsigned char byte) {
    if (length_ < kCapacity) bytes_[length_++] = static_cast<char>(byte);
  }

  // Appends what still fits of `size` bytes and drops the rest.
  void Append(const unsigned char* bytes, std::size_t size) {
    const std::size_t room = kCapacity - length_;
    const std::size_t kept = size < room ? size : room;
    std::memcpy(bytes_ + length_, bytes, kept);
    length_ = static_cast<unsigned char>(length_ + kept);
  }

  void Assign(std::string_view value) {
    Clear();
    Append(reinterpret_cast<const unsigned char*>(value.data()), value.size());
  }

  std::size_t size() const { return length_; }
  const char* data() const { return bytes_; }
  std::string_view view() const { return {bytes_, length_}; }

  friend bool operator==(const BoundedString& a, const BoundedString& b) {
    return a.view() == b.view();
  }

 private:
  unsigned char length_ = 0;
  char bytes_[kCapacity];
};

}  // namespace diz

#endif  // DIZ10OVA_LOG_BOUNDED_STRING_H_
