#pragma once
// The BinkleyTerm-style outbound (BSO) that binkd and the mailers built into
// BBS packages share: where a node's flow file and busy flag live, and
// adding a file attach to a flow file under the mailer's busy flag.
//
// For the mailer's default zone the outbound folder itself holds the files;
// another zone has a folder beside it named after it with the zone in three
// hexadecimal digits ("outbound.002"). A node's files are named by its net
// and node in four hexadecimal digits each ("4e3403e7.flo"); a point's live
// in the node's folder "4e3403e7.pnt" and are named by the point in eight
// ("00000001.flo"). The mailer sends the files listed in a flow file; a
// line "^path" asks it to delete the file once sent. While a ".bsy" file
// stands beside the flow file, a mailer or another program is working on
// that node and nobody else touches its files.

#include <string>

#include "kit/league/ftn_address.h"
#include "kit/platform/clock.h"

namespace vantrel {

struct BsoNode {
  std::string folder;  // holds the node's files
  std::string base;    // the node's file names without extension
  std::string FlowFile() const { return folder + "/" + base + ".flo"; }
  std::string BusyFlag() const { return folder + "/" + base + ".bsy"; }
};

// Where `address`'s files live in the outbound `outbound` of the mailer's
// default zone `defaultZone`.
BsoNode BsoNodeOf(const std::string& outbound, int defaultZone, const FtnAddress& address);

// Holds the node's busy flag while it lives: created exclusively (with
// this process's id in it), removed at the end. Take waits up to
// `waitMs` on the clock while another holds it. A flag left by a killed
// process (one naming the id of a process that is gone) is cleared.
class BsoBusy {
 public:
  explicit BsoBusy(std::string flag) : flag_(std::move(flag)) {}
  ~BsoBusy();
  BsoBusy(const BsoBusy&) = delete;
  BsoBusy& operator=(const BsoBusy&) = delete;
  // 0 when held, EBUSY when another still holds it after the wait, or the
  // errno of creating it.
  int Take(Clock& clock, int waitMs);

 private:
  std::string flag_;
  bool held_ = false;
};

// Makes the node's folder (and the zone's folder a point's sits in) when
// missing. 0 or the errno.
int BsoMakeFolders(const BsoNode& node);

// Adds "^path" (delete after sending) to the node's flow file, unless a
// line for `path` is already there. The caller holds the busy flag. 0 or the errno.
int BsoAttach(const BsoNode& node, const std::string& path);

}  // namespace vantrel
