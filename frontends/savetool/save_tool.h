#pragma once
// `pfand save ...`: reads and writes single save files for players and support.
#include <iosfwd>
#include <string>
#include <vector>

namespace savetool {

// args are the words after "save"; returns the process exit status. A password
// asked for with --password-stdin is read from in.
int run(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);
int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace savetool
