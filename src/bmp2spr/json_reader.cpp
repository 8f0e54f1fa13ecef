#include "bmp2spr/json_reader.h"

#include "base/errors.h"

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The length of the UTF-8 character that starts `text`, or 0 where it is
// not one: overlong forms, surrogates and code points past U+10FFFF are not.
std::size_t Utf8Length(std::string_view text) {
  const auto byte = [&](std::size_t k) { return k < text.size() ? static_cast<std::uint8_t>(text[k]) : 0u; };
  const unsigned lead = byte(0);
  if (lead < 0x80) return 1;
  std::size_t length;
  unsigned low = 0x80, high = 0xBF;  // the second byte's range
  if (lead >= 0xC2 && lead <= 0xDF) length = 2;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, low = lead == 0xE0 ? 0xA0 : 0x80, high = lead == 0xED ? 0x9F : 0xBF;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, low = lead == 0xF0 ? 0x90 : 0x80, high = lead == 0xF4 ? 0x8F : 0xBF;
  else return 0;
  if (byte(1) < low || byte(1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k)
    if (byte(k) < 0x80 || byte(k) > 0xBF) return 0;
  return length;
}

void AppendUtf8(std::string& text, std::uint32_t code) {
  if (code < 0x80) {
    text += static_cast<char>(code);
  } else if (code < 0x800) {
    text += static_cast<char>(0xC0 | code >> 6);
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    text += static_cast<char>(0xE0 | code >> 12);
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    text += static_cast<char>(0xF0 | code >> 18);
    text += static_cast<char>(0x80 | (code >> 12 & 0x3F));
    text += static_cast<char>(0x80 | (code >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (code & 0x3F));
  }
}

}  // namespace

void JsonReader::Refuse(const std::string& reason) const { throw ESheetError(Name, reason, RaiseSite()); }

void JsonReader::Malformed(const std::string& what) const {
  Refuse("not JSON: " + what + " at byte " + std::to_string(At));
}

void JsonReader::SkipSpace() {
  while (At < Text.size() && (Text[At] == ' ' || Text[At] == '\t' || Text[At] == '\n' || Text[At] == '\r')) ++At;
}

void JsonReader::Expect(char c) {
  SkipSpace();
  if (At >= Text.size() || Text[At] != c) Malformed(At >= Text.size() ? "the end" : std::string("no '") + c + "'");
  ++At;
}

void JsonReader::Enter() {
  if (++Depth > MaxDepth) Malformed("more than " + std::to_string(MaxDepth) + " levels of nesting");
}

JsonReader::Kind JsonReader::Next() {
  SkipSpace();
  if (At >= Text.size()) Malformed("the end, where a value belongs");
  switch (Text[At]) {
    case '{':
      return Kind::Object;
    case '[':
      return Kind::Array;
    case '"':
      return Kind::String;
    case 't':
    case 'f':
      return Kind::Boolean;
    case 'n':
      return Kind::Null;
    default:
      if (Text[At] == '-' || IsDigit(Text[At])) return Kind::Number;
      Malformed("no value");
  }
}

void JsonReader::ReadItems(char close, const std::function<void()>& item) {
  Enter();
  ++At;
  SkipSpace();
  if (At < Text.size() && Text[At] == close) {
    ++At;
  } else {
    for (;;) {
      item();
      SkipSpace();
      if (At >= Text.size() || Text[At] != ',') break;
      ++At;
    }
    Expect(close);
  }
  --Depth;
}

void JsonReader::ReadObject(const std::function<void(const std::string& key)>& member) {
  if (Next() != Kind::Object) Malformed("no object");
  ReadItems('}', [&] {
    SkipSpace();
    if (At >= Text.size() || Text[At] != '"') Malformed("no key");
    const std::string key = ReadString();
    Expect(':');
    member(key);
  });
}

void JsonReader::ReadArray(const std::function<void()>& item) {
  if (Next() != Kind::Array) Malformed("no array");
  ReadItems(']', item);
}

std::uint32_t JsonReader::HexQuad() {
  std::uint32_t code = 0;
  for (int k = 0; k < 4; ++k, ++At) {
    const char c = At < Text.size() ? Text[At] : '\0';
    const int digit = IsDigit(c) ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) Malformed("a \\u escape without 4 hexadecimal digits");
    code = code << 4 | static_cast<std::uint32_t>(digit);
  }
  return code;
}

