#include "kit/lifecycle/door_error.h"

#include <string>

#include "kit/kit.h"
#include "kit/lifecycle/error_screen.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

struct ErrorEntry {
  int code;
  const char* name;
};

const ErrorEntry kErrorNames[] = {
    {1, "NEXT without FOR"},    {2, "Syntax Error"},           {3, "RETURN without GOSUB"},
    {4, "Out of DATA"},         {5, "Illegal Function Call"},  {6, "Overflow"},
    {7, "Out of Memory"},       {9, "Subscript out of range"}, {10, "Duplicate Definition"},
    {11, "Division by Zero"},   {13, "Type Mismatch"},         {14, "Out of String Space"},
    {24, "Device Timeout"},     {26, "FOR without NEXT"},      {29, "WHILE without WEND"},
    {30, "WEND without WHILE"}, {50, "FIELD overflow"},        {52, "Bad File Number"},
    {53, "File not found"},     {54, "Bad File Mode"},         {55, "File already OPEN"},
    {57, "Device I/O Error"},   {58, "File Already Exists"},   {61, "Disk Full"},
    {62, "Input Past End"},     {63, "Bad record number"},     {64, "Bad file name"},
    {68, "Device unavailable"}, {70, "Permission denied"},     {75, "Path/File access error"},
    {76, "Path not found"},
};

// A number as BASIC prints it: a blank or minus sign, the digits, a blank.
std::string NumberField(int v) {
  return (v < 0 ? "-" + std::to_string(-static_cast<long>(v)) : " " + std::to_string(v)) + " ";
}

const char kErrorLog[] = "VANTREL.ERR";

}  // namespace

const char* ErrorName(int code) {
  for (const ErrorEntry& e : kErrorNames)
    if (e.code == code) return e.name;
  return "Undefined error";
}

std::string ErrorLogLine(int code, int location, const WallTime& t) {
  return "Vantrel: ERROR # " + NumberField(static_cast<int16_t>(code)) + " in Line" +
         NumberField(static_cast<int16_t>(location)) + " ON " + DateText(t) + " AT " + TimeText(t) +
         "\r\n";
}

void LogError(Kit& kit, int code, int location, const std::string& detail) {
  std::string line = ErrorLogLine(code, location, kit.io.clock.Now());
  std::string report = line.substr(0, line.size() - 2);
  kit.io.system.ReportToSysop(detail.empty() ? report : report + ": " + detail);
  // The log is shared by every node; each line goes out whole in one append,
  // which never waits for another process (a reader may hold a lock on it).
  std::string log = ResolvePath(kErrorLog);
  if (int err = AppendLine(log, line))
    kit.io.system.ReportToSysop(report + ": the error log " + AbsolutePath(log) +
                                " cannot be written: " + FileErrorText(err));
}

void ReportFailure(Kit& kit, Module module, const Failure& failure) {
  std::string detail = ModuleName(module);
  if (!failure.detail.empty()) detail += ": " + failure.detail;
  LocalScreen& s = kit.io.screen;
  ErrorScreen(kit, "");
  s.SetWindow(1, 25);
  s.SetCursor(20, 20);
  s.SetColor(kLightRed + kBlink, kBlack);
  s.PutText(ErrorName(failure.code));
  s.SetColor(kWhite, kBlack);
  s.PutText("  Aborting.......");
  s.NewLine();
  s.SetWindow(1, 23);
  WaitForKey(kit, 2);
  LogError(kit, failure.code, failure.location, detail);
  // Leave the caller's line as the BBS set it up.
  kit.io.line.Close();
}

}  // namespace vantrel
