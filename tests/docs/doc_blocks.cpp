// Finds the fenced `orvel-example` blocks of a markdown text.
#include "doc_example.h"

#include <sstream>
#include <stdexcept>

namespace doc {

namespace {

// Scans the markdown once, line by line, with two flags: inside any fence, and inside an example.
// Fences of other kinds are tracked too, so that their closing line is not taken for an opening
// one.
const char FENCE[] = "```";
const char EXAMPLE_INFO[] = "orvel-example";

std::string trimmed(const std::string& s) {
    const char* space = " \t\r";
    std::string::size_type first = s.find_first_not_of(space);
    if (first == std::string::npos) {
        return "";
    }
    return s.substr(first, s.find_last_not_of(space) - first + 1);
}

bool isFence(const std::string& line) { return trimmed(line).rfind(FENCE, 0) == 0; }

}  // namespace

std::vector<Block> extractBlocks(const std::string& markdown) {
    std::vector<Block> blocks;
    std::istringstream in(markdown);
    std::string line;
    int number = 0;
    bool inFence = false;
    bool inExample = false;
    while (std::getline(in, line)) {
        ++number;
        if (!isFence(line)) {
            if (inExample) {
                blocks.back().lines.push_back(line);
            }
            continue;
        }
        if (inFence) {
            inFence = false;
            inExample = false;
            continue;
        }
        inFence = true;
        // sizeof counts the terminating zero, so 4 - 1 drops the three backticks. The rest must
        // equal the info word exactly; further words make it an ordinary fence.
        inExample = trimmed(trimmed(line).substr(sizeof FENCE - 1)) == EXAMPLE_INFO;
        if (inExample) {
            blocks.push_back(Block{number, {}});
        }
    }
    // Only an unclosed example is an error; another fence may run to the end.
    if (inExample) {
        throw std::invalid_argument("line " + std::to_string(blocks.back().line) +
                                    ": orvel-example block is not closed");
    }
    return blocks;
}

}  // namespace doc
