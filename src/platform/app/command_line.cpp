/*
 * Parse walks the arguments once from left to right and uses the declared options to decide
 * whether a name takes a value, filling values_ and positional_. Value, Has and IntValue read
 * those results, so Parse has to run first. It stops at the first misuse and keeps what it had
 * stored until then. Help is built from the same declarations.
 */
#include "platform/app/command_line.h"

#include <charconv>

namespace nl {

const OptionSpec* CommandLine::Find(std::string_view name) const {
    for (const auto& o : options_)
        if (o.name == name) return &o;
    return nullptr;
}

bool CommandLine::Parse(const std::vector<std::string>& args) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Plain words, an empty argument and a lone "-" are positional. Anything else with a
        // single dash, such as "-v" or "-5", is refused, and so is a bare "--".
        if (a.size() < 2 || a.compare(0, 2, "--") != 0 || a == "--") {
            if (a.size() > 1 && a[0] == '-' && a != "-") {
                error_ = "unknown option '" + a + "'";
                return false;
            }
            positional_.push_back(a);
            continue;
        }
        std::string name = a.substr(2), value;
        bool inlineValue = false;
        // Only the first '=' splits: "--a=b=c" gives the name "a" and the value "b=c". "--a="
        // counts as an empty value given inline.
        if (auto eq = name.find('='); eq != std::string::npos) {
            value = name.substr(eq + 1);
            name = name.substr(0, eq);
            inlineValue = true;
        }
        const OptionSpec* spec = Find(name);
        if (!spec) {
            error_ = "unknown option '--" + name + "'";
            return false;
        }
        if (spec->valueName.empty()) {
            if (inlineValue) {
                error_ = "option '--" + name + "' takes no value";
                return false;
            }
        } else if (!inlineValue) {
            if (i + 1 >= args.size()) {
                error_ = "option '--" + name + "' needs a value (" + spec->valueName + ")";
                return false;
            }
            // The next argument is taken whatever it looks like, even with leading dashes, and the
            // increment keeps the loop from reading it again.
            value = args[++i];
        }
        // A repeated option keeps its last value. A flag stores an empty string, which is enough
        // for Has to find it.
        values_[name] = value;
    }
    return true;
}

std::optional<std::string> CommandLine::Value(std::string_view name) const {
    auto it = values_.find(std::string(name));
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool CommandLine::IntValue(std::string_view name, long long min, long long max, long long& out) {
    auto v = Value(name);
    // An absent option succeeds and leaves out untouched, so the caller can put its default there
    // first.
    if (!v) return true;
    long long parsed = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), parsed);
    // On overflow from_chars still consumes all the digits, so reaching the end means a proper
    // number that is too big, reported as a range error rather than as malformed.
    if (ec == std::errc::result_out_of_range && end == v->data() + v->size()) {
        error_ = "option '--" + std::string(name) + "' must be between " + std::to_string(min) + " and " +
                 std::to_string(max) + ", got " + *v;
        return false;
    }
    // Catches "12x", where parsing stops at the x, as well as an empty value and "+5", which
    // from_chars does not accept.
    if (ec != std::errc() || end != v->data() + v->size()) {
        error_ = "option '--" + std::string(name) + "' expects a whole number, got '" + *v + "'";
        return false;
    }
    if (parsed < min || parsed > max) {
        error_ = "option '--" + std::string(name) + "' must be between " + std::to_string(min) + " and " +
                 std::to_string(max) + ", got " + *v;
        return false;
    }
    out = parsed;
    return true;
}

std::string CommandLine::Help() const {
    std::string out;
    for (const auto& o : options_) {
        std::string left = "  --" + o.name + (o.valueName.empty() ? "" : " " + o.valueName);
        // Help texts line up at column 24: "  --seed N" has 10 characters and gets 14 spaces. A
        // longer left side gets two spaces instead.
        if (left.size() < 24) left.resize(24, ' ');
        else left += "  ";
        out += left + o.help + "\n";
    }
    return out;
}

}  // namespace nl
