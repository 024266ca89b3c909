// SPDX-License-Identifier: MIT
#include "Options.h"

#include <cstdlib>

namespace cli {
namespace {

// Turns the command line's words into options in one pass, then checks the combinations. The pass
// stops at the first bad word; the combinations wait until all words are read, so --force may
// stand before or after update. A failure returns the options read so far with the error set, so a
// caller must look at the error first.
std::optional<Command> CommandNamed(const std::string& word) {
    if (word == "list") return Command::List;
    if (word == "info") return Command::Info;
    if (word == "update") return Command::Update;
    if (word == "verify") return Command::Verify;
    return std::nullopt;
}

// Digits only, so signs and spaces are refused. At six digits the largest value is 999999, which
// fits an unsigned; the output is left alone on failure.
bool ParseSeconds(const std::string& text, unsigned* seconds) {
    if (text.empty() || text.size() > 6) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    *seconds = static_cast<unsigned>(std::strtoul(text.c_str(), nullptr, 10));
    return true;
}

} // namespace

Parsed ParseOptions(const std::vector<std::string>& args) {
    Parsed parsed;
    Options& o = parsed.options;
    auto fail = [&parsed](std::string error) {
        parsed.error = std::move(error);
        return parsed;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Takes the next word as the option's value and moves i onto it, so the loop does not read
        // it again as a command or option. A missing or empty word fails without moving i.
        auto value = [&](std::string* into) {
            if (i + 1 >= args.size() || args[i + 1].empty()) return false;
            *into = args[++i];
            return true;
        };
        if (arg == "--help" || arg == "-h") {
            o.help = true;
        } else if (arg == "--version") {
            o.version = true;
        } else if (arg == "--all") {
            o.all = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--json") {
            o.json = true;
        } else if (arg == "--quiet" || arg == "-q") {
            o.quiet = true;
        } else if (arg == "--device") {
            std::string path;
            if (!value(&path)) return fail("--device needs a path");
            o.device = path;
        } else if (arg == "--wait") {
            std::string seconds;
            if (!value(&seconds)) return fail("--wait needs a number of seconds");
            if (!ParseSeconds(seconds, &o.waitSeconds))
                return fail("--wait takes a whole number of seconds, not '" + seconds + "'");
        } else if (!arg.empty() && arg[0] == '-') {
            return fail("unknown option '" + arg + "'");
        } else if (auto command = CommandNamed(arg)) {
            // Naming the same command twice fails too.
            if (o.command != Command::None)
                return fail("one command at a time, not also '" + arg + "'");
            o.command = *command;
        } else {
            return fail("unknown command '" + arg + "' (list, info, update or verify)");
        }
    }
    // Help and version need no command and skip the checks below, but a bad word anywhere on the
    // line has already failed in the loop.
    if (o.help || o.version) return parsed;
    if (o.command == Command::None) return fail("no command given (list, info, update or verify)");
    if (o.all && o.device) return fail("--all and --device exclude each other");
    if (o.force && o.command != Command::Update) return fail("--force is for update only");
    if (o.all && (o.command == Command::Info || o.command == Command::List))
        return fail("--all is for update and verify only");
    if (o.device && o.command == Command::List) return fail("--device is not for list");
    return parsed;
}

} // namespace cli
