// The help layout of the orvel tool on top of CLI11: the usage line first
// ("usage: orvel dump [OPTIONS] DOC"), then the command's description, its
// arguments, options and commands, and the footer.
#ifndef ORVEL_TOOL_CLI_HELP_H
#define ORVEL_TOOL_CLI_HELP_H

#include <CLI/CLI.hpp>
#include <string>

namespace ot {

class HelpFormatter : public CLI::Formatter {
public:
    HelpFormatter();
    std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;
    // Positionals show their name alone, options their value's name.
    std::string make_option_opts(const CLI::Option* opt) const override;
};

// A usage error as one line: "orvel: MESSAGE (try 'orvel --help')".
std::string usageLine(const std::string& message);

}  // namespace ot

#endif
