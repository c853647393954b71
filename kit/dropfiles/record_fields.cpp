#include "kit/dropfiles/record_fields.h"

#include <cassert>

#include "kit/dropfiles/drop_rules.h"

namespace vantrel {

std::string FieldRaw(std::string_view record, size_t offset, size_t width) {
  if (offset >= record.size()) return std::string();
  return std::string(record.substr(offset, width));
}

std::string FieldText(std::string_view record, size_t offset, size_t width) {
  std::string text = FieldRaw(record, offset, width);
  for (char& c : text)
    if (c == '\0') c = ' ';
  return text;
}

std::string FieldTrimmed(std::string_view record, size_t offset, size_t width) {
  return Trim(FieldText(record, offset, width));
}

Num FieldInt16(std::string_view record, size_t offset) {
  if (offset > record.size() || record.size() - offset < 2) return 0;
  unsigned lo = static_cast<unsigned char>(record[offset]);
  unsigned hi = static_cast<unsigned char>(record[offset + 1]);
  unsigned v = lo | hi << 8;
  return v >= 0x8000 ? static_cast<Num>(v) - 0x10000 : static_cast<Num>(v);
}

Num FieldByte(std::string_view record, size_t offset) {
  if (offset >= record.size()) return 0;
  return static_cast<unsigned char>(record[offset]);
}

void PutText(std::string& record, size_t offset, size_t width, std::string_view text) {
  assert(offset + width <= record.size());
  for (size_t i = 0; i < width; ++i) record[offset + i] = i < text.size() ? text[i] : ' ';
}

void PutInt16(std::string& record, size_t offset, Num value) {
  assert(offset + 2 <= record.size());
  unsigned v = static_cast<unsigned>(Clamp16(value)) & 0xFFFF;
  record[offset] = static_cast<char>(v & 0xFF);
  record[offset + 1] = static_cast<char>(v >> 8);
}

void PutByte(std::string& record, size_t offset, Num value) {
  assert(offset < record.size());
  record[offset] = static_cast<char>(value < 0 ? 0 : value > 255 ? 255 : value);
}

}  // namespace vantrel
