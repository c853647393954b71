#pragma once
// FidoNet-technology addresses: zone:net/node, or zone:net/node.point.

#include <optional>
#include <string>
#include <string_view>

namespace vantrel {

struct FtnAddress {
  int zone = 0, net = 0, node = 0, point = 0;
  bool operator==(const FtnAddress&) const = default;
};

// "2:5020/999" or "2:5020/999.1" (a "@domain" is not taken). Zone and net
// 1 to 32767, node and point 0 to 32767 (node 0 is a net's host); nullopt
// for anything else.
std::optional<FtnAddress> ParseFtnAddress(std::string_view text);

// "2:5020/999", with ".1" for a point.
std::string FtnAddressText(const FtnAddress& address);

}  // namespace vantrel
