#include "kit/dropfiles/pcboard.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include "kit/dropfiles/record_fields.h"
#include "kit/platform/files.h"

namespace vantrel {
namespace {

struct FlagField {
  size_t offset;
  bool CallState::*field;
};

// PCBoard's two-character flags (kPcboardFlag), written back.
constexpr FlagField kFlags[] = {
    {0, &CallState::screenDisplay},
    {2, &CallState::printerOn},
    {4, &CallState::pageBell},
    {6, &CallState::callerAlarm},
};

Failure ShortFailure(int location, const std::string& path, size_t size, size_t recordSize) {
  return Failure{kErrInputPastEnd, location, Notice::kNone,
                 path + ": " + std::to_string(size) + " bytes, shorter than its " +
                     std::to_string(recordSize) + "-byte record"};
}

// The path of `name` in the folder of USERS.SYS (type 2).
std::string BesideUsersSys(const std::string& usersSysPath, const char* name) {
  size_t keep = usersSysPath.size() >= 9 ? usersSysPath.size() - 9 : 0;
  return usersSysPath.substr(0, keep) + name;
}

// Reads the file and keeps its first `recordSize` bytes as `record`.
MaybeFailure ReadRecord1(const std::string& path, size_t recordSize, int location,
                         std::string* record) {
  std::string content;
  if (int err = ReadFile(ResolvePath(path), kSmallFileLimit, &content))
    return FailureFromErrno(err, path, location);
  if (content.size() < recordSize) return ShortFailure(location, path, content.size(), recordSize);
  *record = content.substr(0, recordSize);
  return std::nullopt;
}

// Puts `record` in place of record 1 and keeps whatever follows it. The whole
// file is replaced at once, so a crash leaves the old record or the new one.
MaybeFailure WriteRecord1(const std::string& path, const std::string& record, int location) {
  std::string resolved = ResolvePath(path);
  std::string content;
  int err = ReadFile(resolved, kSmallFileLimit, &content);
  if (err != 0 && err != ENOENT) return FailureFromErrno(err, path, location);
  std::string out = record;
  if (content.size() > record.size()) out.append(content, record.size(), std::string::npos);
  if ((err = ReplaceFile(resolved, out))) return FailureFromErrno(err, path, location);
  return std::nullopt;
}

MaybeFailure CheckKeptRecord(const std::string& record, size_t size, int location,
                             const char* name) {
  if (record.size() == size) return std::nullopt;
  return Failure{kErrIllegalFunctionCall, location, Notice::kNone,
                 std::string("no ") + name + " record was read for this call"};
}

// A blank speed field means the BBS has no caller for the door: the program
// ends at once without a word.
MaybeFailure TakeConnectBaud(CallState& call) {
  call.connectBaud = Upper(FieldTrimmed(call.pcboardSysRecord, 18, 5));
  if (!call.connectBaud.empty()) return std::nullopt;
  return Failure{0, kLocPcboardSys, Notice::kSilentEnd, "PCBOARD.SYS: blank connect speed"};
}

// The PCBOARD.SYS fields both types read (offset 18 is taken before).
void TakePcboardSysFields(CallState& call) {
  const std::string& rec = call.pcboardSysRecord;
  for (const FlagField& f : kFlags)
    call.*f.field = FlagFromText(FieldRaw(rec, f.offset, 2), kPcboardFlag);
  call.sysopFlag = FieldTrimmed(rec, 8, 1);
  call.errorCorrected = FlagFromText(FieldRaw(rec, 9, 2), kPcboardFlag);
  call.colorGraphics = FieldRaw(rec, 11, 1) == "Y";
  call.graphicsText = call.colorGraphics ? "Y" : "N";
  call.nodeChatFlag = FieldRaw(rec, 12, 1);
  call.userRecord = FieldInt16(rec, 23);
  call.firstName = FieldTrimmed(rec, 25, 15);
  call.logonMinute = FieldInt16(rec, 52);
  call.logonTime = FieldText(rec, 56, 5);
  call.downloadBytesAllowed = FieldInt16(rec, 63) * 1024;
  call.minutesLeftAtStart = FieldInt16(rec, 109);
  call.nodeNumber = FieldByte(rec, 111);
  ParseNumber(FieldText(rec, 125, 1), &call.comPort);
}

// Record `userRecord` of the user file (record 1 first). A number of 0 or
// less, or one whose record is not wholly in the file, gives an empty record:
// the fields taken from it become empty or 0.
MaybeFailure ReadUserRecord(const CallState& call, std::string* record) {
  // The user file holds every user of the BBS: a large file of its kind.
  std::string content;
  if (int err = ReadFile(ResolvePath(call.usersFilePath), kLargeFileLimit, &content))
    return FailureFromErrno(err, call.usersFilePath, kLocUserFile);
  record->clear();
  if (call.userRecord < 1) return std::nullopt;
  size_t start = static_cast<size_t>(call.userRecord - 1) * kUserFileRecordSize;
  if (start < content.size() && content.size() - start >= kUserFileRecordSize)
    *record = content.substr(start, kUserFileRecordSize);
  return std::nullopt;
}

// The user file keeps the last call as "yymmdd"; the kit shows "mm-dd-yy".
std::string LastCallDate(const std::string& userRecord) {
  if (userRecord.empty()) return std::string();
  std::string yymmdd = FieldTrimmed(userRecord, 87, 6);
  auto part = [&](size_t pos) { return pos < yymmdd.size() ? yymmdd.substr(pos, 2) : ""; };
  return part(2) + "-" + part(4) + "-" + part(0);
}

// The PCBOARD.SYS fields both writers put back (type 1 also writes offset 80).
void PutPcboardSysFields(const CallState& call, std::string& rec) {
  for (const FlagField& f : kFlags)
    PutText(rec, f.offset, 2, FlagText(call.*f.field, kPcboardFlag));
  PutInt16(rec, 109, call.minutesLeft);
  PutInt16(rec, 63, call.downloadBytesAllowed / 1024);
  PutInt16(rec, 54, call.minutesUsed);
  PutText(rec, 11, 1, call.graphicsText);
  PutText(rec, 8, 1, call.sysopFlag);
  PutText(rec, 12, 1, call.nodeChatFlag);
}

}  // namespace

MaybeFailure ReadPcboardDat(CallState& call, const DropContext& ctx,
                            const std::string& besidePath) {
  call.pcboardDatPath = ctx.Env("PCBDAT");
  if (call.pcboardDatPath.empty()) call.pcboardDatPath = besidePath;
  std::string text;
  if (int err = ReadFile(ResolvePath(call.pcboardDatPath), kSmallFileLimit, &text))
    return FailureFromErrno(err, call.pcboardDatPath, kLocPcboardDat);
  std::vector<std::string> lines = SplitLines(text);
  if (lines.size() < kPcboardDatUserFileLine)
    return Failure{kErrInputPastEnd, kLocPcboardDat, Notice::kNone,
                   call.pcboardDatPath + ": " + std::to_string(lines.size()) +
                       " lines, the user file is named in line 29"};
  call.usersFilePath = lines[kPcboardDatUserFileLine - 1];
  return std::nullopt;
}

MaybeFailure ReadPcboardSys(CallState& call, const DropContext& ctx) {
  if (MaybeFailure r = CheckDropFile(call.dropFilePath, kLocPcboardSys)) return r;
  // A short PCBOARD.SYS is a damaged one: its counters and times cannot be
  // trusted, so it is reported rather than padded.
  if (MaybeFailure r = ReadRecord1(call.dropFilePath, kPcboardSysRecordSize, kLocPcboardSys,
                                   &call.pcboardSysRecord))
    return r;
  if (MaybeFailure r = TakeConnectBaud(call)) return r;
  TakePcboardSysFields(call);
  const std::string& rec = call.pcboardSysRecord;
  call.minutesUsed = FieldInt16(rec, 54);
  call.pcboardExtra80 = FieldRaw(rec, 80, 4);
  call.userName = FieldTrimmed(rec, 84, 25);

  std::string sys = Trim(call.dropFilePath);
  std::string dat = sys.substr(0, sys.size() >= 3 ? sys.size() - 3 : 0) + "DAT";
  if (MaybeFailure r = ReadPcboardDat(call, ctx, dat)) return r;
  std::string user;
  if (MaybeFailure r = ReadUserRecord(call, &user)) return r;
  call.lastCallDate = LastCallDate(user);
  call.securityLevel = FieldByte(user, 107);
  call.timesOn = FieldInt16(user, 108);
  call.uploadCount = FieldInt16(user, 111);
  call.downloadCount = FieldInt16(user, 113);
  return std::nullopt;
}

MaybeFailure ReadUsersSys(CallState& call, const DropContext& ctx) {
  std::string pcboardSys = BesideUsersSys(call.dropFilePath, "PCBOARD.SYS");
  if (MaybeFailure r =
          ReadRecord1(pcboardSys, kPcboardSysRecordSize, kLocPcboardSys, &call.pcboardSysRecord)) {
    // Missing or short: "Error reading PCBOARD.SYS" and the end of the
    // program. Any other failure to read goes to the error trap.
    if (r->code == kErrFileNotFound || r->code == kErrInputPastEnd)
      r->notice = Notice::kPcboardSysShort;
    return r;
  }
  if (MaybeFailure r = TakeConnectBaud(call)) return r;
  TakePcboardSysFields(call);

  if (MaybeFailure r = ReadPcboardDat(call, ctx, BesideUsersSys(call.dropFilePath, "PCBOARD.DAT")))
    return r;
  std::string user;
  if (MaybeFailure r = ReadUserRecord(call, &user)) return r;
  call.lastCallDate = LastCallDate(user);

  // A short USERS.SYS is reported like a short PCBOARD.SYS, never padded:
  // writing it back would invent the missing bytes.
  if (MaybeFailure r =
          ReadRecord1(call.dropFilePath, kUsersSysRecordSize, kLocUsersSys, &call.usersSysRecord))
    return r;
  const std::string& rec = call.usersSysRecord;
  call.userName = FieldTrimmed(rec, 40, 26);
  call.securityLevel = FieldInt16(rec, 145);
  call.timesOn = FieldInt16(rec, 147);
  call.uploadCount = FieldInt16(rec, 150);
  call.downloadCount = FieldInt16(rec, 152);
  call.usedTodayMinutes = FieldInt16(rec, 220);
  return std::nullopt;
}

MaybeFailure WritePcboardSys(const CallState& call, const DropContext&) {
  if (MaybeFailure r = CheckKeptRecord(call.pcboardSysRecord, kPcboardSysRecordSize,
                                       kLocWritePcboardSys, "PCBOARD.SYS"))
    return r;
  std::string rec = call.pcboardSysRecord;
  PutPcboardSysFields(call, rec);
  PutText(rec, 80, 4, Trim(call.pcboardExtra80));
  return WriteRecord1(call.dropFilePath, rec, kLocWritePcboardSys);
}

MaybeFailure WriteUsersSys(const CallState& call, const DropContext& ctx) {
  if (MaybeFailure r = CheckKeptRecord(call.pcboardSysRecord, kPcboardSysRecordSize,
                                       kLocWritePcboardSys, "PCBOARD.SYS"))
    return r;
  if (MaybeFailure r =
          CheckKeptRecord(call.usersSysRecord, kUsersSysRecordSize, kLocWriteUsersSys, "USERS.SYS"))
    return r;
  std::string pcb = call.pcboardSysRecord;
  PutPcboardSysFields(call, pcb);
  std::string users = call.usersSysRecord;
  PutByte(users, 39, 1);
  PutText(users, 134, 6, TimeText(ctx.now).substr(0, 5) + " ");
  PutInt16(users, 145, call.securityLevel);
  PutInt16(users, 220, call.usedTodayMinutes + call.sysopTimeAdjust);

  if (MaybeFailure r =
          WriteRecord1(BesideUsersSys(call.dropFilePath, "PCBOARD.SYS"), pcb, kLocWritePcboardSys))
    return r;
  return WriteRecord1(call.dropFilePath, users, kLocWriteUsersSys);
}

}  // namespace vantrel
