#pragma once
// JSON as RFC 8259 gives it, read strictly and in place: the caller asks
// for each value in turn as what it expects it to be, and anything else
// (a value of another kind, a comment, a trailing comma, a byte order mark,
// bytes that are not UTF-8, nesting deeper than MaxDepth) is refused with
// ESheetError, which names the file and the byte.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class JsonReader {
 public:
  // Deeper than the layouts of sprite sheets need (5 levels, where tools
  // add a few more under "meta"), and shallow enough for the stack.
  static constexpr int MaxDepth = 32;
  // The whole numbers that ReadCount gives; a larger one reads as this.
  static constexpr std::uint64_t MostCount = std::uint64_t{1} << 32;

  enum class Kind { Object, Array, String, Number, Boolean, Null };

  JsonReader(std::string_view text, std::string name) : Text(text), Name(std::move(name)) {}

  // The kind of the value that comes next.
  Kind Next();
  // Reads an object, handing each key to `member`, which reads its value.
  void ReadObject(const std::function<void(const std::string& key)>& member);
  // Reads an array, calling `item` to read each of its values.
  void ReadArray(const std::function<void()>& item);
  std::string ReadString();
  bool ReadBoolean();
  // A number written as a whole number of 0 or more, without a fraction or
  // an exponent; MostCount for any larger.
  std::uint64_t ReadCount();
  // Reads a value of any kind, checking it as strictly.
  void Skip();
  // After the value read: nothing but white space up to the end.
  void End();

  // Refuses the file for `reason`, one that the caller found in what it read.
  [[noreturn]] void Refuse(const std::string& reason) const;

 private:
  void SkipSpace();
  [[noreturn]] void Malformed(const std::string& what) const;
  void Expect(char c);
  void Enter();
  // The items of an object or an array, the cursor at its opening
  // character, up to `close`.
  void ReadItems(char close, const std::function<void()>& item);
  void CheckNumber();
  std::uint32_t HexQuad();

  std::string_view Text;
  std::string Name;
  std::size_t At = 0;
  int Depth = 0;
};
