#pragma once
// Fixed-width fields of a binary record, read and written at byte offsets
// (never through a structure, whose layout the compiler chooses). Integers
// are little-endian two's complement; text fields are blank-padded.

#include <cstddef>
#include <string>
#include <string_view>

#include "kit/dropfiles/call_state.h"

namespace vantrel {

// The bytes at [offset, offset + width) as stored, with every NUL turned into
// a blank (some BBSes pad with NULs). Bytes beyond the record are left out.
std::string FieldText(std::string_view record, size_t offset, size_t width);
// FieldText stripped of blanks at both ends.
std::string FieldTrimmed(std::string_view record, size_t offset, size_t width);
// The bytes exactly as stored (NULs included), for carried fields written back.
std::string FieldRaw(std::string_view record, size_t offset, size_t width);
// The signed 16-bit integer at offset; 0 when it does not lie in the record.
Num FieldInt16(std::string_view record, size_t offset);
// The byte's value 0 to 255; 0 when it does not lie in the record.
Num FieldByte(std::string_view record, size_t offset);

// Writes text left-justified, padded with blanks and cut to the width.
// The field must lie in the record.
void PutText(std::string& record, size_t offset, size_t width, std::string_view text);
// Writes a signed 16-bit integer; a value beyond -32768..32767 is clamped
// to the field's range instead of wrapping round. The field must lie in the record.
void PutInt16(std::string& record, size_t offset, Num value);
// Writes one byte, clamped to 0..255. The field must lie in the record.
void PutByte(std::string& record, size_t offset, Num value);

}  // namespace vantrel
