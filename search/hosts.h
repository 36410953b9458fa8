#pragma once
// The host of each search service is a setting: a built-in default per host role, which an
// optional search-hosts.txt in the program folder may override ("role = host" a line).

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace zelmora::search {

struct HostRole {
  std::string_view role;
  std::string_view defaultHost;
};

// Every role the catalogue names, with its default host.
const std::vector<HostRole>& hostRoles();

// Role → host, defaults first, then the lines of the settings file that are well formed.
using Hosts = std::map<std::string, std::string, std::less<>>;

Hosts defaultHosts();

// Applies the text of a settings file: one "role = host" a line (CR LF or LF), a UTF-8 byte
// order mark at the start skipped, '#' starts a comment wherever it stands (a whole line or
// after a host), blanks around both sides are ignored. A line that names no known role, or
// whose host is not a plain host name or address with an optional port, changes nothing.
void applyHostSettings(Hosts& hosts, std::string_view text);

// True for "name", "name:port", "1.2.3.4:8080", "[::1]:80": nothing that could change the
// structure of the URL it is put into.
bool isPlainHost(std::string_view host);

// The host for a role: the setting, or the role's default.
std::string hostFor(const Hosts& hosts, std::string_view role);

}  // namespace zelmora::search