std::string JsonReader::ReadString() {
  if (Next() != Kind::String) Malformed("no string");
  ++At;
  std::string text;
  for (;;) {
    if (At >= Text.size()) Malformed("the end, inside a string");
    const char c = Text[At];
    if (c == '"') break;
    if (static_cast<unsigned char>(c) < 0x20) Malformed("a control character inside a string");
    if (c != '\\') {
      const std::size_t length = Utf8Length(Text.substr(At));
      if (length == 0) Malformed("a byte that is not UTF-8");
      text.append(Text.substr(At, length));
      At += length;
      continue;
    }
    ++At;
    const char escaped = At < Text.size() ? Text[At++] : '\0';
    switch (escaped) {
      case '"':
      case '\\':
      case '/':
        text += escaped;
        break;
      case 'b':
        text += '\b';
        break;
      case 'f':
        text += '\f';
        break;
      case 'n':
        text += '\n';
        break;
      case 'r':
        text += '\r';
        break;
      case 't':
        text += '\t';
        break;
      case 'u': {
        std::uint32_t code = HexQuad();
        if (code >= 0xDC00 && code <= 0xDFFF) Malformed("a \\u escape of a lone low surrogate");
        if (code >= 0xD800 && code <= 0xDBFF) {
          if (Text.substr(At, 2) != "\\u") Malformed("a \\u escape of a lone high surrogate");
          At += 2;
          const std::uint32_t low = HexQuad();
          if (low < 0xDC00 || low > 0xDFFF) Malformed("a \\u escape of a lone high surrogate");
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        AppendUtf8(text, code);
        break;
      }
      default:
        Malformed("an escape that JSON has not");
    }
  }
  ++At;
  return text;
}

bool JsonReader::ReadBoolean() {
  if (Next() == Kind::Boolean) {
    if (Text.substr(At, 4) == "true") return At += 4, true;
    if (Text.substr(At, 5) == "false") return At += 5, false;
  }
  Malformed("no true or false");
}

void JsonReader::CheckNumber() {
  // -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?
  const auto digits = [&] {
    const std::size_t from = At;
    while (At < Text.size() && IsDigit(Text[At])) ++At;
    if (At == from) Malformed("a number without its digits");
  };
  if (Text[At] == '-') ++At;
  if (At < Text.size() && Text[At] == '0') ++At;
  else digits();
  if (At < Text.size() && Text[At] == '.') ++At, digits();
  if (At < Text.size() && (Text[At] == 'e' || Text[At] == 'E')) {
    ++At;
    if (At < Text.size() && (Text[At] == '+' || Text[At] == '-')) ++At;
    digits();
  }
}

std::uint64_t JsonReader::ReadCount() {
  if (Next() != Kind::Number) Malformed("no number");
  const std::size_t from = At;
  CheckNumber();
  const std::string_view number = Text.substr(from, At - from);
  std::uint64_t count = 0;
  for (const char c : number) {
    if (!IsDigit(c)) Refuse("the number " + std::string(number) + " where a whole number of 0 or more belongs");
    count = std::min(count * 10 + static_cast<unsigned>(c - '0'), MostCount);
  }
  return count;
}

void JsonReader::Skip() {
  switch (Next()) {
    case Kind::Object:
      ReadObject([this](const std::string&) { Skip(); });
      break;
    case Kind::Array:
      ReadArray([this] { Skip(); });
      break;
    case Kind::String:
      ReadString();
      break;
    case Kind::Number:
      CheckNumber();
      break;
    case Kind::Boolean:
      ReadBoolean();
      break;
    case Kind::Null:
      if (Text.substr(At, 4) != "null") Malformed("no value");
      At += 4;
      break;
  }
}

void JsonReader::End() {
  SkipSpace();
  if (At != Text.size()) Malformed("more after the value");
}
