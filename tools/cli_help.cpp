/*
 * Builds the tool's help from CLI11's own formatter pieces in a fixed order, and folds a usage
 * error into a single line.
 */
#include "cli_help.h"

#include <sstream>

namespace ot {

HelpFormatter::HelpFormatter() {
    label("Usage", "usage");
    label("Positionals", "arguments");
    label("SUBCOMMAND", "COMMAND");
    column_width(24);
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const {
    // A subcommand listed inside its parent's help takes CLI11's expanded form and none of the
    // layout below.
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::ostringstream out;
    out << make_usage(app, name);
    std::string description = make_description(app);
    if (!description.empty()) out << '\n' << description;
    out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
    std::string footer = make_footer(app);
    if (!footer.empty()) out << '\n' << footer;
    return out.str();
}

std::string HelpFormatter::make_option_opts(const CLI::Option* opt) const {
    if (opt->get_positional()) return "";
    return CLI::Formatter::make_option_opts(opt);
}

std::string usageLine(const std::string& message) {
    std::string line = "orvel: ";
    // Line breaks become spaces, so "a\nb" gives "orvel: a b (try 'orvel --help')".
    for (char c : message) line += c == '\n' ? ' ' : c;
    return line + " (try 'orvel --help')\n";
}

}  // namespace ot
